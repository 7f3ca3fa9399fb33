/*
 * Asks the server for its clock with one query and catches every error, whether thrown here or by
 * the connection, so that each failure becomes an empty result.
 */
#include "acquisition/server_time.h"

#include "acquisition/acquisition_constants.h"
#include "support/text_format.h"
#include "vontrel/db_error.h"

namespace acquisition {

std::optional<qint64> _fetch_server_now(vontrel::Connection* conn)
{
    try {
        if (!conn)
            throw vontrel::DbError("no database connection");
        const vontrel::Result res = conn->execute(kServerNowSql);
        if (res.rows() < 1 || res.columns() < 1)
            throw vontrel::DbError("server time query returned no row");
        // A NULL cell is not an error: it returns none without the rollback that the catch
        // performs.
        if (res.isNull(0, 0))
            return std::nullopt;
        // The cell's raw bytes are read as Latin-1 text; text that is not an integer is thrown and
        // so rolls back.
        const auto now = textfmt::parseInteger(QString::fromLatin1(res.raw(0, 0)));
        if (!now)
            throw vontrel::DbError("server time is not an integer");
        return now;
    } catch (...) {
        // Best effort: a broken connection fails its rollback too.
        try {
            if (conn)
                conn->rollback();
        } catch (...) {
        }
        return std::nullopt;
    }
}

}  // namespace acquisition
