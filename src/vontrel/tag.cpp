/*
 * Reads the tag catalogue and lists the connectable tsdb databases. get_all_tags runs one ordered
 * query on the caller's connection and turns each row into a TagInfo: an integer id, a UTF-8 name,
 * and the description JSON flattened to a string map. It ends the read's transaction when
 * autocommit is off. fetch_available_tsdbs opens its own autocommit connection to a maintenance
 * database rather than using the configured one.
 */
#include "vontrel/tag.h"

#include "vontrel/db_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>

namespace vontrel {
namespace {

// A non-string JSON value such as a number is stored as its QVariant text. A document that is not
// a JSON object yields an empty map.
QMap<QString, QString> descriptionMap(const char* json, int length)
{
    QMap<QString, QString> map;
    const auto doc = QJsonDocument::fromJson(QByteArray(json, length));
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().isString() ? it.value().toString()
                                                   : it.value().toVariant().toString());
    return map;
}

// from_chars must consume the whole field. "12a" stops before 'a' and is refused, and so are an
// empty field and a value beyond int.
int parseTagId(const char* text, int length)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec != std::errc() || end != text + length)
        throw DbError("tag catalogue holds a tag id that is not an integer");
    return value;
}

}  // namespace

std::vector<TagInfo> get_all_tags(Connection& conn, bool include_deleted)
{
    std::string sql = "SELECT tag_id, tag_name, description::text FROM public.tag_info";
    if (!include_deleted)
        sql += " WHERE NOT deleted";
    sql += " ORDER BY tag_id";
    Result res = conn.execute(sql);

    std::vector<TagInfo> tags;
    tags.reserve(static_cast<std::size_t>(res.rows()));
    for (int r = 0; r < res.rows(); ++r) {
        TagInfo tag;
        tag.tag_id = parseTagId(res.raw(r, 0), res.length(r, 0));
        tag.tag_name = QString::fromUtf8(res.raw(r, 1), res.length(r, 1));
        if (!res.isNull(r, 2))
            tag.description = descriptionMap(res.raw(r, 2), res.length(r, 2));
        tags.push_back(std::move(tag));
    }
    if (!conn.autocommit())
        conn.rollback();
    return tags;
}

QStringList fetch_available_tsdbs(const ConnSettings& settings)
{
    const char* sql =
        "SELECT datname FROM pg_database"
        " WHERE datname LIKE 'tsdb%' AND datallowconn AND NOT datistemplate"
        " AND has_database_privilege(datname, 'CONNECT')"
        " ORDER BY datname";
    ConnSettings maintenance = settings;
    // Autocommit keeps this short-lived connection from opening a transaction.
    maintenance.autocommit = true;
    ConnectionPtr conn;
    try {
        maintenance.dbname = QStringLiteral("postgres");
        conn = get_conn(maintenance);
    } catch (const DbError&) {
        // Some servers drop the postgres database; template1 always exists.
        maintenance.dbname = QStringLiteral("template1");
        // If template1 also fails, its DbError reaches the caller.
        conn = get_conn(maintenance);
    }
    Result res = conn->execute(sql);
    QStringList names;
    for (int r = 0; r < res.rows(); ++r)
        names << QString::fromUtf8(res.raw(r, 0), res.length(r, 0));
    return names;
}

}  // namespace vontrel
