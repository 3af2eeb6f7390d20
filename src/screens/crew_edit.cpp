/*
 * Runs the dialogues that add, edit and delete one crew member. Each reads and checks the answers,
 * then hands CrewManager::apply a Change made of a staff number and text fields, and lets
 * printOutcome report what came of it. The register is only read here; apply makes the change and
 * may still refuse it if another run got there first. The three end early, with nothing changed,
 * on a refusal, an unknown number, a declined question or input that has ended.
 */
#include "screens/crew_edit.h"

#include <iostream>
#include <string>

#include "console/console.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "model/journal.h"
#include "model/records.h"
#include "screens/dialogue_lines.h"

namespace {

// Complete lines for printOutcome, which adds neither indent nor line end; printRefusal takes the
// bare constants because it adds both.
const std::string kNumberTaken = std::string("  ") + kCrewIdTaken + "\n";
const std::string kNotFound = std::string("  ") + kCrewNotFound + "\n";

}  // namespace

void addCrewUI(CrewManager& manager) {
    printTitle("新增船员");
    const std::string id = readLine("工号：");
    // The rule on staff numbers and the look-up are judged in one call: a null result means the
    // number may be used, otherwise it is the text to show.
    if (const char* refusal = crewIdRefusal(id, findCrew(manager, id) != nullptr)) {
        printRefusal(refusal);
        return;
    }
    const std::string name = readLine("姓名：");
    const std::string gender = readLine("性别（男/女）：");
    const std::string birthText = readLine("出生日期（YYYY-MM-DD）：");
    const std::string rank = readLine("职务：");
    const std::string phone = readLine("联系电话：");
    // Checked after the last question, so a form cut short is dropped whole and not saved with
    // empty fields.
    if (inputEnded()) return;

    if (refuseTabs({id, name, gender, rank, phone})) return;
    // The date joins this check but not the one for tabs: it is shown to be a date by the parse
    // below and saved from its parsed form.
    if (refuseControlBytes({id, name, gender, birthText, rank, phone})) return;
    Date birthDate;
    if (!Date::parse(birthText, birthDate)) {
        printRefusal(kBirthDateWrong);
        return;
    }

    // The staff number appears twice, as the key of the change and as its first field; the rest
    // follow by position, so the order must match what apply expects.
    const Change change{Change::addCrew, id, {id, name, gender, birthDate.toString(), rank, phone}};
    // The database store writes no crew.txt: the outcome names where the record went.
    const bool database = manager.inDatabase();
    const std::string done = database ? "  新增成功，已保存到数据库。\n"
                                      : "  新增成功，已保存到 " + manager.crewFile + "。\n";
    const char* failed =
        database ? "  保存失败，数据库暂时无法写入。\n" : "  保存失败，请检查文件是否被占用。\n";
    // The number was free when first typed, but another run can have used it since; the text for a
    // taken number covers that case.
    printOutcome(manager.apply(change), done.c_str(), failed, kNumberTaken.c_str(),
                 kNotFound.c_str());
}

void editCrewUI(CrewManager& manager) {
    printTitle("修改船员信息");
    const Crew* crew = findCrew(manager, readLine("请输入要修改的工号："));
    if (crew == nullptr) {
        printRefusal(kCrewNotFound);
        return;
    }
    // A copy of the key, so that the change does not depend on the record the pointer leads to.
    const std::string id = crew->id;
    std::cout << "  （直接回车表示保持原值）\n";
    const auto name = readEdit("姓名", crew->name);
    const auto gender = readEdit("性别", crew->gender);
    // Not const like its neighbours, because a typed date is later replaced by its standard text.
    auto birth = readEdit("出生日期", crew->birthDate.toString());
    const auto rank = readEdit("职务", crew->rank);
    const auto phone = readEdit("电话", crew->phone);
    if (inputEnded()) return;

    // An untouched field has no value and counts as empty text here, which holds no tab.
    if (refuseTabs(
            {name.value_or(""), gender.value_or(""), rank.value_or(""), phone.value_or("")})) {
        return;
    }
    if (refuseControlBytes({name.value_or(""), gender.value_or(""), birth.value_or(""),
                            rank.value_or(""), phone.value_or("")})) {
        return;
    }
    // A typed date that does not parse is refused, never dropped behind a report of success.
    if (birth) {
        // Reached only when a date was typed, so an untouched birth date is neither parsed nor
        // sent.
        Date birthDate;
        if (!Date::parse(*birth, birthDate)) {
            std::cout << "  出生日期格式错误！\n";
            return;
        }
        birth = birthDate.toString();
    }

    // Only what was typed changes: Enter keeps whatever the register holds when it is saved.
    const Change change{Change::editCrew, id,
                        typedFields(CrewField::count, {{CrewField::name, name},
                                                       {CrewField::gender, gender},
                                                       {CrewField::birthDate, birth},
                                                       {CrewField::rank, rank},
                                                       {CrewField::phone, phone}})};
    printOutcome(manager.apply(change), "  修改已保存。\n", "  保存失败。\n", kNumberTaken.c_str(),
                 kNotFound.c_str());
}

void deleteCrewUI(CrewManager& manager) {
    printTitle("删除船员");
    const Crew* crew = findCrew(manager, readLine("请输入要删除的工号："));
    if (crew == nullptr) {
        printRefusal(kCrewNotFound);
        return;
    }
    const std::string id = crew->id;
    // The number of certificates is told before the question, because they go with the crew
    // member. The figure is the one in memory now; another run may add one before the answer.
    std::cout << "  该船员名下有 " << crew->certs.size() << " 本证书";
    if (!crew->certs.empty()) std::cout << "，删除后一并移除";
    std::cout << "。\n";
    // Only a yes goes on; until then nothing has been changed, so a no needs no undoing.
    if (!readYesNo("确定删除吗？(y/n)：")) {
        std::cout << "  已取消。\n";
        return;
    }

    // If another run has already deleted the record, apply answers notFound and the user reads
    // that, not a success.
    printOutcome(manager.apply(Change{Change::deleteCrew, id, {}}), "  删除成功。\n",
                 "  删除失败。\n", kNumberTaken.c_str(), kNotFound.c_str());
}
