#include "storage/pg_connection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::string firstLine(std::string_view message) {
    const size_t end = message.find_first_of("\r\n");
    return std::string(message.substr(0, end));
}

PgResult::~PgResult() { PQclear(result_); }

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

bool PgResult::ok() const {
    const ExecStatusType status = PQresultStatus(result_);
    return result_ != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
}

int PgResult::rows() const { return PQntuples(result_); }

long long PgResult::affectedRows() const { return std::atoll(PQcmdTuples(result_)); }

std::string PgResult::value(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<size_t>(PQgetlength(result_, row, column)));
}

std::string PgResult::state() const {
    const char* state = PQresultErrorField(result_, PG_DIAG_SQLSTATE);
    return state != nullptr ? state : "";
}

std::string PgResult::message() const {
    const char* primary = PQresultErrorField(result_, PG_DIAG_MESSAGE_PRIMARY);
    if (primary != nullptr) return firstLine(primary);
    return firstLine(PQresultErrorMessage(result_));
}

long long PgResult::copyRow() const {
    // The server names the row as "COPY <table>, line <n>" in the error's context.
    const char* context = PQresultErrorField(result_, PG_DIAG_CONTEXT);
    if (context == nullptr) return 0;
    const char* line = std::strstr(context, ", line ");
    return line != nullptr ? std::atoll(line + 7) : 0;
}

bool isTimeLimit(const std::string& state) { return state == "55P03" || state == "57014"; }

namespace {

// The value a connection's option has, after its string, its service entry and the environment
// were read; empty when unset.
std::string optionOf(pg_conn* conn, const char* keyword) {
    PQconninfoOption* options = PQconninfo(conn);
    std::string value;
    for (const PQconninfoOption* option = options; option != nullptr && option->keyword; ++option) {
        if (std::strcmp(option->keyword, keyword) == 0 && option->val != nullptr) {
            value = option->val;
        }
    }
    PQconninfoFree(options);
    return value;
}

// Whether this libpq can encrypt a connection: one built without TLS has "disable" as
// sslmode's built-in default, one with TLS "prefer".
bool libpqHasTls() {
    PQconninfoOption* defaults = PQconndefaults();
    bool tls = true;
    for (const PQconninfoOption* option = defaults; option != nullptr && option->keyword;
         ++option) {
        if (std::strcmp(option->keyword, "sslmode") == 0) {
            tls = option->compiled != nullptr && std::strcmp(option->compiled, "disable") != 0;
        }
    }
    PQconninfoFree(defaults);
    return tls;
}

bool requiresEncryption(const std::string& sslmode) {
    return sslmode == "require" || sslmode == "verify-ca" || sslmode == "verify-full";
}

}  // namespace

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::noted(PgResult result) {
    busy_ = isTimeLimit(result.state());
    return result;
}

bool PgConnection::open(const std::string& connection, std::string& error) {
    // Keywords after the expanded connection string win over its own: the program always
    // speaks GBK, whatever the string says.
    const char* keywords[] = {"dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {connection.c_str(), "GBK", "brevinor", nullptr};
    PQfinish(conn_);
    connection_ = connection;
    conn_ = PQconnectdbParams(keywords, values, 1);
    encryptionUnavailable_ = false;
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        error = lastError();
        // Such a libpq refuses the mode itself, before it reaches for the server.
        if (conn_ != nullptr && requiresEncryption(optionOf(conn_, "sslmode")) && !libpqHasTls()) {
            encryptionUnavailable_ = true;
        }
        return false;
    }
    const char* serverEncoding = PQparameterStatus(conn_, "server_encoding");
    if (serverEncoding == nullptr || std::strcmp(serverEncoding, "UTF8") != 0) {
        error = std::string("database encoding is ") +
                (serverEncoding != nullptr ? serverEncoding : "unknown") + ", not UTF8";
        return false;
    }
    return settle(error);
}

bool PgConnection::settle(std::string& error) {
    // The session's own settings, whatever the server, the database or the role give as their
    // defaults. An empty search_path leaves only pg_catalog to find a name in, so no schema a
    // role may create in can put a function or operator of its own in place of the server's.
    // No wait lasts without end: a lock another session holds gives up after as long as the
    // folder's lock waits, a statement after a minute.
    const PgResult set =
        run("SELECT pg_catalog.set_config('search_path', '', false), "
            "pg_catalog.set_config('lock_timeout', '5s', false), "
            "pg_catalog.set_config('statement_timeout', '60s', false)");
    if (!set.ok()) {
        error = set.message();
        return false;
    }
    return true;
}

bool PgConnection::reopen(std::string& error) {
    const std::string connection = connection_;
    return open(connection, error);
}

bool PgConnection::broken() const { return conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK; }

bool PgConnection::inTransaction() const {
    return conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

std::string PgConnection::lastError() const {
    if (conn_ == nullptr) return "out of memory";
    return firstLine(PQerrorMessage(conn_));
}

PgResult PgConnection::run(const char* sql, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string& parameter : parameters) {
        values.push_back(parameter.c_str());
        lengths.push_back(static_cast<int>(parameter.size()));
    }
    return noted(PgResult(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr,
                                       values.data(), lengths.data(), nullptr, 0)));
}

PgResult PgConnection::runNullable(const char* sql,
                                   const std::vector<std::optional<std::string>>& parameters) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::optional<std::string>& parameter : parameters) {
        values.push_back(parameter ? parameter->c_str() : nullptr);
        lengths.push_back(parameter ? static_cast<int>(parameter->size()) : 0);
    }
    return noted(PgResult(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr,
                                       values.data(), lengths.data(), nullptr, 0)));
}

bool PgConnection::copyOut(const char* sql,
                           const std::function<void(const std::vector<CopyField>&)>& onRow,
                           std::string& error) {
    PgResult started(PQexecParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 1));
    if (PQresultStatus(started.raw()) != PGRES_COPY_OUT) {
        started = noted(std::move(started));
        error = started.message();
        return false;
    }
    CopyReader reader;
    std::vector<CopyField> row;
    bool valid = true;
    for (;;) {
        char* chunk = nullptr;
        const int size = PQgetCopyData(conn_, &chunk, 0);
        if (size < 0) break;
        bool rowReady = false;
        bool ended = false;
        if (valid && !reader.feed(std::string_view(chunk, static_cast<size_t>(size)), row, rowReady,
                                  ended)) {
            valid = false;
        }
        if (valid && rowReady) onRow(row);
        PQfreemem(chunk);
    }
    const PgResult finished = noted(PgResult(PQgetResult(conn_)));
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    if (!finished.ok()) {
        error = finished.message();
        return false;
    }
    if (!valid) error = "unexpected COPY data";
    return valid;
}

PgResult PgConnection::copyIn(const char* sql, const std::string& data) {
    PgResult started(PQexecParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 1));
    if (PQresultStatus(started.raw()) != PGRES_COPY_IN) return noted(std::move(started));
    constexpr size_t kBlock = 1 << 20;
    const char* failure = nullptr;
    for (size_t at = 0; at < data.size() && failure == nullptr; at += kBlock) {
        const size_t size = std::min(kBlock, data.size() - at);
        if (PQputCopyData(conn_, data.data() + at, static_cast<int>(size)) != 1) {
            failure = "sending COPY data failed";
        }
    }
    PQputCopyEnd(conn_, failure);
    PgResult finished = noted(PgResult(PQgetResult(conn_)));
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    return finished;
}
