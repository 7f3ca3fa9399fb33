#pragma once

#include <QString>

namespace vontrel {

// The six connection keywords every connect call of the viewer is given.
struct ConnSettings {
    QString host;
    int port = 5432;
    QString user = QStringLiteral("postgres");
    QString password;  // empty: libpq falls back to PGPASSWORD or the password file
    QString dbname = QStringLiteral("tsdb_default");
    bool autocommit = false;
};

}  // namespace vontrel
