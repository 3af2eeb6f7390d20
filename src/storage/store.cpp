/*
 * Decides whether a run works on the folder's text files or on a database. open() makes the
 * choice: once it has connected, both accessors return the same PgRegister, and until then they
 * make the folder's stores on first use and keep them. Call open() before handing out stores,
 * since a reference taken earlier still leads to the folder. The references point into the Store,
 * which must outlive their users.
 */
#include "storage/store.h"

#include "storage/file_store.h"
#include "storage/store_setting.h"

#ifdef BREVINOR_DATABASE
#include "storage/pg_connection.h"
#include "storage/pg_load.h"
#include "storage/pg_register.h"
#include "storage/pg_schema.h"
#else
// Without the database these stand in as complete types, which the unique_ptr members need for
// their destructors; the two bases let the accessors compile.
class PgConnection {};
class PgRegister : public RegisterStore, public AccountStore {};
#endif

Store::Store() = default;
Store::~Store() = default;

RegisterStore& Store::registerStore() {
    if (database_) return *database_;
    if (!folderRegister_) folderRegister_ = folderRegister();
    return *folderRegister_;
}

AccountStore& Store::accountStore() {
    if (database_) return *database_;
    if (!folderAccounts_) folderAccounts_ = folderAccounts();
    return *folderAccounts_;
}

void Store::finishLeftSaves() {
    // The leading :: picks the free function; the plain name would find this member.
    if (!database()) ::finishLeftSaves({"crew.txt", "cert.txt", "user.txt"});
}

#ifdef BREVINOR_DATABASE

bool Store::open(bool needTables) {
    refusal_.clear();
    StoreSetting setting;
    if (!readStoreSetting(setting, refusal_)) return false;
    if (!setting.database) return true;
    std::string refused;
    std::string error;
    if (!refusedConnectionKey(setting.connection, refused, error)) {
        refusal_ = "无法连接数据库：" + error;
        return false;
    }
    // Only the key is named, never its value: it may be a password.
    if (!refused.empty()) {
        refusal_ = "无法使用配置文件 brevinor.conf：不接受设置 " + refused + "。";
        return false;
    }
    // Held locally until every check has passed, so a failed open leaves db_ null and database()
    // false.
    auto db = std::make_unique<PgConnection>();
    if (!db->open(setting.connection, error)) {
        refusal_ = db->encryptionUnavailable() ? std::string("此版本不支持加密的数据库连接。")
                                               : "无法连接数据库：" + error;
        return false;
    }
    std::string message;
    if (needTables && !checkSchema(*db, message)) {
        refusal_ = message;
        return false;
    }
    db_ = std::move(db);
    database_ = std::make_unique<PgRegister>(*db_, setting.connection);
    return true;
}

// Needs a connection made by open(), as db_ is used without a test.
bool Store::loadHistory(std::string& text, ReadFailure& failure) {
    std::string error;
    if (loadJournal(*db_, text, error)) return true;
    failure.kind = db_->busy() ? ReadFailure::busy : ReadFailure::database;
    failure.message = error;
    return false;
}

#else

bool Store::open(bool) {
    refusal_.clear();
    StoreSetting setting;
    if (!readStoreSetting(setting, refusal_)) return false;
    if (!setting.database) return true;
    // db_ is never set in this build, so a setting that names a database ends the run instead of
    // falling back to the text files.
    refusal_ = "此版本不支持数据库。";
    return false;
}

bool Store::loadHistory(std::string&, ReadFailure& failure) {
    failure.kind = ReadFailure::database;
    return false;
}

#endif
