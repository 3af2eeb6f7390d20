#include "app/command_line.h"

#include <iostream>
#include <string>
#include <vector>

#include "app/history_command.h"
#include "app/init_command.h"
#include "app/sheet_commands.h"
#include "auth/auth_manager.h"
#include "auth/command_login.h"
#include "console/cause_line.h"
#include "console/system_text.h"
#include "console/text.h"
#include "model/crew_manager.h"
#include "model/journal.h"
#include "model/records.h"
#include "model/register_store.h"
#include "model/undo.h"
#include "platform/files.h"
#include "report/export_menu.h"
#include "screens/alert_screen.h"
#include "storage/line_reader.h"
#include "storage/register_text.h"
#include "storage/store.h"

namespace {

// Exit statuses a scheduler acts on.
constexpr int kDone = 0;
constexpr int kFailed = 1;  // unreadable data, a report not written, a restore not made
constexpr int kUsage = 2;
constexpr int kCertificatesDue = 3;

const char* const kUsageLine =
    "用法：brevinor [init [--demo] | due [天数] | report crew|certs|alerts|summary | history "
    "[编号] | "
    "history --by 账号 | restore 编号 | import [--check] crew|certs 文件 | "
    "export crew|certs 文件 | db init | db import | db export 目录 | --help | --version]\n";

// What was wrong with the arguments, then the usage line.
int refuse(const std::string& reason) {
    std::cerr << reason << '\n' << kUsageLine;
    return kUsage;
}

void printHelp() {
    std::cout
        << kUsageLine
        << "\n"
           "不带参数时进入菜单（需登录）。新的登记册先运行 brevinor init。\n"
           "以下命令中只有 restore 和 import 需要管理员登录：\n"
           "  init [--demo]      在当前目录（或 brevinor.conf 指定的数据库）建立新的登记册，\n"
           "                     先询问第一个管理员的账号和密码；--demo 同时加入示例船员和\n"
           "                     证书。已有 user.txt、crew.txt、cert.txt 或 journal.txt\n"
           "                     （数据库中已有账号、船员或证书）时不作任何更改\n"
           "  due [天数]         列出已过期及天数内到期的证书（天数 0-3650，默认 30）\n"
           "  report crew        导出船员台账，输出文件名\n"
           "  report certs       导出证书清单，输出文件名\n"
           "  report alerts      导出到期预警名单，输出文件名\n"
           "  report summary     导出统计汇总，输出文件名\n"
           "  history [编号]     显示变更记录；编号为工号（含其证书）、证书编号或账号时，\n"
           "                     只显示该记录的变更\n"
           "  history --by 账号  只显示该账号所做的变更\n"
           "  restore 编号       恢复最近一次删除的船员（连同一并删除的证书）或证书，\n"
           "                     先要求管理员账号和密码\n"
           "  import crew|certs 文件\n"
           "                     从 CSV 文件（UTF-8 或 GBK）导入船员或证书：每行按新增时的\n"
           "                     规则检查，有一行有误则不导入任何记录；先要求管理员账号和密码\n"
           "  import --check crew|certs 文件\n"
           "                     只检查，不导入，不需登录\n"
           "  export crew|certs 文件\n"
           "                     将船员或证书写入 CSV 文件（UTF-8，Excel 可直接打开）\n"
           "  db init            在 brevinor.conf 指定的数据库中建立 brevinor 的表\n"
           "  db import          将当前目录的 user.txt、crew.txt、cert.txt、journal.txt\n"
           "                     导入空的数据库：有一行有误则不导入任何记录\n"
           "  db export 目录     将数据库中的档案写成上述四个文件，放入该目录\n"
           "  --help             显示本说明\n"
           "  --version          显示版本\n"
           "\n"
           "当前目录的 brevinor.conf 指定数据库时，以上命令和菜单都读写该数据库，\n"
           "每次修改在数据库中是一个事务。\n"
           "\n"
           "区域设置的字符集为 UTF-8 时，命令的输出和参数均为 UTF-8，否则为 GBK。\n"
           "\n"
           "退出状态：0 完成（due 没有列出证书），3 due 列出了证书或有无法读取的行，\n"
           "          1 无法读取船员档案、变更记录，无法写入报表，未能恢复，\n"
           "            或未能导入、导出（导入失败时未作任何更改），\n"
           "            或无法读取 brevinor.conf、无法连接数据库，\n"
           "            或未能建立登记册（此处已有登记册，或回答不合要求），\n"
           "          2 参数有误。\n";
}

// A whole number of days from 0 to 3650.
bool parseDays(const std::string& text, int& days) {
    int value = 0;
    if (!strToInt(text, value) || value < 0 || value > 3650) return false;
    days = value;
    return true;
}

// The commands name the lines of the data files that make no record by their numbers, the
// first five of them and then how many there are in all ("第 2、3、4、5、6 行等 9 行"): the
// reader of a scheduler's mail finds them in the file without the menus. True when there was
// any.
bool noticeUnreadableLines(const CrewManager& manager) {
    constexpr size_t kNamed = 5;
    bool any = false;
    const auto notice = [&](const std::string& file, const std::vector<size_t>& lines) {
        if (lines.empty()) return;
        std::string named;
        for (size_t i = 0; i < lines.size() && i < kNamed; ++i) {
            if (i > 0) named += "、";
            named += std::to_string(lines[i]);
        }
        std::cout << "  注意：" << file << " 第 " << named << " 行";
        if (lines.size() > kNamed) std::cout << "等 " << lines.size() << " 行";
        std::cout << "无法读取，保存时将移至 " << rejectedFileOf(file) << "。\n";
        any = true;
    };
    notice(manager.crewFile, manager.crewRejectedLines);
    notice(manager.certFile, manager.certRejectedLines);
    return any;
}

// The history from the database, as journal.txt holds it; false after the message.
bool loadHistory(Store& store, std::string& text) {
    ReadFailure failure;
    if (store.loadHistory(text, failure)) return true;
    sayReadFailure(failure);
    return false;
}

// The history command over whichever store this is: the changes of a key, or those made by an
// account. The text files' history first gets what saves left for the next run.
int historyCommand(Store& store, const std::string& key, const std::string& by) {
    if (!store.database()) {
        store.finishLeftSaves();
        return showHistory("journal.txt", key, by);
    }
    std::string text;
    if (!loadHistory(store, text)) return kFailed;
    return showHistoryOf(linesOfText(text), key, by, "journal.txt");
}

int dueCommand(int days) {
    Store store;
    if (!openStore(store)) return kFailed;
    CrewManager manager(store.registerStore());
    if (!loadRegister(manager)) return kFailed;
    // A list with gaps is still sent: the lines that could not be read are named above it.
    const bool gaps = noticeUnreadableLines(manager);
    const size_t listed = showDue(manager, days);
    return listed > 0 || gaps ? kCertificatesDue : kDone;
}

// The staff number a certificate's addition gives its owner.
std::string ownerOf(const Change& change) {
    if (change.fields.size() <= CertField::owner) return {};
    return change.fields[CertField::owner].value_or(std::string());
}

// The one line that tells how a restore ended.
void printRestored(const ChangeResult& result, const std::vector<Change>& changes) {
    const std::string key = screenText(changes.front().key);
    switch (result.outcome) {
        case Outcome::saved:
            if (changes.front().kind == Change::addCrew) {
                std::cout << "  已恢复船员 " << key;
                if (changes.size() > 1) std::cout << " 及其 " << changes.size() - 1 << " 本证书";
                std::cout << "。\n";
            } else {
                std::cout << "  已恢复证书 " << key << "。\n";
            }
            if (result.journalFailed) {
                std::cout << kJournalNotice;
                sayCause(result.cause);
            }
            break;
        case Outcome::keyTaken:
            std::cout << (changes[result.refusedChange].kind == Change::addCrew
                              ? "  该工号已存在！\n"
                              : "  该证书编号已存在！\n");
            break;
        case Outcome::notFound:
            std::cout << "  未找到该船员。\n";
            break;
        case Outcome::ownerNotFound:
            std::cout << "  无法恢复：未找到证书所属的船员 "
                      << screenText(ownerOf(changes[result.refusedChange])) << "。\n";
            break;
        case Outcome::invalid:
            std::cout << "  无法恢复：" << (result.reason.empty() ? "记录不完整" : result.reason)
                      << "\n";
            break;
        case Outcome::saveFailed:
            std::cout << (result.busy ? "数据库繁忙，请稍后再试。\n"
                                      : "  保存失败，未作任何更改。\n");
            sayCause(result.cause);
            break;
    }
}

// Undoes the latest deletion of a key: an administrator's change like a dialogue's, applied
// under the lock to the register as it is now.
int restoreCommand(const std::string& key) {
    Store store;
    if (!openStore(store)) return kFailed;
    std::string account;
    AuthManager auth(store.accountStore());
    if (store.database() ? !loadAccounts(auth) || !loginAdministrator(auth, account)
                         : !loginAdministrator("user.txt", account)) {
        return kFailed;
    }
    std::vector<Change> changes;
    std::string history;
    // A deletion whose run was killed before its history lines were written can be restored.
    store.finishLeftSaves();
    if (store.database() && !loadHistory(store, history)) return kFailed;
    const UndoFound found =
        store.database() ? undoLatestDeletion(linesOfText(history), key, changes)
                         // a last line without its end may be one still being appended
                         : undoLatestDeletion(linesOfFile("journal.txt", true), key, changes);
    switch (found) {
        case UndoFound::unreadable:
            std::cout << "无法读取变更记录 journal.txt。\n";
            return kFailed;
        case UndoFound::nothing:
            std::cout << "  没有可恢复的删除记录。\n";
            return kFailed;
        case UndoFound::changes:
            break;
    }
    CrewManager manager(store.registerStore());
    if (!loadRegister(manager)) return kFailed;
    noticeUnreadableLines(manager);
    manager.account = account;
    const ChangeResult result = manager.apply(changes);
    printRestored(result, changes);
    return result.outcome == Outcome::saved ? kDone : kFailed;
}

// import [--check] crew|certs FILE and export crew|certs FILE. The file is named by the bytes
// given, which are the system's own; only what is shown of it is GBK.
int sheetCommand(const std::vector<std::string>& args, char** argv) {
    const bool importing = args[0] == "import";
    size_t at = 1;
    const bool checkOnly = importing && args.size() > at && args[at] == "--check";
    if (checkOnly) ++at;
    if (args.size() <= at) return refuse("缺少表名（可选 crew、certs）。");
    Sheet sheet = Sheet::crew;
    if (!sheetNamed(args[at], sheet)) {
        return refuse("没有名为 " + screenText(args[at]) + " 的表（可选 crew、certs）。");
    }
    if (args.size() <= at + 1) return refuse("缺少文件名。");
    if (args.size() > at + 2) return refuse("参数过多。");
    const std::string path = argv[at + 2];
    const std::string shown = screenText(args[at + 1]);
    Store store;
    if (!openStore(store)) return kFailed;
    return importing ? importCommand(store, sheet, path, shown, checkOnly)
                     : exportCommand(store, sheet, path, shown);
}

// db init | db import | db export DIR. The folder is named by the bytes given, like a file.
int dbCommand(const std::vector<std::string>& args, char** argv) {
    const char* const kActions = "（可选 init、import、export）。";
    if (args.size() < 2) return refuse(std::string("缺少数据库命令") + kActions);
    const std::string& action = args[1];
    if (action != "init" && action != "import" && action != "export") {
        return refuse("没有名为 " + screenText(action) + " 的数据库命令" + kActions);
    }
    if (action == "export" && (args.size() < 3 || args[2].empty())) return refuse("缺少目录名。");
    if (action != "export") return runDbCommand(action, "", "");
    return runDbCommand(action, argv[3], screenText(args[2]));
}

}  // namespace

