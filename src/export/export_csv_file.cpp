#include "export/export_csv_file.h"

#include <fcntl.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
}

ExportCsvFile::ExportCsvFile(const QString& path, const QByteArray& header) : path_(path)
{
    // No text mode: the rows carry their own "\r\n" on every platform. Unbuffered: the bytes go
    // straight to the descriptor.
    try {
        file_.emplace(WritableFile::open(path, O_CREAT | O_TRUNC));
    } catch (const FileWriteError& e) {
        fail("cannot create", e);
    }
    write(kUtf8Bom + header);
}

void ExportCsvFile::append(const QByteArray& rows)
{
    if (!rows.isEmpty())
        write(rows);
}

void ExportCsvFile::close()
{
    if (!file_)
        return;
    try {
        WritableFile file = std::move(*file_);
        file_.reset();
        file.close();
    } catch (const FileWriteError& e) {
        fail("cannot close", e);
    }
}

void ExportCsvFile::write(const QByteArray& bytes)
{
    try {
        file_->write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } catch (const FileWriteError& e) {
        fail("cannot write", e);
    }
}

void ExportCsvFile::fail(const char* what, const FileWriteError& reason) const
{
    throw std::runtime_error(std::string(what) + " export file " + path_.toStdString() + ": " +
                             reason.what());
}
