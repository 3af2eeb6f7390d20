#include "screens/crew_edit.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "console/console.h"
#include "model/crew_manager.h"

bool refuseTabs(std::initializer_list<std::string_view> values) {
    for (std::string_view value : values) {
        if (value.find('\t') != std::string_view::npos) {
            std::cout << "  输入内容不能包含制表符。\n";
            return true;
        }
    }
    return false;
}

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

    if (refuseTabs({id, name, gender, rank, phone})) return;
    Date birthDate;
    if (!Date::parse(birthText, birthDate)) {
        std::cout << "  出生日期格式错误！\n";
        return;
    }

    manager.crews.push_back(new Crew(id, name, gender, birthDate, rank, phone));
    if (manager.save()) {
        std::cout << "  新增成功，已保存到 " << manager.crewFile << "。\n";
    } else {
        std::cout << "  保存失败，请检查文件是否被占用。\n";
    }
}

void editCrewUI(CrewManager& manager) {
    printTitle("修改船员信息");
    Crew* crew = findCrew(manager, readLine("请输入要修改的工号："));
    if (crew == nullptr) {
        std::cout << "  未找到该船员。\n";
        return;
    }
    std::cout << "  （直接回车表示保持原值）\n";
    const std::string name = readKeep("姓名", crew->name);
    const std::string gender = readKeep("性别", crew->gender);
    const std::string birthText = readKeep("出生日期", crew->birthDate.toString());
    const std::string rank = readKeep("职务", crew->rank);
    const std::string phone = readKeep("电话", crew->phone);

    if (refuseTabs({name, gender, rank, phone})) return;
    crew->name = name;
    crew->gender = gender;
    // A date that does not parse leaves the old one, without a word.
    Date::parse(birthText, crew->birthDate);
    crew->rank = rank;
    crew->phone = phone;

    if (manager.save()) {
        std::cout << "  修改已保存。\n";
    } else {
        std::cout << "  保存失败。\n";
    }
}

void deleteCrewUI(CrewManager& manager) {
    printTitle("删除船员");
    Crew* crew = findCrew(manager, readLine("请输入要删除的工号："));
    if (crew == nullptr) {
        std::cout << "  未找到该船员。\n";
        return;
    }
    std::cout << "  该船员名下有 " << crew->certs.size() << " 本证书";
    if (!crew->certs.empty()) std::cout << "，删除后一并移除";
    std::cout << "。\n";
    if (!readYesNo("确定删除吗？(y/n)：")) {
        std::cout << "  已取消。\n";
        return;
    }

    manager.crews.erase(std::find(manager.crews.begin(), manager.crews.end(), crew));
    delete crew;
    if (manager.save()) {
        std::cout << "  删除成功。\n";
    } else {
        std::cout << "  删除失败。\n";
    }
}
