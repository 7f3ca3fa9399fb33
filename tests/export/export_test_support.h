#pragma once

// Helpers of the export tests: local times in the test's zone, file reading, raw sample rows.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace exporttest {

// Epoch seconds of a local wall-clock time of the test process's zone.
inline qint64 local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One good raw sample (quality 192) as a VALUES row.
inline std::string sample(qint64 epoch, int tag, const std::string& value,
                          const std::string& quality = "192")
{
    return "(to_timestamp(" + std::to_string(epoch) + "), " + std::to_string(tag) + ", " + value +
           ", " + quality + ")";
}

inline std::string insertSamples(const std::vector<std::string>& rows)
{
    std::string sql = "INSERT INTO tsdata (time_stamp, tag_id, value, value_quality) VALUES ";
    for (std::size_t i = 0; i < rows.size(); ++i)
        sql += (i ? ", " : "") + rows[i];
    return sql;
}

inline const QByteArray kBom("\xEF\xBB\xBF");

}  // namespace exporttest
