/*
 * Wraps a libpq connection. The constructor connects with keyword arrays and throws DbError on
 * failure, and execute sends parameterized statements whose values travel as text. Errors from
 * results or the connection become DbError with any SQLSTATE. Unless autocommit is set, execute
 * opens a transaction on an idle connection, and commit or rollback ends it.
 */
#include "vontrel/connection.h"

#include "vontrel/db_error.h"
#include "vontrel/type_oids.h"

#include <climits>

namespace vontrel {
namespace {

std::string trimmedMessage(const char* message)
{
    // A null message becomes empty, and trailing newlines and spaces are stripped.
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

DbError errorFrom(PGconn* conn, PGresult* res)
{
    std::string sqlstate;
    std::string text;
    if (res) {
        if (const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE))
            sqlstate = state;
        text = trimmedMessage(PQresultErrorMessage(res));
    }
    // The connection's message is the fallback when the result is null or has no text, and a fixed
    // text is the last resort, so the error text is never empty.
    if (text.empty())
        text = trimmedMessage(PQerrorMessage(conn));
    if (text.empty())
        text = "database request failed";
    return DbError(text, sqlstate);
}

// Installed as the notice processor so server notices are discarded instead of printed.
void ignoreNotice(void*, const char*) {}

}  // namespace

Param Param::int4Array(const std::vector<qint64>& values)
{
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Checked before appending, so the first id outside the 32-bit range aborts the whole
        // array. An empty vector gives {}.
        if (values[i] < INT32_MIN || values[i] > INT32_MAX)
            throw DbError("tag id " + std::to_string(values[i]) + " does not fit a 32-bit integer");
        if (i)
            text += ',';
        text += std::to_string(values[i]);
    }
    text += '}';
    return {kInt4ArrayOid, std::move(text)};
}

Param Param::timestamptz(const AwareDateTime& t) { return {kTimestamptzOid, t.text()}; }

Param Param::int8(qint64 v) { return {kInt8Oid, std::to_string(v)}; }

Param Param::textValue(std::string v) { return {kTextOid, std::move(v)}; }

Connection::Connection(const ConnSettings& settings, std::optional<int> connectTimeoutSec)
    : autocommit_(settings.autocommit)
{
    const std::string host = settings.host.toStdString();
    const std::string port = std::to_string(settings.port);
    const std::string user = settings.user.toStdString();
    const std::string password = settings.password.toStdString();
    const std::string dbname = settings.dbname.toStdString();
    const std::string timeout = connectTimeoutSec ? std::to_string(*connectTimeoutSec) : "";

    std::vector<const char*> keys{"host", "port", "user", "dbname", "client_encoding",
                                  "application_name"};
    // The values point into the local strings above, which outlive the connect call. Each key
    // lines up with the value at the same index.
    std::vector<const char*> values{host.c_str(), port.c_str(), user.c_str(), dbname.c_str(),
                                    "UTF8", "kavrel-trend"};
    // An empty password is left out so libpq can use PGPASSWORD or the password file.
    if (!password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    if (connectTimeoutSec) {
        keys.push_back("connect_timeout");
        values.push_back(timeout.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // expand_dbname 0 takes dbname literally rather than parsing it as a connection string.
    conn_ = PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/0);
    if (!conn_)
        throw DbError("out of memory while connecting");
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection object holding it.
        DbError error(trimmedMessage(PQerrorMessage(conn_)));
        PQfinish(conn_);
        conn_ = nullptr;
        throw error;
    }
    PQsetNoticeProcessor(conn_, &ignoreNotice, nullptr);
}

Connection::~Connection() { close(); }

void Connection::close()
{
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

void Connection::checkOpen() const
{
    if (!conn_)
        throw DbError("connection already closed");
}

PGconn* Connection::handle() const
{
    checkOpen();
    return conn_;
}

PGTransactionStatusType Connection::transactionStatus() const
{
    return conn_ ? PQtransactionStatus(conn_) : PQTRANS_UNKNOWN;
}

void Connection::runCommand(const char* sql)
{
    checkOpen();
    Result res(PQexec(conn_, sql));
    if (PQresultStatus(res.get()) != PGRES_COMMAND_OK)
        throw errorFrom(conn_, res.get());
}

void Connection::beginIfNeeded()
{
    // No BEGIN while a transaction is open or failed, so successive execute calls share one
    // transaction until commit or rollback.
    if (!autocommit_ && PQtransactionStatus(conn_) == PQTRANS_IDLE)
        runCommand("BEGIN");
}

Result Connection::execute(const std::string& sql, const std::vector<Param>& params,
                           ResultFormat format)
{
    checkOpen();
    beginIfNeeded();
    std::vector<Oid> types;
    std::vector<const char*> values;
    types.reserve(params.size());
    values.reserve(params.size());
    for (const auto& p : params) {
        types.push_back(p.type);
        // A parameter without text is sent as SQL NULL.
        values.push_back(p.text ? p.text->c_str() : nullptr);
    }
    // Null lengths and formats send every parameter as text, and format selects text or binary
    // results.
    Result res(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), types.data(),
                            values.data(), nullptr, nullptr, static_cast<int>(format)));
    const auto status = PQresultStatus(res.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw errorFrom(conn_, res.get());
    return res;
}

void Connection::rollback()
{
    checkOpen();
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
        return;
    runCommand("ROLLBACK");
}

void Connection::commit()
{
    checkOpen();
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
        return;
    runCommand("COMMIT");
}

ConnectionPtr get_conn(const ConnSettings& settings, std::optional<int> connectTimeoutSec)
{
    return std::make_shared<Connection>(settings, connectTimeoutSec);
}

bool ping(Connection* conn) noexcept
{
    // Checked first because handle() throws on a closed connection, which this noexcept function
    // must not let escape.
    if (!conn || conn->closed())
        return false;
    PGconn* handle = conn->handle();
    // An empty statement is a full round trip that neither starts nor touches a transaction.
    PGresult* res = PQexec(handle, "");
    const bool answered = res != nullptr;
    PQclear(res);
    // A returned result alone does not prove the link, so the connection status must still be OK.
    return answered && PQstatus(handle) == CONNECTION_OK;
}

}  // namespace vontrel
