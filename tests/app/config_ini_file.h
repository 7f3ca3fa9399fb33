/*
 * Writes a config.ini whose [TSDBConnection] section holds the given connection settings, so a
 * test run reaches its own database.
 */
#pragma once

// A config.ini that points the program at a test database.

#include "vontrel/conn_settings.h"

#include <QFile>
#include <QString>

#include <string>

namespace apptest {

inline bool writeConfigIni(const QString& path, const vontrel::ConnSettings& s)
{
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // Autocommit is always written as false, whatever the settings hold.
    const std::string text = "[TSDBConnection]\nhost = " + s.host.toStdString() +
                             "\nport = " + std::to_string(s.port) +
                             "\nuser = " + s.user.toStdString() +
                             "\npassword = " + s.password.toStdString() +
                             "\ndbname = " + s.dbname.toStdString() + "\nautocommit = false\n";
    // A short write or a failed flush returns false, though the file may already exist
    // half-written.
    return config.write(text.c_str()) == qint64(text.size()) && config.flush();
}

}  // namespace apptest
