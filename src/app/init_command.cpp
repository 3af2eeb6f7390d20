#include "app/init_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "auth/password.h"
#include "console/cause_line.h"
#include "console/console.h"
#include "console/system_text.h"
#include "model/date.h"
#include "model/demo_register.h"
#include "model/entry_rules.h"
#include "model/journal.h"
#include "storage/first_register.h"
#include "storage/store.h"

namespace {

constexpr int kDone = 0;
constexpr int kNothingDone = 1;

int refuseRegisterThere() {
    std::cout << "  此处已有登记册，未作任何更改。\n";
    return kNothingDone;
}

// Whether the store holds a register already, looked at before any question is asked; the
// look that counts is made again under the lock. False after the message.
bool lookForRegister(Store& store, bool& has) {
    if (!store.database()) {
        has = folderHasRegister();
        return true;
    }
    std::string error;
    if (databaseHasRegister(store.connection(), has, error)) return true;
    std::cout << "无法读取数据库：" << error << "\n";
    return false;
}

// The database's tables, as db init makes them; false after the message.
bool prepareTables(Store& store) {
    bool created = false;
    bool busy = false;
    std::vector<std::string> added;
    std::string error;
    if (!prepareDatabase(store.connection(), created, added, error, busy)) {
        std::cout << (busy ? "数据库繁忙，请稍后再试。" : "无法建立数据库的表：" + error) << "\n";
        return false;
    }
    if (created) {
        std::cout << "  已在数据库中建立 brevinor 的表。\n";
    } else if (!added.empty()) {
        std::cout << "  已在数据库中添加：";
        for (size_t i = 0; i < added.size(); ++i) std::cout << (i > 0 ? "、" : "") << added[i];
        std::cout << "。\n";
    }
    return true;
}

}  // namespace

int initCommand(bool demo) {
    Store store;  // the folder, or the database brevinor.conf names
    if (!openStore(store, false)) return kNothingDone;
    bool has = false;
    if (!lookForRegister(store, has)) return kNothingDone;
    if (has) return refuseRegisterThere();

    // Typed in a UTF-8 terminal, the account is kept in GBK; a password must be ASCII anyway.
    const std::string account = gbkFromSystem(readLine("管理员账号："));
    const std::string password = readPassword("密码：");
    const std::string again = readPassword("再次输入密码：");
    if (refuseControlBytes({account})) return kNothingDone;
    if (!isAccountName(account)) {
        std::cout << "  账号不能为空，也不能包含空白字符。\n";
        return kNothingDone;
    }
    if (!isTypablePassword(password)) {
        std::cout << "  密码只能由可打印的 ASCII 字符组成，不能含空格。\n";
        return kNothingDone;
    }
    if (password != again) {
        std::cout << "  两次输入的密码不一致，未作任何更改。\n";
        return kNothingDone;
    }

    FirstRegister first;
    first.account = account;
    first.token = hashPassword(password);
    if (demo) first.additions = demoRegister(Date::today().toDays());
    // Without a token the account could never log in.
    if (first.token.empty()) {
        std::cout << "  保存失败，未作任何更改。\n";
        return kNothingDone;
    }
    if (store.database() && !prepareTables(store)) return kNothingDone;
    const FirstRegisterResult made = store.database()
                                         ? makeDatabaseRegister(store.connection(), first)
                                         : makeFolderRegister(first);
    switch (made.outcome) {
        case FirstRegisterOutcome::made:
            std::cout << "  已建立登记册，管理员：" << screenText(account) << "。\n";
            if (made.journalFailed) {
                std::cout << kJournalNotice;
                sayCause(made.cause);
            }
            return kDone;
        case FirstRegisterOutcome::registerThere:
            return refuseRegisterThere();
        case FirstRegisterOutcome::busy:
            std::cout << "数据库繁忙，请稍后再试。\n";
            return kNothingDone;
        case FirstRegisterOutcome::failed:
            break;
    }
    if (!made.error.empty()) std::cout << "无法写入数据库：" << made.error << "\n";
    std::cout << "  保存失败，未作任何更改。\n";
    sayCause(made.cause);
    return kNothingDone;
}
