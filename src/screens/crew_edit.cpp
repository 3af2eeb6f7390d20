#include "screens/crew_edit.h"

#include <iostream>
#include <string>

#include "console/console.h"
#include "model/crew_manager.h"
#include "model/journal.h"

bool refuseTabs(std::initializer_list<std::string_view> values) {
    for (std::string_view value : values) {
        if (value.find('\t') != std::string_view::npos) {
            std::cout << "  输入内容不能包含制表符。\n";
            return true;
        }
    }
    return false;
}

namespace {

// What a save's outcome means to the crew dialogues.
void printCrewOutcome(const ChangeResult& result, const char* done, const char* failed) {
    switch (result.outcome) {
        case Outcome::saved:
            std::cout << done;
            if (result.journalFailed) std::cout << kJournalNotice;
            break;
        case Outcome::keyTaken:
            std::cout << "  该工号已存在！\n";
            break;
        case Outcome::notFound:
            std::cout << "  未找到该船员。\n";
            break;
        default:
            std::cout << failed;
            break;
    }
}

}  // namespace

void addCrewUI(CrewManager& manager) {
    printTitle("新增船员");
    const std::string id = readLine("工号：");
    if (id.empty()) {
        std::cout << "  工号不能为空。\n";
        return;
    }
    if (findCrew(manager, id) != nullptr) {
        std::cout << "  该工号已存在！\n";
        return;
    }
    const std::string name = readLine("姓名：");
    const std::string gender = readLine("性别（男/女）：");
    const std::string birthText = readLine("出生日期（YYYY-MM-DD）：");
    const std::string rank = readLine("职务：");
    const std::string phone = readLine("联系电话：");
    if (inputEnded()) return;

    if (refuseTabs({id, name, gender, rank, phone})) return;
    if (refuseControlBytes({id, name, gender, birthText, rank, phone})) return;
    Date birthDate;
    if (!Date::parse(birthText, birthDate)) {
        std::cout << "  出生日期格式错误！\n";
        return;
    }

    const Change change{Change::addCrew, id, {id, name, gender, birthDate.toString(), rank, phone}};
    const std::string done = "  新增成功，已保存到 " + manager.crewFile + "。\n";
    printCrewOutcome(manager.apply(change), done.c_str(), "  保存失败，请检查文件是否被占用。\n");
}

void editCrewUI(CrewManager& manager) {
    printTitle("修改船员信息");
    const Crew* crew = findCrew(manager, readLine("请输入要修改的工号："));
    if (crew == nullptr) {
        std::cout << "  未找到该船员。\n";
        return;
    }
    const std::string id = crew->id;
    std::cout << "  （直接回车表示保持原值）\n";
    const auto name = readEdit("姓名", crew->name);
    const auto gender = readEdit("性别", crew->gender);
    auto birth = readEdit("出生日期", crew->birthDate.toString());
    const auto rank = readEdit("职务", crew->rank);
    const auto phone = readEdit("电话", crew->phone);
    if (inputEnded()) return;

    if (refuseTabs(
            {name.value_or(""), gender.value_or(""), rank.value_or(""), phone.value_or("")})) {
        return;
    }
    if (refuseControlBytes({name.value_or(""), gender.value_or(""), birth.value_or(""),
                            rank.value_or(""), phone.value_or("")})) {
        return;
    }
    // A date that does not parse leaves the old one, without a word.
    Date birthDate;
    if (birth && Date::parse(*birth, birthDate))
        birth = birthDate.toString();
    else
        birth.reset();

    // Only what was typed changes: Enter keeps whatever the register holds when it is saved.
    const Change change{Change::editCrew, id, {std::nullopt, name, gender, birth, rank, phone}};
    printCrewOutcome(manager.apply(change), "  修改已保存。\n", "  保存失败。\n");
}

void deleteCrewUI(CrewManager& manager) {
    printTitle("删除船员");
    const Crew* crew = findCrew(manager, readLine("请输入要删除的工号："));
    if (crew == nullptr) {
        std::cout << "  未找到该船员。\n";
        return;
    }
    const std::string id = crew->id;
    std::cout << "  该船员名下有 " << crew->certs.size() << " 本证书";
    if (!crew->certs.empty()) std::cout << "，删除后一并移除";
    std::cout << "。\n";
    if (!readYesNo("确定删除吗？(y/n)：")) {
        std::cout << "  已取消。\n";
        return;
    }

    printCrewOutcome(manager.apply(Change{Change::deleteCrew, id, {}}), "  删除成功。\n",
                     "  删除失败。\n");
}
