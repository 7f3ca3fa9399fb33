// Builds a worker for a sample export and prints its time blocks and tag chunks; nothing is
// read or written.

#include "export/worker_thread.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <exception>
#include <iostream>
#include <string>

namespace {

// Epoch seconds of local 00:00 on `date`, so the sample range covers one local day: 24 hours, or
// 23 or 25 across a clock change.
qint64 localMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// Joins the ids with ", " inside brackets, for example [100000, 100001]; an empty vector gives
// "[]".
std::string idListText(const std::vector<qint64>& ids)
{
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(ids[i]);
    }
    return text + "]";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        ExportInfo info;
        for (qint64 id = 100000; id < 100100; ++id)
            info.dbid_list.push_back(id);
        info.tag_list = QStringList{QStringLiteral("Tag1"), QStringLiteral("Tag2")};
        info.start_time_stamp = localMidnight(QDate(2025, 7, 23));
        info.end_time_stamp = localMidnight(QDate(2025, 7, 24));
        info.sampling_time = 1;
        info.file_name = QStringLiteral("exported_data.csv");

        const WorkerThread worker(info);
        for (const csv_export::TimeBlock& block : worker.get_time_intervals())
            std::cout << "Start: " << block.start.text() << ", End: " << block.end.text() << '\n';
        for (const std::vector<qint64>& chunk : worker.get_dbid_chunks())
            std::cout << "DBID Chunk: " << idListText(chunk) << '\n';
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
