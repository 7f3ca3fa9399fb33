#include "export/export_csv_file.h"

#include <QtGlobal>

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
}

ExportCsvFile::ExportCsvFile(const QString& path, const QByteArray& header) : file_(path)
{
    // No text mode: the rows carry their own "\r\n" on every platform. Unbuffered: the bytes go
    // straight to the descriptor (see write).
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail("cannot create");
    write(kUtf8Bom + header);
}

void ExportCsvFile::append(const QByteArray& rows)
{
    if (!rows.isEmpty())
        write(rows);
}

void ExportCsvFile::close()
{
    if (!file_.isOpen())
        return;
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        fail("cannot write");
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        fail("cannot close");
}

void ExportCsvFile::write(const QByteArray& bytes)
{
    // QFile reports a write that stopped part-way (a disk filling up) as "Unknown error": the
    // system's reason comes with the next write of what is left, so write until it comes.
    const char* next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file_.handle(), next, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("cannot write", qt_error_string(written < 0 ? errno : EIO));
        next += written;
        left -= written;
    }
}

void ExportCsvFile::fail(const char* what) const { fail(what, file_.errorString()); }

void ExportCsvFile::fail(const char* what, const QString& reason) const
{
    throw std::runtime_error(std::string(what) + " export file " + file_.fileName().toStdString() +
                             ": " + reason.toStdString());
}
