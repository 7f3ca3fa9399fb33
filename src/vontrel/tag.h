#pragma once

#include "vontrel/conn_settings.h"
#include "vontrel/connection.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace vontrel {

// One entry of the tag catalogue.
struct TagInfo {
    int tag_id = 0;
    QString tag_name;
    QMap<QString, QString> description;  // "desc" holds the description text, when present

    QString desc() const { return description.value(QStringLiteral("desc")); }
};

// The catalogue in tag id order; deleted tags only when asked for. With autocommit off the
// read's transaction is rolled back afterwards.
std::vector<TagInfo> get_all_tags(Connection& conn, bool include_deleted = false);

// Names of the server's databases that start with "tsdb" and that the user may connect to,
// listed through the maintenance database so a wrong configured name does not hide them.
QStringList fetch_available_tsdbs(const ConnSettings& settings);

}  // namespace vontrel
