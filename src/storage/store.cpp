#include "storage/store.h"

#include <iostream>

#include "app/command_line.h"
#include "app/history_command.h"
#include "auth/auth_manager.h"
#include "model/crew_manager.h"
#include "storage/file_store.h"
#include "storage/line_reader.h"
#include "storage/store_setting.h"

#ifdef BREVINOR_DATABASE
#include "storage/pg_connection.h"
#include "storage/pg_load.h"
#include "storage/pg_memory.h"
#include "storage/pg_register.h"
#include "storage/pg_register_copy.h"
#include "storage/pg_schema.h"
#include "storage/pg_write.h"
#else
class PgConnection {};
class PgRegister {};
#endif

Store::Store() = default;
Store::~Store() = default;

void Store::finishLeftSaves() {
    if (!database()) ::finishLeftSaves({"crew.txt", "cert.txt", "user.txt"});
}

#ifdef BREVINOR_DATABASE

bool Store::open(bool needTables) {
    StoreSetting setting;
    if (!readStoreSetting(setting)) return false;
    if (!setting.database) return true;
    std::string refused;
    std::string error;
    if (!refusedConnectionKey(setting.connection, refused, error)) {
        std::cout << "无法连接数据库：" << error << "\n";
        return false;
    }
    // Only the key is named, never its value: it may be a password.
    if (!refused.empty()) {
        std::cout << "无法使用配置文件 brevinor.conf：不接受设置 " << refused << "。\n";
        return false;
    }
    auto db = std::make_unique<PgConnection>();
    if (!db->open(setting.connection, error)) {
        if (db->encryptionUnavailable()) {
            std::cout << "此版本不支持加密的数据库连接。\n";
        } else {
            std::cout << "无法连接数据库：" << error << "\n";
        }
        return false;
    }
    std::string message;
    if (needTables && !checkSchema(*db, message)) {
        std::cout << message << "\n";
        return false;
    }
    db_ = std::move(db);
    register_ = std::make_unique<PgRegister>(*db_);
    connection_ = setting.connection;
    return true;
}

namespace {

// Why a read of the database failed, as the command or start-up says it: a lock another session
// holds too long, or a statement past its time limit, is a busy database, to be tried again.
void sayReadFailed(const PgConnection& db, bool busy, const std::string& error) {
    if (busy || db.busy()) {
        std::cout << "数据库繁忙，请稍后再试。\n";
    } else {
        std::cout << "无法读取数据库：" << error << "\n";
    }
}

// A copy further behind than this is read from the server again: past it, applying the rows
// would cost more than reading the register.
constexpr long long kMostRowsToCatchUp = 200000;
// A copy that needed more rows than this to catch up is written anew.
constexpr size_t kRowsBeforeRewrite = 2000;

// The register from the copy and the history rows since it, inside the caller's snapshot, whose
// last row is `last`: false when there is no copy of use, memory then to be read from the
// server. rowsApplied counts the rows the copy was behind.
bool loadFromCopy(PgConnection& db, const std::string& path, long long last, CrewManager& manager,
                  size_t& rowsApplied) {
    long long id = 0;
    std::string mark;
    if (!readRegisterCopy(path, manager, id, mark)) return false;
    std::vector<PgJournalRow> rows;
    std::string error;
    if (id > last || last - id > kMostRowsToCatchUp || journalRowMark(db, id) != mark ||
        !journalRowsSince(db, id, rows, error)) {
        return false;
    }
    applyJournalRows(&manager, rows);
    rowsApplied = rows.size();
    return true;
}

}  // namespace

bool Store::loadAccounts(AuthManager& auth) {
    // The accounts and the history row they are up to, from one snapshot.
    std::string error;
    long long last = 0;
    const PgResult begun = db_->run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const bool read =
        begun.ok() && lastJournalId(*db_, last, error) && ::loadAccounts(*db_, auth, error);
    const bool busy = db_->busy();
    db_->run(read ? "COMMIT" : "ROLLBACK");
    if (!read) {
        sayReadFailed(*db_, busy, begun.ok() ? error : begun.message());
        return false;
    }
    auth.database = register_.get();
    register_->attach(&auth);
    register_->seen(last);
    auth_ = &auth;
    return true;
}

bool Store::loadRegister(CrewManager& manager) {
    if (!database()) return ::loadRegister(manager);
    // The register and the history row it is up to, from one snapshot: the account's copy of
    // the register when it is one of this database, brought up to date from the history rows
    // since, or else the register read from the server and the copy written anew. Accounts read
    // earlier are read again in the snapshot when the history has moved on since.
    std::string error;
    long long last = 0;
    const PgResult begun = db_->run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    // The whole register may take longer than a statement's time limit to read.
    bool read = begun.ok() && db_->run(kNoStatementLimit).ok() && lastJournalId(*db_, last, error);
    size_t rowsApplied = 0;
    const std::string copyPath = registerCopyPath(connection_);
    const bool fromCopy = read && loadFromCopy(*db_, copyPath, last, manager, rowsApplied);
    if (read && !fromCopy) read = ::loadRegister(*db_, manager, error);
    if (read && auth_ != nullptr && last != register_->lastSeen()) {
        read = ::loadAccounts(*db_, *auth_, error);
    }
    // A register with no history yet has no row to mark a copy with.
    const bool writeCopy = read && last > 0 && (!fromCopy || rowsApplied > kRowsBeforeRewrite);
    const std::string mark = writeCopy ? journalRowMark(*db_, last) : "";
    const bool busy = db_->busy();
    db_->run(read ? "COMMIT" : "ROLLBACK");
    if (!read) {
        sayReadFailed(*db_, busy, begun.ok() ? error : begun.message());
        return false;
    }
    manager.database = register_.get();
    register_->attach(&manager);
    register_->seen(last);
    if (!mark.empty()) writeRegisterCopy(copyPath, manager, last, mark);
    return true;
}

bool Store::loadHistory(std::string& text) {
    std::string error;
    if (!database()) {
        std::cout << "无法读取变更记录 journal.txt。\n";
        return false;
    }
    if (loadJournal(*db_, text, error)) return true;
    sayReadFailed(*db_, false, error);
    return false;
}

int Store::showHistory(const std::string& key, const std::string& by) {
    if (!database()) {
        finishLeftSaves();
        return ::showHistory("journal.txt", key, by);
    }
    std::string text;
    std::string error;
    if (!loadJournal(*db_, text, error)) {
        sayReadFailed(*db_, false, error);
        return 1;
    }
    return showHistoryOf(linesOfText(text), key, by, "journal.txt");
}

#else

bool Store::open(bool) {
    StoreSetting setting;
    if (!readStoreSetting(setting)) return false;
    if (!setting.database) return true;
    std::cout << "此版本不支持数据库。\n";
    return false;
}

bool Store::loadAccounts(AuthManager&) { return false; }
bool Store::loadHistory(std::string&) { return false; }
bool Store::loadRegister(CrewManager& manager) { return ::loadRegister(manager); }
int Store::showHistory(const std::string& key, const std::string& by) {
    finishLeftSaves();
    return ::showHistory("journal.txt", key, by);
}

int runDbCommand(const std::string&, const std::string&, const std::string&) {
    std::cout << "此版本不支持数据库。\n";
    return 1;
}

#endif
