#include "export/export_csv_file.h"

#include "support/file_kind.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// How much of the first `written` bytes of `bytes` is whole lines.
off_t wholeLines(const QByteArray& bytes, off_t written)
{
    if (written <= 0)
        return 0;
    const int end = static_cast<int>(std::min<off_t>(written, bytes.size()));
    return bytes.lastIndexOf('\n', end - 1) + 1;
}

// Why `path` no longer leads to the file opened as `opened`, none when it still does. Another
// program may save over the file by rename or remove it while the export writes: the rows then
// went into a file that no name leads to.
std::optional<std::string> lossOfName(const QString& path, const struct stat& opened)
{
    struct stat atName {};
    if (::stat(QFile::encodeName(path).constData(), &atName) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return "the file was removed while it was written";
        return std::string("its name no longer leads to it: ") + std::strerror(error);
    }
    if (!sameFile(atName, opened))
        return "the file was replaced while it was written";
    return std::nullopt;
}

}  // namespace

ExportCsvFile::ExportCsvFile(const QString& path, const QByteArray& header) : path_(path)
{
    // No text mode: the rows carry their own "\r\n" on every platform. Unbuffered: the bytes go
    // straight to the descriptor. Not truncated on open: a file another export is writing stays
    // as it is, and the lock is taken on the file opened, whatever its name led to.
    try {
        file_.emplace(WritableFile::open(path, O_CREAT));
    } catch (const FileWriteError& e) {
        fail("cannot create", e.what());
    }
    try {
        if (!file_->lockForWriting())
            fail("cannot write", "another export is writing it");
        file_->truncate(0);
    } catch (const FileWriteError& e) {
        fail("cannot write", e.what());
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
    WritableFile file = std::move(*file_);
    file_.reset();
    // Written is not yet stored: a disk may take every write and still lose the rows.
    try {
        file.sync();
    } catch (const FileWriteError& e) {
        fail("cannot write", e.what());
    }
    // Asked while the file is open, so its inode cannot have gone to another file.
    if (const std::optional<std::string> lost = lossOfName(path_, file.info()))
        fail("cannot write", *lost);
    try {
        syncFolderOf(path_);
    } catch (const FileWriteError& e) {
        fail("cannot store", e.what());
    }
    try {
        file.close();
    } catch (const FileWriteError& e) {
        fail("cannot close", e.what());
    }
}

void ExportCsvFile::write(const QByteArray& bytes)
{
    try {
        file_->write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        wholeBytes_ += bytes.size();
    } catch (const FileWriteError& e) {
        // Of a write that stopped part-way, the rows it wrote whole stay; the one it cut goes.
        try {
            file_->truncate(wholeBytes_ + wholeLines(bytes, file_->position() - wholeBytes_));
        } catch (const FileWriteError& cut) {
            fail("cannot write", std::string(e.what()) +
                                     ", and cannot cut it back to its last whole row: " +
                                     cut.what());
        }
        fail("cannot write", e.what());
    }
}

void ExportCsvFile::fail(const char* what, const std::string& reason) const
{
    throw std::runtime_error(std::string(what) + " export file " + path_.toStdString() + ": " +
                             reason);
}
