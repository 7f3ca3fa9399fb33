#pragma once

#include "vontrel/connection.h"

#include <QtGlobal>

#include <optional>

namespace acquisition {

// The database server's current time in whole epoch seconds, or none when it cannot be read
// (no connection, a closed or broken one, a failed query, no row, NULL). After a failure the
// connection is rolled back, that rollback's own failure ignored; after success nothing is
// committed or rolled back. Never throws. Takes no lock: the caller holds the connection lock.
std::optional<qint64> _fetch_server_now(vontrel::Connection* conn);

}  // namespace acquisition
