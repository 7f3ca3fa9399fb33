#include "support/writable_file.h"

#include "support/file_kind.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

[[noreturn]] void failWith(int error, std::size_t written = 0)
{
    throw FileWriteError(error, std::strerror(error), written);
}

}  // namespace

WritableFile WritableFile::open(const QString& path, int flags, mode_t createMode)
{
    const RegularDescriptor file =
        openRegularFile<FileWriteError>(path, O_WRONLY | flags, createMode);
    return WritableFile(file.fd, file.info);
}

WritableFile::WritableFile(WritableFile&& other) noexcept : fd_(other.fd_), info_(other.info_)
{
    other.fd_ = -1;
}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        info_ = other.info_;
    }
    return *this;
}

WritableFile::~WritableFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool WritableFile::lockForWriting()
{
    // An open file description lock, not a POSIX record lock: those never conflict within one
    // process, and closing any descriptor of the file would drop them.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &whole) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    if (errno == ENOLCK)
        return true;
    failWith(errno);
}

bool WritableFile::lockedByAnother() const
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_GETLK, &whole) == 0)
        return whole.l_type != F_UNLCK;
    if (errno == ENOLCK)
        return false;
    failWith(errno);
}

void WritableFile::truncate(off_t size)
{
    if (::ftruncate(fd_, size) != 0)
        failWith(errno);
}

off_t WritableFile::position() const
{
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset < 0)
        failWith(errno);
    return offset;
}

void WritableFile::write(const char* data, std::size_t n)
{
    // A write that stops part-way (a disk filling up, a file-size limit) gives the system's
    // reason only with the next write of what is left, so write until it comes.
    std::size_t done = 0;
    while (done < n) {
        const ssize_t written = ::write(fd_, data + done, n - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            failWith(errno, done);
        if (written == 0)
            failWith(EIO, done);
        done += static_cast<std::size_t>(written);
    }
}

void WritableFile::sync()
{
    if (::fsync(fd_) != 0)
        failWith(errno);
}

void WritableFile::close()
{
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close fails, EINTR included: never close twice.
    if (::close(fd) != 0 && errno != EINTR)
        failWith(errno);
}

void syncFolderOf(const QString& path)
{
    const auto fail = [](int error) {
        throw FileWriteError(error, std::string("its folder could not be synced (") +
                                        std::strerror(error) + "), so the file may not be stored");
    };
    // Through a symbolic link, the folder of the file it leads to.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(file.isEmpty() ? path : file).path();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL)
        fail(error);
}
