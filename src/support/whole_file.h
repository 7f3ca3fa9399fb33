#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <stdexcept>
#include <string>

// Replaces the file at `path` with `bytes` in one step, so a failed write leaves the old file
// as it was; QSaveFile reports failures only through its return values, so each is checked.
// `what` names the kind of file in the error ("screen CSV file"). With `allowDirectWrite`, a
// folder in which no temporary file can be made is written in place instead.
inline void write_whole_file(const QString& path, const QByteArray& bytes, const std::string& what,
                             bool allowDirectWrite = false)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(allowDirectWrite);
    const auto fail = [&](const char* action) {
        throw std::runtime_error(std::string(action) + " " + what + " " + path.toStdString() +
                                 ": " + file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot create");
    if (file.write(bytes) != bytes.size())
        fail("cannot write");
    if (!file.commit())
        fail("cannot write");
}
