#pragma once

// What a path names, judged on the descriptor opened for it: the files the program reads and
// writes are named by users or found in the working directory, and may be anything.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// What a file that is not a regular one is, in the words of error texts ("a FIFO").
inline std::string fileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

// Why a file of this mode is neither read nor written: "not a regular file but a FIFO".
inline std::string notRegularFileText(mode_t mode)
{
    return "not a regular file but " + fileKindText(mode);
}

// Whether two looks at files saw the same one (its device and inode), whatever the names.
inline bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor of a regular file, and the file as it was when opened.
struct RegularDescriptor {
    int fd;
    struct stat info;
};

// Opens `path` with `flags` (O_RDONLY or O_WRONLY and the like) and keeps the descriptor only
// when fstat on it says it names a regular file. O_NONBLOCK is added, so that opening a FIFO
// never waits for its other end, and the decision is taken on the opened descriptor, so that a
// path swapped for a FIFO, device or folder after someone looked at it is refused all the same.
// O_NONBLOCK does not change how a regular file reads or writes. A failure throws
// Error(errno, reason), with errno 0 and the file's kind as the reason when the path names no
// regular file, also where the system refuses the open itself (a FIFO without a reader, a folder
// opened for writing).
template <typename Error>
RegularDescriptor openRegularFile(const QString& path, int flags, mode_t createMode = 0)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, createMode);
    if (fd < 0) {
        const int error = errno;
        if ((error == ENXIO || error == EISDIR) && ::stat(name.constData(), &info) == 0 &&
            !S_ISREG(info.st_mode))
            throw Error(0, notRegularFileText(info.st_mode));
        throw Error(error, std::strerror(error));
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error(error, std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error(0, notRegularFileText(info.st_mode));
    }
    return {fd, info};
}
