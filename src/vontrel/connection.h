#pragma once

#include "vontrel/aware_time.h"
#include "vontrel/conn_settings.h"

#include <libpq-fe.h>

#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vontrel {

// One statement parameter, sent as text with an explicit type so the server never guesses.
struct Param {
    Oid type = 0;
    std::optional<std::string> text;  // nullopt: SQL NULL

    static Param int4Array(const std::vector<qint64>& values);  // throws DbError beyond 32 bits
    static Param timestamptz(const AwareDateTime& t);
    static Param int8(qint64 v);
    static Param textValue(std::string v);
};

enum class ResultFormat { Text = 0, Binary = 1 };

// Owns one PGresult.
class Result {
public:
    Result() = default;
    explicit Result(PGresult* res) : res_(res, &PQclear) {}

    PGresult* get() const { return res_.get(); }
    int rows() const { return res_ ? PQntuples(res_.get()) : 0; }
    int columns() const { return res_ ? PQnfields(res_.get()) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(res_.get(), row, col) != 0; }
    const char* raw(int row, int col) const { return PQgetvalue(res_.get(), row, col); }
    int length(int row, int col) const { return PQgetlength(res_.get(), row, col); }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> res_{nullptr, &PQclear};
};

// An open PostgreSQL connection. Not thread-safe: callers serialise its use.
// With autocommit off, a transaction is begun before the first statement that follows the
// connect, a commit or a rollback, so a read leaves it open until somebody ends it.
class Connection {
public:
    // Connects with keyword arrays and expand_dbname = 0, so a database name is never parsed
    // as a connection string. Throws DbError with libpq's reason.
    Connection(const ConnSettings& settings, std::optional<int> connectTimeoutSec);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool autocommit() const { return autocommit_; }
    bool closed() const { return conn_ == nullptr; }
    // Idempotent.
    void close();

    // Runs one statement; throws DbError with the server's text on failure.
    virtual Result execute(const std::string& sql, const std::vector<Param>& params = {},
                           ResultFormat format = ResultFormat::Text);
    // Ends the open transaction; harmless when none is open. Throws DbError when it fails.
    virtual void rollback();
    virtual void commit();

    PGTransactionStatusType transactionStatus() const;
    // The raw handle, for callers that stream results themselves. Throws when closed.
    PGconn* handle() const;

private:
    void beginIfNeeded();
    void checkOpen() const;
    void runCommand(const char* sql);

    PGconn* conn_ = nullptr;
    bool autocommit_ = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// Opens a connection with all six settings; connectTimeoutSec bounds only the connect.
// Throws DbError when no connection could be made.
ConnectionPtr get_conn(const ConnSettings& settings,
                       std::optional<int> connectTimeoutSec = std::nullopt);

// True while the connection answers a round trip. Never throws, never opens a transaction.
bool ping(Connection* conn) noexcept;

}  // namespace vontrel
