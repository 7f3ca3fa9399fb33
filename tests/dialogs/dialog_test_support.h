#pragma once

#include "vontrel/conn_settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// Makes a fresh temporary directory the working directory for the test's lifetime, because the
// connection dialog reads and writes config.ini there.
class TempWorkingDir {
public:
    TempWorkingDir() : previous_(QDir::currentPath())
    {
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(QDir::setCurrent(dir_.path()));
    }
    ~TempWorkingDir() { QDir::setCurrent(previous_); }
    TempWorkingDir(const TempWorkingDir&) = delete;
    TempWorkingDir& operator=(const TempWorkingDir&) = delete;

    QString path(const QString& name) const { return QDir(dir_.path()).absoluteFilePath(name); }
    QString configPath() const { return path(QStringLiteral("config.ini")); }

private:
    QString previous_;
    QTemporaryDir dir_;
};

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A TSDBConnection section that points at the given server and database.
inline QByteArray connectionSection(const vontrel::ConnSettings& s, const QByteArray& password = {})
{
    return "[TSDBConnection]\nhost = " + s.host.toUtf8() +
           "\nport = " + QByteArray::number(s.port) + "\nuser = " + s.user.toUtf8() +
           "\npassword = " + password + "\ndbname = " + s.dbname.toUtf8() +
           "\nautocommit = " + (s.autocommit ? "true" : "false") + "\n";
}
