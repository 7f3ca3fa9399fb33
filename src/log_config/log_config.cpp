#include "log_config/log_config.h"

#include "log_config/log_file_sink.h"
#include "log_config/log_rotation.h"
#include "log_config/version.h"
#include "support/ini_document.h"
#include "support/text_format.h"

#include <QDir>
#include <QFileInfo>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace log_config {
namespace {

constexpr char kPattern[] = "%Y-%m-%d %H:%M:%S.%e [%l] %v";
const QString kSection = QStringLiteral("logging");

std::optional<spdlog::level::level_enum> parseLevel(const QString& text)
{
    struct Name {
        const char* name;
        spdlog::level::level_enum level;
    };
    static constexpr Name names[] = {
        {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warning", spdlog::level::warn}, {"warn", spdlog::level::warn},
        {"error", spdlog::level::err},    {"critical", spdlog::level::critical},
    };
    const QString lower = text.toLower();
    for (const Name& n : names) {
        if (lower == QLatin1String(n.name))
            return n.level;
    }
    return std::nullopt;
}

struct Settings {
    spdlog::level::level_enum level = spdlog::level::info;
    QString file;         // empty: console only
    LogFileLimits limits;
    std::string problem;  // why the configuration was not followed, if it was not
};

// How a problem with a value begins: config.ini: [logging] level "loud"
std::string quotedSetting(const QString& path, const char* key, const QString& value)
{
    return path.toStdString() + ": [logging] " + key + " " +
           textfmt::quotedFileText(value, QLatin1Char('"')).toStdString();
}

// All that was not followed goes into one warning.
void addProblem(Settings& settings, const std::string& text)
{
    if (!settings.problem.empty())
        settings.problem += "; ";
    settings.problem += text;
}

struct WholeNumberRange {
    qint64 least;
    qint64 most;
};

// Beyond these a value is a slip rather than a bound anyone means, and every rotation renames
// each kept file. 0 is outside for the reasons in log_config.h.
constexpr WholeNumberRange kMaxSizeRange{1, qint64(1) << 40};
constexpr WholeNumberRange kMaxFilesRange{1, 1000};

std::string numberText(qint64 n)
{
    return QString::number(n).toStdString();
}

// The value of `key`, or `fallback` when the key is missing or its value is no whole number in
// `range`, which is then a problem of the settings.
qint64 readWholeNumber(const IniDocument& doc, const QString& path, const char* key,
                       WholeNumberRange range, qint64 fallback, Settings& settings)
{
    const auto text = doc.value(kSection, QLatin1String(key));
    if (!text)
        return fallback;
    const auto number = textfmt::parseInteger(*text);
    if (number && *number >= range.least && *number <= range.most)
        return *number;
    addProblem(settings, quotedSetting(path, key, *text) + " is not a whole number from " +
                             numberText(range.least) + " to " + numberText(range.most) +
                             "; using " + numberText(fallback));
    return fallback;
}

Settings readSettings(const QString& path)
{
    Settings settings;
    if (!QFileInfo::exists(path))
        return settings;
    try {
        const IniDocument doc = IniDocument::loadSection(path, kSection);
        if (const auto level = doc.value(kSection, QStringLiteral("level"))) {
            if (const auto parsed = parseLevel(*level)) {
                settings.level = *parsed;
            } else {
                addProblem(settings, quotedSetting(path, "level", *level) +
                                         " is not one of debug, info, warning, warn, error, "
                                         "critical; logging at info");
            }
        }
        if (const auto file = doc.value(kSection, QStringLiteral("file")))
            settings.file = *file;
        LogFileLimits& limits = settings.limits;
        limits.maxSize = static_cast<std::uint64_t>(
            readWholeNumber(doc, path, "max_size", kMaxSizeRange,
                            static_cast<qint64>(limits.maxSize), settings));
        limits.maxFiles = static_cast<int>(
            readWholeNumber(doc, path, "max_files", kMaxFilesRange, limits.maxFiles, settings));
    } catch (const std::exception& e) {
        settings = Settings{};
        settings.problem = std::string(e.what()) + "; logging to the console at info";
    }
    return settings;
}

}  // namespace

void setup_logging_from_ini(const QString& path)
{
    Settings settings = readSettings(path);

    std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stderr_color_sink_mt>()};
    if (!settings.file.isEmpty()) {
        // A name from config.ini may be megabytes: the texts quote its start.
        const std::string quotedName =
            textfmt::quotedFileText(settings.file, QLatin1Char('"')).toStdString();
        // Missing folders on the way are made.
        QDir().mkpath(QFileInfo(settings.file).path());
        try {
            // Taken from the working directory once: the name is looked at before every line.
            const QString path = QFileInfo(settings.file).absoluteFilePath();
            sinks.push_back(std::make_shared<LogFileSink>(openLogFile(path), path, quotedName,
                                                          settings.limits));
        } catch (const FileWriteError& e) {
            // Info rather than the configured level, so that the warning below is seen.
            settings.level = spdlog::level::info;
            addProblem(settings, "cannot open log file " + quotedName + " (" + e.what() +
                                     "); logging to the console at info");
        }
    }

    auto logger = std::make_shared<spdlog::logger>(std::string(), sinks.begin(), sinks.end());
    logger->set_pattern(kPattern);
    logger->set_level(settings.level);
    // A viewer logs little; every line on disk at once is worth more than the write calls saved.
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);

    // Whatever the level, or a bad value under "level = error" would pass unseen.
    if (!settings.problem.empty()) {
        logger->set_level(std::min(settings.level, spdlog::level::warn));
        logger->warn("{}", settings.problem);
        logger->set_level(settings.level);
    }
}

QString product_version()
{
    return QString::fromLatin1(kProductVersion);
}

}  // namespace log_config
