#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QString>

// Icons live in pics/ beside the program, not in the working directory, so that a viewer
// started from anywhere finds them. A missing file gives a null icon and no error.
inline QString programRelativePath(const QString& relativePath)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relativePath));
}

inline QIcon programIcon(const QString& relativePath)
{
    const QString path = programRelativePath(relativePath);
    return QFileInfo(path).isFile() ? QIcon(path) : QIcon();
}
