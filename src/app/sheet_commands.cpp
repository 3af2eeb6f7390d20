#include "app/sheet_commands.h"

#include <iostream>

#include "app/command_line.h"
#include "auth/auth_manager.h"
#include "auth/command_login.h"
#include "console/cause_line.h"
#include "model/additions.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "model/journal.h"
#include "platform/terminal.h"
#include "report/csv_export.h"
#include "storage/own_files.h"
#include "storage/store.h"
#include "transfer/import_rows.h"
#include "transfer/sheet_file.h"

namespace {

constexpr int kDone = 0;
constexpr int kNothingDone = 1;

// "船员 N 人" or "证书 N 本".
std::string countText(Sheet sheet, size_t count) {
    return sheet == Sheet::crew ? "船员 " + std::to_string(count) + " 人"
                                : "证书 " + std::to_string(count) + " 本";
}

size_t recordCount(Sheet sheet, const CrewManager& manager) {
    if (sheet == Sheet::crew) return manager.crews.size();
    size_t count = 0;
    for (const Crew* crew : manager.crews) count += crew->certs.size();
    return count;
}

// A file of many rows shows on a terminal how far the check has come, on one line that the
// next output overwrites.
constexpr size_t kProgressRows = 10000;

void showProgress(size_t done, size_t total) {
    std::cout << "\r  正在检查：第 " << done << " 行，共 " << total << " 行" << std::flush;
}

void clearProgress() { std::cout << '\r' << std::string(48, ' ') << '\r' << std::flush; }

// The header's faults: a file without the columns it needs is not read further.
bool reportColumns(const ColumnMap& columns) {
    for (const std::string& name : columns.unknown) std::cout << "  忽略未知列：" << name << '\n';
    for (const std::string& name : columns.missing) std::cout << "  缺少列：" << name << '\n';
    for (const std::string& name : columns.repeated) std::cout << "  重复列：" << name << '\n';
    return columns.missing.empty() && columns.repeated.empty();
}

// Every row in one change, under the lock, against the register as another run may just have
// saved it: a key taken since the check refuses the whole import.
int addRows(Sheet sheet, ImportPlan& plan, CrewManager& manager) {
    const size_t count = plan.additions.size();
    if (count > 0) {
        const ChangeResult result = manager.apply(plan.additions);
        if (result.outcome == Outcome::saveFailed) {
            std::cout << (result.busy ? "数据库繁忙，请稍后再试。\n"
                                      : "  保存失败，未导入任何记录。\n");
            sayCause(result.cause);
            return kNothingDone;
        }
        if (result.outcome != Outcome::saved) {
            std::string refusal = result.reason;
            if (result.outcome == Outcome::keyTaken) {
                refusal = sheet == Sheet::crew ? kCrewIdTaken : kCertNoTaken;
            } else if (result.outcome == Outcome::ownerNotFound ||
                       result.outcome == Outcome::notFound) {
                refusal = kCrewNotFound;
            }
            std::cout << rowRefusal(plan.lines.at(result.refusedChange), refusal) << '\n'
                      << "  共 1 行有误，未导入任何记录。\n";
            return kNothingDone;
        }
        if (result.journalFailed) {
            std::cout << kJournalNotice;
            sayCause(result.cause);
        }
        std::cout << "  已导入" << countText(sheet, count) << "。\n";
        return kDone;
    }
    std::cout << "  已导入" << countText(sheet, 0) << "。\n";
    return kDone;
}

// The register of a command, which ends the run: the system takes its million records back at
// once with the process, where freeing them one by one would take a tenth of the time reading
// them took.
CrewManager& commandRegister(Store& store) {
    static CrewManager* const manager = new CrewManager(store.registerStore());
    return *manager;
}

}  // namespace

bool sheetNamed(const std::string& word, Sheet& sheet) {
    if (word == "crew") {
        sheet = Sheet::crew;
        return true;
    }
    if (word == "certs") {
        sheet = Sheet::certs;
        return true;
    }
    return false;
}

int exportCommand(Store& store, Sheet sheet, const std::string& path, const std::string& shown) {
    CrewManager& manager = commandRegister(store);
    // A sheet written over the register's own files would leave nothing to log in with or to
    // read back.
    if (isRegisterFile(path, manager.crewFile, manager.certFile)) {
        std::cout << "  不能导出到 " << shown << "：它是登记册自己的文件。\n";
        return kNothingDone;
    }
    if (!loadRegister(manager)) return kNothingDone;
    if (!exportSheet(sheet, manager, path)) {
        std::cout << "  无法写入文件 " << shown << "。\n";
        return kNothingDone;
    }
    std::cout << "  已导出" << countText(sheet, recordCount(sheet, manager)) << "。\n";
    return kDone;
}

int importCommand(Store& store, Sheet sheet, const std::string& path, const std::string& shown,
                  bool checkOnly) {
    std::string account;
    AuthManager auth(store.accountStore());
    if (!checkOnly && (store.database() ? !loadAccounts(auth) || !loginAdministrator(auth, account)
                                        : !loginAdministrator("user.txt", account))) {
        return kNothingDone;
    }
    SheetFile file;
    if (file.open(path) != OpenResult::ok) {
        std::cout << "  无法读取文件 " << shown << "。\n";
        return kNothingDone;
    }
    // A workbook or UTF-16 text read as rows would show its bytes as column names.
    if (file.kind() == FileKind::workbook) {
        std::cout << "  " << shown
                  << " 不是 CSV 文件（看来是 Excel 工作簿）：请在 Excel 中另存为“CSV "
                     "UTF-8（逗号分隔）”。\n";
        return kNothingDone;
    }
    if (file.kind() == FileKind::utf16) {
        std::cout << "  " << shown
                  << " 不是 CSV 文件（看来是 UTF-16 文本）：请另存为“CSV UTF-8（逗号分隔）”。\n";
        return kNothingDone;
    }
    CrewManager& manager = commandRegister(store);
    if (!loadRegister(manager)) return kNothingDone;
    manager.account = account;

    const bool progress = file.lineEnds() > kProgressRows && stdoutIsTerminal();
    ImportPlan plan = planImport(sheet, file, manager, !checkOnly,
                                 progress ? ImportProgress(showProgress) : nullptr);
    if (progress) clearProgress();
    if (file.failed()) {
        std::cout << "  无法读取文件 " << shown << "。\n";
        return kNothingDone;
    }
    if (!reportColumns(plan.columns)) return kNothingDone;
    if (!plan.refusals.empty()) {
        for (const std::string& refusal : plan.refusals) std::cout << refusal << '\n';
        std::cout << "  共 " << plan.refusals.size() << " 行有误，未导入任何记录。\n";
        return kNothingDone;
    }
    if (checkOnly) {
        std::cout << "  检查通过，可导入" << countText(sheet, plan.accepted) << "。\n";
        return kDone;
    }
    return addRows(sheet, plan, manager);
}
