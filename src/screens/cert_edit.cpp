/*
 * Runs the dialogues that add, edit and delete one certificate. Each finds its record or checks
 * its number first, reads the answers, and packs them as text into a Change for
 * CrewManager::apply; nothing here alters the register directly. The checks made here spare the
 * user needless typing, but the result of apply decides, because another run may have changed the
 * register meanwhile. printOutcome turns that result into the closing line.
 */
#include "screens/cert_edit.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "model/records.h"
#include "screens/dialogue_lines.h"

namespace {

// printOutcome writes its texts as they are, so the indent and line end are built in here;
// printRefusal adds both itself, which is why it gets the bare constant.
const std::string kNumberTaken = std::string("  ") + kCertNoTaken + "\n";
const char* const kNotFound = "  未找到该证书。\n";

}  // namespace

void addCertUI(CrewManager& manager) {
    printTitle("新增证书");
    const std::string crewId = readLine("船员工号：");
    // Asked before the other fields, so an unknown staff number costs the user one answer, not
    // nine. Should the owner vanish later, apply still reports it as ownerNotFound.
    if (findCrew(manager, crewId) == nullptr) {
        printRefusal(kCrewNotFound);
        return;
    }
    std::cout << "  证书类别：1-适任证书  2-健康证  3-培训合格证\n";
    const int type = readInt("请输入类别：", 0);
    if (type < 1 || type > 3) {
        printRefusal(kKindWrong);
        return;
    }
    const std::string certNo = readLine("证书编号：");
    // Filled by findCert but not used here: only whether the number exists matters.
    CertPlace taken;
    // An early look only; a number taken by another run after this point comes back from apply as
    // keyTaken.
    if (findCert(manager, certNo, taken)) {
        printRefusal(kCertNoTaken);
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
        // Only kind 3 gets here, since the range was checked above. It has one extra field, so
        // extra2 stays empty and is still sent, which keeps the list of fields the same length for
        // all kinds.
        default:
            extra1 = readLine("培训项目：");
            break;
    }
    // Input that ended part way leaves answers missing, so the dialogue stops before anything is
    // checked or saved.
    if (inputEnded()) return;

    // The dates are left out of the tab check because they are parsed and written anew below; the
    // typed text itself never reaches the Change.
    if (refuseTabs({certNo, name, issuer, extra1, extra2})) return;
    if (refuseControlBytes({certNo, name, issueText, expiryText, issuer, extra1, extra2})) return;
    Date issueDate;
    Date expiryDate;
    if (!Date::parse(issueText, issueDate) || !Date::parse(expiryText, expiryDate)) {
        printRefusal(kCertDateWrong);
        return;
    }
    // Built only so that validate can judge the fields together. The unique_ptr frees it on every
    // return; what gets saved is the text in the Change, not this object.
    std::unique_ptr<Certificate> cert(createCertificate(type, certNo, crewId, name, issuer,
                                                        issueDate, expiryDate, extra1, extra2));
    std::string reason;
    if (!cert->validate(reason)) {
        printRefusal(reason.c_str());
        return;
    }

    // The fields go by position: number, owner, kind, name, the two dates, issuer and the two
    // extras. A new or moved field must match what apply expects. The dates are written back from
    // their parsed form.
    const Change change{Change::addCert,
                        certNo,
                        {certNo, crewId, std::to_string(type), name, issueDate.toString(),
                         expiryDate.toString(), issuer, extra1, extra2}};
    printOutcome(manager.apply(change), "  证书添加成功。\n", "  保存失败。\n",
                 kNumberTaken.c_str(), kNotFound);
}

void editCertUI(CrewManager& manager) {
    printTitle("修改证书");
    CertPlace place;
    if (!findCert(manager, readLine("证书编号："), place)) {
        std::cout << kNotFound;
        return;
    }
    // A reference into the register, used to show the present values; it is not touched again once
    // apply runs.
    const Certificate& old = *place.owner->certs[place.index];
    // The number is copied because it is the key of the change and should not depend on the record
    // that the change is about.
    const std::string certNo = old.certNo;
    std::cout << "  （直接回车表示保持原值）\n";
    // Each readEdit result is an optional: without a value the field stays as it is, with one it
    // is replaced. The checks below use value_or to treat an untouched field as empty text.
    const auto name = readEdit("证书名称", old.name);
    const auto issuer = readEdit("签发机关", old.issuer);
    auto issue = readEdit("发证日期", old.issueDate.toString());
    auto expiry = readEdit("到期日期", old.expiryDate.toString());
    std::optional<std::string> extra1;
    std::optional<std::string> extra2;
    switch (old.typeCode()) {
        case 1:
            extra1 = readEdit("职务", old.extra1());
            extra2 = readEdit("适用船型", old.extra2());
            break;
        case 2:
            extra1 = readEdit("体检机构", old.extra1());
            extra2 = readEdit("体检结论", old.extra2());
            break;
        // For this kind extra2 is never asked for and keeps no value, so the change leaves that
        // field alone.
        default:
            extra1 = readEdit("培训项目", old.extra1());
            break;
    }
    // Missing answers would look like fields to be kept, so a dialogue cut short must not go on to
    // save the part that was typed.
    if (inputEnded()) return;

    if (refuseTabs(
            {name.value_or(""), issuer.value_or(""), extra1.value_or(""), extra2.value_or("")})) {
        return;
    }
    if (refuseControlBytes({name.value_or(""), issuer.value_or(""), issue.value_or(""),
                            expiry.value_or(""), extra1.value_or(""), extra2.value_or("")})) {
        return;
    }
    // A typed date that does not parse is refused, never dropped behind a report of success.
    for (std::optional<std::string>* date : {&issue, &expiry}) {
        // An untouched date is skipped; a typed one is parsed and then replaced through the
        // pointer by its standard text, so both dates share one path.
        if (!*date) continue;
        Date parsed;
        if (!Date::parse(**date, parsed)) {
            std::cout << "  日期格式错误，应为 YYYY-MM-DD。\n";
            return;
        }
        *date = parsed.toString();
    }

    // Only what was typed changes: Enter keeps whatever the register holds when it is saved.
    // The whole certificate is checked again there, before anything changes.
    const Change change{Change::editCert, certNo,
                        typedFields(CertField::count, {{CertField::name, name},
                                                       {CertField::issued, issue},
                                                       {CertField::expires, expiry},
                                                       {CertField::issuer, issuer},
                                                       {CertField::extra1, extra1},
                                                       {CertField::extra2, extra2}})};
    printOutcome(manager.apply(change), "  修改已保存。\n", "  保存失败。\n", kNumberTaken.c_str(),
                 kNotFound);
}

void deleteCertUI(CrewManager& manager) {
    printTitle("删除证书");
    CertPlace place;
    if (!findCert(manager, readLine("证书编号："), place)) {
        std::cout << kNotFound;
        return;
    }
    // Taken from the record found, not from the typed text, so the change carries the number as
    // the register holds it.
    const std::string certNo = place.owner->certs[place.index]->certNo;
    if (!readYesNo("确定删除该证书吗？(y/n)：")) {
        std::cout << "  已取消。\n";
        return;
    }

    // A deletion needs no fields, only the key. printOutcome takes all four texts whatever the
    // change, so the text for a taken number is passed here too.
    printOutcome(manager.apply(Change{Change::deleteCert, certNo, {}}), "  删除成功。\n",
                 "  保存失败。\n", kNumberTaken.c_str(), kNotFound);
}
