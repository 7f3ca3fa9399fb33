#pragma once

// Reading a file named by a user or found in the working directory, which may be anything: only a
// regular file is read, judged on the opened descriptor (openRegularFile).

#include "support/file_kind.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// The file could not be opened or read, or is not a regular file; the text says which, without
// the path (the caller names it).
class RegularFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // As openRegularFile throws it; readers have no use for the errno.
    RegularFileError(int, const std::string& text) : std::runtime_error(text) {}
};

class RegularFile {
public:
    explicit RegularFile(const QString& path)
    {
        const RegularDescriptor file = openRegularFile<RegularFileError>(path, O_RDONLY);
        fd_ = file.fd;
        size_ = static_cast<quint64>(file.info.st_size);
    }
    ~RegularFile() { ::close(fd_); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The size when the file was opened.
    quint64 size() const { return size_; }

    // Up to `n` bytes from the current position; fewer only at the end of the file.
    std::size_t read(void* into, std::size_t n)
    {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::read(fd_, static_cast<char*>(into) + done, n - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw RegularFileError(std::strerror(errno));
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    // The rest of the file, as far as it goes, when that is at most `maxBytes`; a larger file
    // (or one that grows past it while read) is refused without holding more than that.
    QByteArray readAll(quint64 maxBytes)
    {
        if (size_ > maxBytes)
            throw RegularFileError(tooLargeText(std::to_string(size_), maxBytes));
        QByteArray bytes;
        bytes.reserve(static_cast<int>(size_));
        char piece[65536];
        while (const std::size_t got = read(piece, sizeof piece)) {
            if (quint64(bytes.size()) + got > maxBytes)
                throw RegularFileError(
                    tooLargeText("more than " + std::to_string(maxBytes), maxBytes));
            bytes.append(piece, static_cast<int>(got));
        }
        return bytes;
    }

private:
    static std::string tooLargeText(const std::string& size, quint64 maxBytes)
    {
        return "too large (" + size + " bytes; at most " + std::to_string(maxBytes) +
               " are read)";
    }

    int fd_ = -1;
    quint64 size_ = 0;
};
