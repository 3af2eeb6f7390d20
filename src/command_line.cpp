/*
 * Runs one command from the program's arguments and turns its outcome into an exit status. The
 * first argument picks the command, and a branch is taken only when the argument count fits too,
 * so a known word with surplus arguments falls through to the usage error. Arguments of due and
 * report are checked before the register is loaded, so a bad one gives status 2 even when the data
 * files cannot be read.
 */
#include "command_line.h"

#include <iostream>
#include <string>
#include <vector>

#include "console/text.h"
#include "model/crew_manager.h"
#include "report/export_menu.h"
#include "report/history.h"
#include "screens/alert_screen.h"

namespace {

// Exit statuses a scheduler acts on.
constexpr int kDone = 0;
constexpr int kUnreadable = 1;
constexpr int kUsage = 2;
constexpr int kCertificatesDue = 3;

int usageError() {
    std::cerr << "用法：brevinor [due [天数] | report crew|certs|alerts|summary | history [编号] | "
                 "--help | --version]\n";
    return kUsage;
}

void printHelp() {
    std::cout << "用法：brevinor [due [天数] | report crew|certs|alerts|summary | history [编号] | "
                 "--help | --version]\n"
                 "\n"
                 "不带参数时进入菜单（需登录）。以下命令不需登录，也不修改船员档案：\n"
                 "  due [天数]         列出已过期及天数内到期的证书（天数 0-3650，默认 30）\n"
                 "  report crew        导出船员台账，输出文件名\n"
                 "  report certs       导出证书清单，输出文件名\n"
                 "  report alerts      导出到期预警名单，输出文件名\n"
                 "  report summary     导出统计汇总，输出文件名\n"
                 "  history [编号]     显示变更记录；给出工号、证书编号或账号时只显示其变更\n"
                 "  --help             显示本说明\n"
                 "  --version          显示版本\n"
                 "\n"
                 "退出状态：0 完成（due 没有列出证书），3 due 列出了证书，\n"
                 "          1 无法读取船员档案、变更记录或无法写入报表，2 参数有误。\n";
}

// A whole number of days from 0 to 3650.
bool parseDays(const std::string& text, int& days) {
    int value = 0;
    // The caller's value changes only on success: "0" and "3650" are stored, while "-1", "3651" or
    // text that strToInt refuses leave it as it was.
    if (!strToInt(text, value) || value < 0 || value > 3650) return false;
    days = value;
    return true;
}

}  // namespace

bool loadRegister(CrewManager& manager) {
    if (manager.load()) return true;
    // The manager records which file stopped the load; anything other than the certificate file is
    // reported as the crew file.
    if (manager.unreadableFile == manager.certFile) {
        std::cout << "无法读取证书文件 " << manager.certFile << "，程序退出。\n";
    } else {
        std::cout << "无法打开船员档案 " << manager.crewFile << "，程序退出。\n";
    }
    return false;
}

int runCommand(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Needs at least one argument: with argc 1 the vector is empty and at(0) throws
    // std::out_of_range.
    const std::string& command = args.at(0);
    if (command == "--help" && args.size() == 1) {
        printHelp();
        return kDone;
    }
    if (command == "--version" && args.size() == 1) {
        std::cout << "brevinor 1.0\n";
        return kDone;
    }
    if (command == "history" && args.size() <= 2) {
        // The journal is read as it stands, while other runs append.
        return showHistory("journal.txt", args.size() == 2 ? args[1] : "");
    }
    if (command == "due" && args.size() <= 2) {
        // Stays 30 for a bare "due"; "due 7" overwrites it.
        int days = 30;
        if (args.size() == 2 && !parseDays(args[1], days)) return usageError();
        CrewManager manager("crew.txt", "cert.txt");
        if (!loadRegister(manager)) return kUnreadable;
        // A count above zero becomes status 3, so a scheduler can tell listed certificates from an
        // empty list without parsing the output.
        return showDue(manager, days) > 0 ? kCertificatesDue : kDone;
    }
    if (command == "report" && args.size() == 2) {
        const ReportFunction report = reportNamed(args[1]);
        if (report == nullptr) return usageError();
        CrewManager manager("crew.txt", "cert.txt");
        if (!loadRegister(manager)) return kUnreadable;
        // A failed export shares status 1 with an unreadable register.
        return report(manager, ReportNotice::fileName) ? kDone : kUnreadable;
    }
    return usageError();
}
