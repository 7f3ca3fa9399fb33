#include "export/export_csv_file.h"

#include <stdexcept>
#include <string>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
}

ExportCsvFile::ExportCsvFile(const QString& path, const QByteArray& header) : file_(path)
{
    // No text mode: the rows carry their own "\r\n" on every platform.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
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
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        fail("cannot write");
}

void ExportCsvFile::fail(const char* what) const
{
    throw std::runtime_error(std::string(what) + " export file " + file_.fileName().toStdString() +
                             ": " + file_.errorString().toStdString());
}