bool openStore(Store& store, bool needTables) {
    if (store.open(needTables)) return true;
    if (!store.refusal().empty()) std::cout << store.refusal() << "\n";
    return false;
}

void sayReadFailure(const ReadFailure& failure) {
    if (failure.kind == ReadFailure::busy) {
        std::cout << "数据库繁忙，请稍后再试。\n";
    } else {
        std::cout << "无法读取数据库：" << failure.message << "\n";
    }
}

bool loadRegister(CrewManager& manager) {
    if (manager.load()) return true;
    switch (manager.readFailure.kind) {
        case ReadFailure::certFile:
            std::cout << "无法读取证书文件 " << manager.certFile << "，程序退出。\n";
            break;
        case ReadFailure::crewFile:
            std::cout << "无法打开船员档案 " << manager.crewFile << "，程序退出。\n";
            break;
        default:
            sayReadFailure(manager.readFailure);
            break;
    }
    return false;
}

bool loadAccounts(AuthManager& auth) {
    if (auth.load()) return true;
    if (auth.readFailure.kind != ReadFailure::accountFile) {
        sayReadFailure(auth.readFailure);
        return false;
    }
    std::cout << "无法打开用户数据文件 " << auth.userFile << "，程序退出。\n";
    // A folder without accounts is most likely one where no register was made yet.
    if (!entryExists(auth.userFile)) {
        std::cout << std::flush;
        std::cerr << "新的登记册请先运行：brevinor init\n";
    }
    return false;
}

