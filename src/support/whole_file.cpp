#include "support/whole_file.h"

#include "support/writable_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kTemporaryNameTries = 100;
// Exports lock the file they write; so may other programs.
constexpr char kLockedText[] = "the file is locked: an export or another program is writing it";

// The file a write to `path` replaces: a symbolic link's target, the path itself otherwise.
QString fileToReplace(const QString& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    return resolved ? QFile::decodeName(resolved.get()) : path;
}

[[noreturn]] void failWithErrno()
{
    const int error = errno;
    throw FileWriteError(error, std::strerror(error));
}

// A new file beside `target` that no one else has opened, and its name: short and of its own, as
// the target's name with a suffix would pass the file system's limit for a long one.
struct Temporary {
    QString path;
    WritableFile file;
};

Temporary createTemporary(const QString& target, mode_t createMode)
{
    for (int attempt = 1;; ++attempt) {
        const QString name = QFileInfo(target).path() +
                             QStringLiteral("/.%1.tmp").arg(QRandomGenerator::global()->generate(),
                                                             8, 16, QLatin1Char('0'));
        try {
            return {name, WritableFile::open(name, O_CREAT | O_EXCL, createMode)};
        } catch (const FileWriteError& e) {
            if (e.error() != EEXIST || attempt == kTemporaryNameTries)
                throw;
        }
    }
}

// The permission bits a new file gets set; none: those open() gives it.
std::optional<mode_t> modeOf(const std::optional<struct stat>& existing,
                             const WholeFileOptions& options)
{
    if (!existing)
        return options.newFileMode;
    return options.mode ? options.mode : std::optional<mode_t>(existing->st_mode & 07777);
}

// The owner, group and mode the new file takes over before it gets the final name.
void takeOverOwnerAndMode(const WritableFile& file, const std::optional<struct stat>& existing,
                          const WholeFileOptions& options)
{
    // Only root may give a file away; anyone else stays its owner, which is no failure.
    if (existing &&
        (existing->st_uid != file.info().st_uid || existing->st_gid != file.info().st_gid) &&
        ::fchown(file.descriptor(), existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
        failWithErrno();
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    const std::optional<mode_t> bits = modeOf(existing, options);
    if (bits && ::fchmod(file.descriptor(), *bits) != 0)
        failWithErrno();
}

void writeInPlace(const QString& target, const QByteArray& bytes)
{
    // Truncated only once locked: an export writing the file keeps it, and none starts on it
    // while it is written here.
    WritableFile file = WritableFile::open(target, O_CREAT);
    if (!file.lockForWriting())
        throw FileWriteError(0, kLockedText);
    file.truncate(0);
    file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.sync();
    file.close();
}

void writeAndRename(Temporary& temporary, const QString& target, const QByteArray& bytes,
                    const std::optional<WritableFile>& existing)
{
    temporary.file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    temporary.file.sync();
    temporary.file.close();
    // Asked at the last moment: an export writing the old file would go on into a file no
    // longer at its name. One that starts after this finds itself replaced and fails.
    if (existing && existing->lockedByAnother())
        throw FileWriteError(0, kLockedText);
    if (::rename(QFile::encodeName(temporary.path).constData(),
                 QFile::encodeName(target).constData()) != 0)
        failWithErrno();
}

}  // namespace

void write_whole_file(const QString& path, const QByteArray& bytes, const std::string& what,
                      const WholeFileOptions& options)
{
    const auto fail = [&](const char* action, const FileWriteError& reason) {
        throw WholeFileError(std::string(action) + " " + what + " " + path.toStdString() + ": " +
                             reason.what());
    };
    const QString target = fileToReplace(path);

    // What stands at the path now, judged on a descriptor of it: a FIFO, device or folder is
    // refused here, and so is a file we may not write, which a rename would replace all the same.
    std::optional<WritableFile> existingFile;
    try {
        existingFile.emplace(WritableFile::open(target, 0));
    } catch (const FileWriteError& e) {
        if (e.error() != ENOENT)
            fail("cannot write", e);
    }
    std::optional<struct stat> existing;
    if (existingFile)
        existing = existingFile->info();

    std::optional<Temporary> temporary;
    try {
        // A new file is made as open() makes any, the umask applying; one whose mode is set
        // afterwards is readable by its owner alone until then.
        temporary.emplace(createTemporary(target, modeOf(existing, options) ? 0600 : 0666));
    } catch (const FileWriteError& e) {
        if (!options.directWriteFallback || e.error() != EACCES)
            fail("cannot create", e);
        try {
            writeInPlace(target, bytes);
        } catch (const FileWriteError& direct) {
            fail("cannot write", direct);
        }
        return;
    }

    try {
        takeOverOwnerAndMode(temporary->file, existing, options);
        writeAndRename(*temporary, target, bytes, existingFile);
    } catch (const FileWriteError& e) {
        ::unlink(QFile::encodeName(temporary->path).constData());
        fail("cannot write", e);
    }
    // The new name is stored with the folder: until then a power loss may bring back the old
    // file or none. The file is in place already, so a failure here can only be reported.
    try {
        syncFolderOf(target);
    } catch (const FileWriteError& e) {
        fail("cannot store", e);
    }
}
