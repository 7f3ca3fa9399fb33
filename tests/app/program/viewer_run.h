#pragma once

// Runs of the viewer program, as people start it, with a driver library preloaded, against a
// scratch database showing a few tags; and what the driver printed.

#include "test_db.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace viewer_run {

struct ViewerRun {
    int exitCode = -1;  // -1: killed, or ended by a signal
    QString output;     // stdout and stderr
};

using Settings = QList<QPair<QString, QString>>;

constexpr int kDefaultLimitMs = 120000;

// The viewer against `db`, working in `workDir`, with `driver` preloaded and `settings` in its
// environment; its config.ini names the database, then holds `moreConfig`. Killed after
// `limitMs`.
ViewerRun runViewer(const testdb::ScratchDb& db, const QTemporaryDir& workDir,
                    const QString& driver, const Settings& settings,
                    const std::string& moreConfig = {}, int limitMs = kDefaultLimitMs);

// The texts of the boxes the driver printed, each from its "=== box " line.
QStringList boxes(const QString& output);

// A scratch database holding a few tags, each at a value of its own from an hour ago to an hour
// ahead, so that live cycles and a held window draw the same lines; a working directory; and in
// it a screenshot file whose settings show those tags in the first rows (a driver drops it on
// the viewer).
struct ShownTags {
    ShownTags();

    testdb::ScratchDb db;
    QTemporaryDir workDir;
    QString settingsFile;
    bool ready = false;  // the file was written
};

// The value the driver printed as "=== name: value ===".
std::string resultOf(const QString& output, const QString& name);
int countOf(const QString& output, const QString& name);

// The driver's result lines, to the test's output for the record.
void printResults(const QString& output);

}  // namespace viewer_run