#ifndef BREVINOR_DATABASE
int runDbCommand(const std::string&, const std::string&, const std::string&) {
    std::cout << "此版本不支持数据库。\n";
    return 1;
}
#endif

// Lines of the data files that make no record are named once at start-up: the next save moves
// them out of the data file.
bool noticeRejectedLines(const CrewManager& manager) {
    bool any = false;
    const auto notice = [&](const std::string& file, size_t lines) {
        if (lines == 0) return;
        std::cout << "  注意：" << file << " 中有 " << lines << " 行无法读取，保存时将移至 "
                  << rejectedFileOf(file) << "。\n";
        any = true;
    };
    notice(manager.crewFile, manager.crewRejected.size());
    notice(manager.certFile, manager.certRejected.size());
    return any;
}

int runCommand(int argc, char** argv) {
    const SystemText systemText;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(gbkFromSystem(argv[i]));
    const std::string& command = args.at(0);
    // How many arguments each command takes at most, after its name.
    size_t most = 0;
    if (command == "history") {
        most = args.size() > 1 && args[1] == "--by" ? 2 : 1;
    } else if (command == "init" || command == "due" || command == "report" ||
               command == "restore") {
        most = 1;
    } else if (command == "import" || command == "export") {
        most = command == "import" ? 3 : 2;
    } else if (command == "db") {
        most = args.size() > 1 && args[1] == "export" ? 2 : 1;
    } else if (command != "--help" && command != "--version") {
        return refuse("未知命令 " + screenText(command) + "。");
    }
    if (args.size() > most + 1) return refuse("参数过多。");

    if (command == "--help") {
        printHelp();
        return kDone;
    }
    if (command == "--version") {
        std::cout << "brevinor 1.0\n";
        return kDone;
    }
    if (command == "init") {
        if (args.size() == 2 && args[1] != "--demo") {
            return refuse("未知选项 " + screenText(args[1]) + "（可选 --demo）。");
        }
        return initCommand(args.size() == 2);
    }
    if (command == "history") {
        const bool byAccount = args.size() > 1 && args[1] == "--by";
        if (byAccount && (args.size() < 3 || args[2].empty())) {
            return refuse("--by 之后缺少账号。");
        }
        Store store;
        if (!openStore(store)) return kFailed;
        // The journal is read while other runs append, once what saves left is finished.
        if (byAccount) return historyCommand(store, "", args[2]);
        return historyCommand(store, args.size() == 2 ? args[1] : "", "");
    }
    if (command == "due") {
        int days = 30;
        if (args.size() == 2 && !parseDays(args[1], days)) {
            return refuse("天数应为 0 到 3650 的整数，不是 " + screenText(args[1]) + "。");
        }
        return dueCommand(days);
    }
    if (command == "report") {
        if (args.size() < 2) return refuse("缺少报表名称（可选 crew、certs、alerts、summary）。");
        const ReportFunction report = reportNamed(args[1]);
        if (report == nullptr) {
            return refuse("没有名为 " + screenText(args[1]) +
                          " 的报表（可选 crew、certs、alerts、summary）。");
        }
        Store store;
        if (!openStore(store)) return kFailed;
        CrewManager manager(store.registerStore());
        if (!loadRegister(manager)) return kFailed;
        return report(manager, ReportNotice::fileName) ? kDone : kFailed;
    }
    if (command == "import" || command == "export") return sheetCommand(args, argv);
    if (command == "db") return dbCommand(args, argv);
    // restore
    if (args.size() < 2) return refuse("缺少要恢复的工号或证书编号。");
    return restoreCommand(args[1]);
}
