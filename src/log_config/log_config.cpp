#include "log_config/log_config.h"

#include "log_config/log_file_sink.h"
#include "log_config/version.h"
#include "support/ini_document.h"
#include "support/text_format.h"

#include <QDir>
#include <QFileInfo>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>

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
    std::string problem;  // why the configuration was not followed, if it was not
};

// The log file, appended to; missing folders on its way are made. Only a regular file is
// taken: a FIFO, device or folder is refused without waiting on it.
WritableFile openLogFile(const QString& file)
{
    QDir().mkpath(QFileInfo(file).path());
    return WritableFile::open(file, O_CREAT | O_APPEND);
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
                settings.problem = path.toStdString() + ": [logging] level " +
                                   textfmt::quotedFileText(*level, QLatin1Char('"')).toStdString() +
                                   " is not one of debug, info, warning, warn, error, critical; "
                                   "logging at info";
            }
        }
        if (const auto file = doc.value(kSection, QStringLiteral("file")))
            settings.file = *file;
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
        try {
            sinks.push_back(std::make_shared<LogFileSink>(openLogFile(settings.file), quotedName));
        } catch (const FileWriteError& e) {
            // Info rather than the configured level, so that the warning below is seen.
            settings.level = spdlog::level::info;
            if (!settings.problem.empty())
                settings.problem += "; ";
            settings.problem += "cannot open log file " + quotedName + " (" + e.what() +
                                "); logging to the console at info";
        }
    }

    auto logger = std::make_shared<spdlog::logger>(std::string(), sinks.begin(), sinks.end());
    logger->set_pattern(kPattern);
    logger->set_level(settings.level);
    // A viewer logs little; every line on disk at once is worth more than the write calls saved.
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);

    if (!settings.problem.empty())
        logger->warn("{}", settings.problem);
}

QString product_version()
{
    return QString::fromLatin1(kProductVersion);
}

}  // namespace log_config
