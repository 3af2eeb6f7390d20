#include "screens/cert_edit.h"

#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "screens/crew_edit.h"

namespace {

// Where a certificate sits: its owner and its position in the owner's list.
struct CertPlace {
    Crew* owner = nullptr;
    size_t index = 0;
};

// The first certificate with exactly this number, crew member by crew member in list order.
bool findCert(const CrewManager& manager, const std::string& certNo, CertPlace& place) {
    for (Crew* crew : manager.crews) {
        for (size_t i = 0; i < crew->certs.size(); ++i) {
            if (crew->certs[i]->certNo == certNo) {
                place.owner = crew;
                place.index = i;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void addCertUI(CrewManager& manager) {
    printTitle("新增证书");
    const std::string crewId = readLine("船员工号：");
    Crew* crew = findCrew(manager, crewId);
    if (crew == nullptr) {
        std::cout << "  未找到该船员。\n";
        return;
    }
    std::cout << "  证书类别：1-适任证书  2-健康证  3-培训合格证\n";
    const int type = readInt("请输入类别：", 0);
    if (type < 1 || type > 3) {
        std::cout << "  类别输入有误。\n";
        return;
    }
    const std::string certNo = readLine("证书编号：");
    CertPlace taken;
    if (findCert(manager, certNo, taken)) {
        std::cout << "  该证书编号已存在！\n";
        return;
    }
    const std::string name = readKeep("证书名称", kindName(type));
    const std::string issueText = readLine("发证日期（YYYY-MM-DD）：");
    const std::string expiryText = readLine("到期日期（YYYY-MM-DD）：");
    const std::string issuer = readLine("签发机关：");
    std::string extra1;
    std::string extra2;
    switch (type) {
        case 1:
            extra1 = readLine("职务：");
            extra2 = readLine("适用船型（远洋/沿海/内河）：");
            break;
        case 2:
            extra1 = readLine("体检机构：");
            extra2 = readLine("体检结论（合格/不合格）：");
            break;
        default:
            extra1 = readLine("培训项目：");
            break;
    }

    if (refuseTabs({certNo, name, issuer, extra1, extra2})) return;
    Date issueDate;
    Date expiryDate;
    if (!Date::parse(issueText, issueDate) || !Date::parse(expiryText, expiryDate)) {
        std::cout << "  日期格式错误，应为 YYYY-MM-DD。\n";
        return;
    }
    Certificate* cert = createCertificate(type, certNo, crewId, name, issuer, issueDate, expiryDate,
                                          extra1, extra2);
    std::string reason;
    if (!cert->validate(reason)) {
        delete cert;
        std::cout << "  " << reason << '\n';
        return;
    }

    crew->certs.push_back(cert);
    if (manager.save()) {
        std::cout << "  证书添加成功。\n";
    } else {
        std::cout << "  保存失败。\n";
    }
}

void editCertUI(CrewManager& manager) {
    printTitle("修改证书");
    CertPlace place;
    if (!findCert(manager, readLine("证书编号："), place)) {
        std::cout << "  未找到该证书。\n";
        return;
    }
    Certificate*& slot = place.owner->certs[place.index];
    const Certificate& old = *slot;
    std::cout << "  （直接回车表示保持原值）\n";
    const std::string name = readKeep("证书名称", old.name);
    const std::string issuer = readKeep("签发机关", old.issuer);
    const std::string issueText = readKeep("发证日期", old.issueDate.toString());
    const std::string expiryText = readKeep("到期日期", old.expiryDate.toString());
    std::string extra1 = old.extra1();
    std::string extra2 = old.extra2();
    switch (old.typeCode()) {
        case 1:
            extra1 = readKeep("职务", extra1);
            extra2 = readKeep("适用船型", extra2);
            break;
        case 2:
            extra1 = readKeep("体检机构", extra1);
            extra2 = readKeep("体检结论", extra2);
            break;
        default:
            extra1 = readKeep("培训项目", extra1);
            break;
    }

    if (refuseTabs({name, issuer, extra1, extra2})) return;
    // Dates that do not parse keep their old values, without a word.
    Date issueDate = old.issueDate;
    Date expiryDate = old.expiryDate;
    Date::parse(issueText, issueDate);
    Date::parse(expiryText, expiryDate);
    // The new values are checked on a copy, so a refusal leaves the certificate untouched.
    Certificate* edited = createCertificate(old.typeCode(), old.certNo, old.crewId, name, issuer,
                                            issueDate, expiryDate, extra1, extra2);
    std::string reason;
    if (!edited->validate(reason)) {
        delete edited;
        std::cout << "  修改未生效：" << reason << '\n';
        return;
    }

    delete slot;
    slot = edited;
    if (manager.save()) {
        std::cout << "  修改已保存。\n";
    } else {
        std::cout << "  保存失败。\n";
    }
}

void deleteCertUI(CrewManager& manager) {
    printTitle("删除证书");
    CertPlace place;
    if (!findCert(manager, readLine("证书编号："), place)) {
        std::cout << "  未找到该证书。\n";
        return;
    }
    if (!readYesNo("确定删除该证书吗？(y/n)：")) {
        std::cout << "  已取消。\n";
        return;
    }

    std::vector<Certificate*>& certs = place.owner->certs;
    delete certs[place.index];
    certs.erase(certs.begin() + static_cast<std::ptrdiff_t>(place.index));
    if (manager.save()) {
        std::cout << "  删除成功。\n";
    } else {
        std::cout << "  保存失败。\n";
    }
}
