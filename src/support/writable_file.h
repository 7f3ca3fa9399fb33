#pragma once

// Writing a file named by a user or a settings file, which may be anything: only a regular file
// is written, judged on the opened descriptor (openRegularFile), so a FIFO is never waited on and
// a FIFO, device, socket or folder is never written.

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>

// The file could not be opened, written, synced or closed, or is not a regular file; the text
// is the system's reason or says what the file is, without the path (the caller names it).
class FileWriteError : public std::runtime_error {
public:
    // `error`: the errno value, 0 for a file that is not a regular one; `written`: the bytes a
    // failed write() stored before it stopped.
    FileWriteError(int error, const std::string& text, std::size_t written = 0)
        : std::runtime_error(text), error_(error), written_(written)
    {
    }
    int error() const { return error_; }
    std::size_t written() const { return written_; }

private:
    int error_;
    std::size_t written_;
};

class WritableFile {
public:
    // Opens `path` write-only with `flags` added (O_CREAT, O_TRUNC, O_APPEND, O_EXCL as
    // wanted); a file it creates gets `createMode` less the umask. A truncation asked for
    // touches only a regular file: the open ignores it for FIFOs and devices and fails for a
    // folder.
    static WritableFile open(const QString& path, int flags, mode_t createMode = 0666);

    WritableFile(WritableFile&& other) noexcept;
    // Closes the file held, as the destructor does, and takes over `other`'s.
    WritableFile& operator=(WritableFile&& other) noexcept;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;
    // Closes a file still open without a word: whoever did not close() has failed already.
    ~WritableFile();

    int descriptor() const { return fd_; }
    // The file as it was when opened.
    const struct stat& info() const { return info_; }

    // Takes a write lock on the whole file for this open file alone: false when another open
    // of it holds one, in this process or another, here or over a network file system that
    // keeps locks. A file system that keeps no locks (ENOLCK) takes none, and true comes back.
    // The lock goes with close().
    bool lockForWriting();
    // Whether another open of the file holds a lock on it (an export writing it, in this process
    // or another). A file system that keeps no locks shows none.
    bool lockedByAnother() const;
    // Cuts the file to `size` bytes, or makes it that long.
    void truncate(off_t size);
    // Where the next write goes: after a write that failed part-way, the end of what it wrote.
    off_t position() const;
    // Writes all `n` bytes, however many calls the system takes for them. A failure says how
    // many were written before it (FileWriteError::written).
    void write(const char* data, std::size_t n);
    // Waits until what was written is stored (fsync).
    void sync();
    // Closes the file; some file systems report a failed write only here.
    void close();

private:
    WritableFile(int fd, const struct stat& info) : fd_(fd), info_(info) {}

    int fd_;
    struct stat info_;
};

// Stores the folder holding the file `path` leads to (fsync on the folder): a file made or
// renamed there keeps its name through a power loss only once its folder is stored too. A file
// system that cannot sync a folder (EINVAL, as some network shares answer) is taken to store
// names as it goes. Throws FileWriteError saying the file may not be stored.
void syncFolderOf(const QString& path);
