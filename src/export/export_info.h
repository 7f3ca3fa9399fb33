#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// What one export writes: built by the export tab, read only by the export worker.
struct ExportInfo {
    std::vector<qint64> dbid_list;  // value columns in file order; an id may repeat
    QStringList tag_list;           // column names, one per entry of dbid_list
    qint64 start_time_stamp = 0;    // epoch seconds, included
    qint64 end_time_stamp = 0;      // epoch seconds, included
    qint64 sampling_time = 1;       // above 1: only seconds on a multiple of it are written
    QString file_name;              // replaced when it exists
};
