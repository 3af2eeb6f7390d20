#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/pg_copy.h"

struct pg_conn;
struct pg_result;

// The first line of a libpq or server message.
std::string firstLine(std::string_view message);

// The result of one statement; frees itself.
class PgResult {
  public:
    explicit PgResult(pg_result* result = nullptr) : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    // A command or a query that succeeded.
    bool ok() const;
    int rows() const;
    // The rows an INSERT, UPDATE or DELETE touched.
    long long affectedRows() const;
    std::string value(int row, int column) const;
    // The server's SQLSTATE, or empty.
    std::string state() const;
    // The first line of the server's message and, for a COPY, the row it was at (0 if none).
    std::string message() const;
    long long copyRow() const;
    pg_result* raw() const { return result_; }

  private:
    pg_result* result_;
};

// Lifts the statement time limit for the rest of the transaction: the reads of a whole register
// and db import take as long as the register's size asks. The lock wait stays limited.
inline constexpr const char* kNoStatementLimit = "SET LOCAL statement_timeout = 0";

// One connection to the register's database. The statements are constants of this program;
// values only ever travel as parameters or as COPY data, never inside a statement's text, and
// every name in them but a keyword's is qualified with its schema.
class PgConnection {
  public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects speaking GBK to a UTF8 database, with the session settings of settle(); false
    // with the first line of the reason.
    bool open(const std::string& connection, std::string& error);
    // Whether the last open failed because it asked for an encrypted connection (sslmode
    // require, verify-ca or verify-full, from the string, a service entry or PGSSLMODE) of a
    // libpq built without TLS.
    bool encryptionUnavailable() const { return encryptionUnavailable_; }

    // Connects again with the connection string of the last open; false with the reason.
    bool reopen(std::string& error);
    // Whether the connection to the server is lost (or was never made).
    bool broken() const;

    PgResult run(const char* sql, const std::vector<std::string>& parameters = {});
    // The same with parameters that may be null.
    PgResult runNullable(const char* sql,
                         const std::vector<std::optional<std::string>>& parameters);
    // Runs a COPY ... TO STDOUT (FORMAT binary) and hands over each row; false with the
    // message when the statement or the stream failed.
    bool copyOut(const char* sql, const std::function<void(const std::vector<CopyField>&)>& onRow,
                 std::string& error);
    // Runs a COPY ... FROM STDIN (FORMAT binary) with the whole stream; the server's result.
    PgResult copyIn(const char* sql, const std::string& data);
    // Whether a transaction is open on the connection.
    bool inTransaction() const;
    // The first line of the connection's last message.
    std::string lastError() const;
    // Whether the last statement failed because it waited too long for a lock another session
    // holds, or ran past the statement time limit: the database is busy, not broken.
    bool busy() const { return busy_; }

  private:
    // Sets an empty search_path and the lock and statement time limits for the session.
    bool settle(std::string& error);
    // Notes whether a statement's result is a time limit's.
    PgResult noted(PgResult result);

    pg_conn* conn_ = nullptr;
    std::string connection_;
    bool busy_ = false;
    bool encryptionUnavailable_ = false;
};

// Whether a SQLSTATE is a lock wait given up (lock_not_available) or a statement cancelled by
// its time limit (query_canceled).
bool isTimeLimit(const std::string& state);
