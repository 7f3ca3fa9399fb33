#include "log_config/log_rotation.h"

#include "support/text_format.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           named.st_dev == file.st_dev && named.st_ino == file.st_ino;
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

WritableFile rotateLogFiles(const QString& path, int keptFiles, const struct stat& written)
{
    for (int index = keptFiles - 1; index >= 1; --index)
        moveLogFile(rotatedLogName(path, index), rotatedLogName(path, index + 1));
    if (namesFile(path, written))
        moveLogFile(path, rotatedLogName(path, 1));
    try {
        return openLogFile(path);
    } catch (const FileWriteError& e) {
        throw LogRotationError("opening a new " + quotedFileName(path) + " failed (" + e.what() +
                               ")");
    }
}

}  // namespace log_config
