#include "log_config/log_rotation.h"

#include "support/file_kind.h"
#include "support/text_format.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace log_config {
namespace {

std::string quotedFileName(const QString& path)
{
    return textfmt::quotedFileText(QFileInfo(path).fileName(), QLatin1Char('"')).toStdString();
}

// A rotated file that is not there yet has nothing to move.
void moveLogFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    const int error = errno;
    if (error != ENOENT) {
        throw LogRotationError("renaming " + quotedFileName(from) + " to " + quotedFileName(to) +
                               " failed (" + std::strerror(error) + ")");
    }
}

bool namesFile(const QString& path, const struct stat& file)
{
    struct stat named {};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 && sameFile(named, file);
}

// Renamed only while `path` still names `written`: whatever someone put in its place stays.
void shiftRotatedFiles(const QString& path, int keptFiles, const struct stat& written)
{
    for (int index = keptFiles - 1; index >= 1; --index)
        moveLogFile(rotatedLogName(path, index), rotatedLogName(path, index + 1));
    if (namesFile(path, written))
        moveLogFile(path, rotatedLogName(path, 1));
}

// Another viewer's rotation holds the lock for a few renames. Whatever holds it longer (an export
// into the log file, say) is not waited for: every line of the process would wait with it.
constexpr std::chrono::seconds kMostRotationLockWait{1};
constexpr std::chrono::milliseconds kRotationLockRetry{5};

// Waits while another writer rotates the file.
void lockForRotation(WritableFile& file, const QString& path)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + kMostRotationLockWait;
    try {
        while (!file.lockForWriting()) {
            if (std::chrono::steady_clock::now() >= giveUpAt)
                throw LogRotationError("locking " + quotedFileName(path) +
                                       " failed (another program holds a lock on it)");
            std::this_thread::sleep_for(kRotationLockRetry);
        }
    } catch (const FileWriteError& e) {
        throw LogRotationError("locking " + quotedFileName(path) + " failed (" + e.what() + ")");
    }
}

}  // namespace

QString rotatedLogName(const QString& path, int index)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // spdlog's rule: a leading or trailing dot of the name is no extension's.
    const bool hasExtension = dot > slash + 1 && dot < path.size() - 1;
    const QString number = QLatin1Char('.') + QString::number(index);
    return hasExtension ? path.left(dot) + number + path.mid(dot) : path + number;
}

WritableFile openLogFile(const QString& path)
{
    return WritableFile::open(path, O_CREAT | O_APPEND);
}

WritableFile openNewLogFile(const QString& path)
{
    try {
        return openLogFile(path);
    } catch (const FileWriteError& e) {
        throw LogRotationError("opening a new " + quotedFileName(path) + " failed (" + e.what() +
                               ")");
    }
}

std::optional<WritableFile> rotateLogFiles(const QString& path, int keptFiles,
                                           const struct stat& written, const RotationDue& due)
{
    // The file at the name, opened again: a description of its own, so that the lock it takes
    // goes when it closes, and a lock held by another writer's rotation is seen.
    std::optional<WritableFile> named;
    try {
        named = WritableFile::open(path, O_APPEND);
    } catch (const FileWriteError&) {
        // Missing or no regular file: nothing of ours to rotate; the open below says why not.
    }
    if (named && sameFile(named->info(), written)) {
        lockForRotation(*named, path);
        // Another writer may have rotated it meanwhile; then the file there now is opened.
        struct stat now {};
        const bool stillNamed =
            ::fstat(named->descriptor(), &now) == 0 && namesFile(path, written);
        if (stillNamed && !due(static_cast<std::uint64_t>(now.st_size)))
            return std::nullopt;
        if (stillNamed)
            shiftRotatedFiles(path, keptFiles, written);
    }
    return openNewLogFile(path);
}

}  // namespace log_config
