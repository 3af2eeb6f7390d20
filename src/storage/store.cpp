#include "storage/store.h"

#include <iostream>

#include "auth/auth_manager.h"
#include "command_line.h"
#include "model/crew_manager.h"
#include "model/line_reader.h"
#include "report/history.h"
#include "storage/store_setting.h"

#ifdef BREVINOR_DATABASE
#include "storage/pg_connection.h"
#include "storage/pg_load.h"
#include "storage/pg_schema.h"
#else
class PgConnection {};
#endif

Store::Store() = default;
Store::~Store() = default;

#ifdef BREVINOR_DATABASE

bool Store::open(bool needTables) {
    StoreSetting setting;
    if (!readStoreSetting(setting)) return false;
    if (!setting.database) return true;
    bool hasPassword = false;
    std::string error;
    if (!connectionHasPassword(setting.connection, hasPassword, error)) {
        std::cout << "无法连接数据库：" << error << "\n";
        return false;
    }
    // The connection string is never shown: it is the password's that are kept out of it.
    if (hasPassword) {
        std::cout << "brevinor.conf 的连接串中不得写密码，请用 ~/.pgpass、PGPASSFILE 或服务文件"
                     "（pg_service.conf）提供密码。\n";
        return false;
    }
    auto db = std::make_unique<PgConnection>();
    if (!db->open(setting.connection, error)) {
        std::cout << "无法连接数据库：" << error << "\n";
        return false;
    }
    std::string message;
    if (needTables && !checkSchema(*db, message)) {
        std::cout << message << "\n";
        return false;
    }
    db_ = std::move(db);
    return true;
}

bool Store::loadAccounts(AuthManager& auth) {
    std::string error;
    if (::loadAccounts(*db_, auth, error)) {
        auth.writesRefused = true;
        return true;
    }
    std::cout << "无法读取数据库：" << error << "\n";
    return false;
}

bool Store::loadRegister(CrewManager& manager) {
    if (!database()) return ::loadRegister(manager);
    std::string error;
    if (::loadRegister(*db_, manager, error)) {
        manager.writesRefused = true;
        return true;
    }
    std::cout << "无法读取数据库：" << error << "\n";
    return false;
}

int Store::showHistory(const std::string& key, const std::string& by) {
    if (!database()) return ::showHistory("journal.txt", key, by);
    std::string text;
    std::string error;
    if (!loadJournal(*db_, text, error)) {
        std::cout << "无法读取数据库：" << error << "\n";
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
bool Store::loadRegister(CrewManager& manager) { return ::loadRegister(manager); }
int Store::showHistory(const std::string& key, const std::string& by) {
    return ::showHistory("journal.txt", key, by);
}

int runDbCommand(const std::string&, const std::string&, const std::string&) {
    std::cout << "此版本不支持数据库。\n";
    return 1;
}

#endif
