/*
 * Starts the viewer program as a child process, with a driver library preloaded and the offscreen
 * platform, against a config.ini written into the work directory, and collects its merged stdout
 * and stderr. The remaining functions read that output: boxes cuts out each text from a "=== box "
 * line up to its end marker, resultOf and countOf read one "=== name: value ===" line, and
 * printResults echoes the other result lines. ShownTags fills its scratch database with tags 501
 * to 503, sampled every second from an hour before now to an hour after, and writes a screenshot
 * PNG whose embedded settings put those tags in the first rows.
 */
#include "viewer_run.h"

#include "app/png_text_file.h"
#include "app/screenshot_settings.h"
#include "config_ini_file.h"
#include "preloaded_environment.h"
#include "shared/shared_state.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace viewer_run {
namespace {

// Three tags, shown in table rows 0 to 2; the database ids, names and settings file all use this
// count.
constexpr int kShownTags = 3;
// With three tags the ids are 501, 502 and 503, named TAG501 to TAG503.
constexpr int kFirstTagId = 501;

// True only if the file opens for appending, every byte is written and the flush succeeds; empty
// text writes zero bytes, matches its size, and so counts as success.
bool appendTo(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::Append) &&
           file.write(text.c_str()) == qint64(text.size()) && file.flush();
}

}  // namespace

ViewerRun runViewer(const testdb::ScratchDb& db, const QTemporaryDir& workDir,
                    const QString& driver, const Settings& settings,
                    const std::string& moreConfig, int limitMs)
{
    const QString config = workDir.filePath("config.ini");
    // If the config cannot be written, the viewer is never started and the default run comes back:
    // exit code -1 and no output.
    if (!apptest::writeConfigIni(config, db.settings(false)) || !appendTo(config, moreConfig))
        return {};
    QProcessEnvironment env = withPreloadedLibrary(driver);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Inserted after the preload and the platform, so a setting of the same name replaces either
    // of them.
    for (const auto& [name, value] : settings)
        env.insert(name, value);
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setWorkingDirectory(workDir.path());
    viewer.setProcessChannelMode(QProcess::MergedChannels);
    viewer.start(KV_VIEWER_PROGRAM, QStringList());
    ViewerRun run;
    // On timeout the viewer is killed, then waited for again so that its exit status and remaining
    // output are settled before they are read.
    if (!viewer.waitForFinished(limitMs)) {
        viewer.kill();
        viewer.waitForFinished();
    }
    // A crash, including the kill above, reports -1 rather than whatever exitCode holds.
    run.exitCode = viewer.exitStatus() == QProcess::NormalExit ? viewer.exitCode() : -1;
    run.output = QString::fromUtf8(viewer.readAll());
    return run;
}

QStringList boxes(const QString& output)
{
    QStringList found;
    const QString end = QStringLiteral("=== end of box ===");
    // Searching again from at + 1 finds the next header; "=== end of box ===" never matches "===
    // box ", so end markers are not taken as boxes.
    for (int at = output.indexOf("=== box "); at >= 0; at = output.indexOf("=== box ", at + 1)) {
        const int body = output.indexOf('\n', at) + 1;
        // Length runs from the header to the end marker, excluding the marker; with no marker the
        // length is negative and mid returns the rest of the output.
        found << output.mid(at, output.indexOf(end, body) - at);
    }
    return found;
}

namespace {

void fillTagsAroundNow(const testdb::ScratchDb& db)
{
    // generate_series(501, 503) makes the three catalogue rows.
    db.exec("INSERT INTO tag_info (tag_id, tag_name) SELECT id, 'TAG' || id FROM "
            "generate_series(" + std::to_string(kFirstTagId) + ", " +
            std::to_string(kFirstTagId + kShownTags - 1) + ") AS id");
    // Each tag gets its own constant value, (id - 501) * 30 + 20, that is 20, 50 and 80, with
    // quality 192, crossed with every tag_info row; from the truncated second an hour ago to an
    // hour ahead that is 7201 samples per tag.
    db.exec("INSERT INTO tsdata (time_stamp, tag_id, value, value_quality) "
            "SELECT t, tag_id, (tag_id - " + std::to_string(kFirstTagId) + ") * 30 + 20, 192 "
            "FROM tag_info, generate_series(date_trunc('second', now()) - interval '1 hour', "
            "now() + interval '1 hour', interval '1 second') AS t");
}

bool writeSettingsFile(const QString& path)
{
    TableData table;
    // Rows 0 to 2 get ids 501 to 503, names matching the database and descriptions "shown tag 1"
    // to "shown tag 3".
    for (int i = 0; i < kShownTags; ++i) {
        TableDatum& row = table.tableData[std::size_t(i)];
        row.DBID = kFirstTagId + i;
        row.TagName = QStringLiteral("TAG%1").arg(row.DBID);
        row.Description = QStringLiteral("shown tag %1").arg(i + 1);
    }
    // The picture is only a carrier; the settings travel as PNG text.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // A failed write is reported through ready rather than as an exception out of the constructor.
    try {
        pngtext::write_png_file(path, picture, screenshot::settings_map(table, 0));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// settingsFile is built from workDir, which the header declares before it, so the directory
// already exists when its path is taken.
ShownTags::ShownTags() : settingsFile(workDir.filePath("tags.png"))
{
    fillTagsAroundNow(db);
    ready = writeSettingsFile(settingsFile);
}

std::string resultOf(const QString& output, const QString& name)
{
    // The name is escaped so that its characters match literally; "." does not cross newlines, so
    // the capture stays within one line, and the first such line in the output wins.
    const QRegularExpression line("=== " + QRegularExpression::escape(name) + ": (.*) ===");
    const QRegularExpressionMatch m = line.match(output);
    return m.hasMatch() ? m.captured(1).toStdString() : "(not printed)";
}

int countOf(const QString& output, const QString& name)
{
    // atoi reads "(not printed)" or any non-numeric text as 0, so a missing count looks like zero.
    return std::atoi(resultOf(output, name).c_str());
}

void printResults(const QString& output)
{
    // Box headers and end markers are skipped; lines inside a box that do not start with "=== "
    // are never printed anyway.
    for (const QString& line : output.split('\n'))
        if (line.startsWith("=== ") && !line.startsWith("=== box ") && line != "=== end of box ===")
            std::cout << line.toStdString() << "\n";
}

}  // namespace viewer_run
