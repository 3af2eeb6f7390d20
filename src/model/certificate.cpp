/*
 * Builds, checks and prints the three kinds of certificate. createCertificate picks the class by
 * type code and fills it without checking; validate is a separate call, in which each kind runs
 * the base checks first and then its own. Remaining days are counted from today to the expiry
 * date, and statusWord turns them into the word shown. appendExtras and printExtra give the kind's
 * own fields for the data line and for the screen.
 */
#include "model/certificate.h"

#include <iostream>
#include <utility>

#include "text/text.h"

// Each test relies on the ones before it: 0 days is not yet expired and counts as urgent, 30 is
// still urgent, 31 to 90 gives the reminder, and 91 is normal.
const char* statusWord(int days) {
    if (days < 0) return "已过期";
    if (days <= 30) return "紧急(30天内)";
    if (days <= 90) return "提醒(90天内)";
    return "正常";
}

const char* kindName(int typeCode) {
    switch (typeCode) {
        case 1:
            return "适任证书";
        case 2:
            return "健康证";
        case 3:
            return "培训合格证";
        default:
            // Empty rather than null, so that a std::string can be built from the result for any
            // code.
            return "";
    }
}

// Inside the parentheses of each initializer the name means the parameter, which hides the member
// of the same name.
Certificate::Certificate(std::string certNo, std::string crewId, std::string name,
                         std::string issuer, const Date& issueDate, const Date& expiryDate)
    : certNo(std::move(certNo)),
      crewId(std::move(crewId)),
      name(std::move(name)),
      issuer(std::move(issuer)),
      issueDate(issueDate),
      expiryDate(expiryDate) {}

// Stops at the first broken rule and writes err only then, so after a success err still holds
// whatever it held before. An empty crewId is not refused here.
bool Certificate::validate(std::string& err) const {
    if (certNo.empty()) {
        err = "证书编号不能为空";
        return false;
    }
    if (name.empty()) {
        err = "证书名称不能为空";
        return false;
    }
    if (!issueDate.isValid() || !expiryDate.isValid()) {
        err = "日期不合法（格式应为 YYYY-MM-DD）";
        return false;
    }
    // Reached only once both dates are known to be valid. Equal days are refused too, so a
    // certificate runs for at least one day.
    if (expiryDate.toDays() <= issueDate.toDays()) {
        err = "到期日期必须晚于发证日期";
        return false;
    }
    return true;
}

int Certificate::remainDays() const { return remainDays(Date::today().toDays()); }

std::string Certificate::statusText() const { return statusWord(remainDays()); }

CompetencyCert::CompetencyCert(std::string certNo, std::string crewId, std::string name,
                               std::string issuer, const Date& issueDate, const Date& expiryDate,
                               std::string duty, std::string shipType)
    : Certificate(std::move(certNo), std::move(crewId), std::move(name), std::move(issuer),
                  issueDate, expiryDate),
      duty(std::move(duty)),
      shipType(std::move(shipType)) {}

void CompetencyCert::appendExtras(std::string& out) const {
    out += duty;
    out += '\t';
    out += shipType;
}

void CompetencyCert::printExtra() const {
    std::cout << "职务:" << screenText(duty) << "  适用船型:" << screenText(shipType);
}

bool CompetencyCert::validate(std::string& err) const {
    if (!Certificate::validate(err)) return false;
    if (duty.empty()) {
        err = "职务不能为空";
        return false;
    }
    if (shipType.empty()) {
        err = "适用船型不能为空";
        return false;
    }
    return true;
}

HealthCert::HealthCert(std::string certNo, std::string crewId, std::string name, std::string issuer,
                       const Date& issueDate, const Date& expiryDate, std::string institution,
                       std::string conclusion)
    : Certificate(std::move(certNo), std::move(crewId), std::move(name), std::move(issuer),
                  issueDate, expiryDate),
      institution(std::move(institution)),
      conclusion(std::move(conclusion)) {}

void HealthCert::appendExtras(std::string& out) const {
    out += institution;
    out += '\t';
    out += conclusion;
}

void HealthCert::printExtra() const {
    std::cout << "体检机构:" << screenText(institution) << "  结论:" << screenText(conclusion);
}

bool HealthCert::validate(std::string& err) const {
    if (!Certificate::validate(err)) return false;
    if (institution.empty()) {
        err = "体检机构不能为空";
        return false;
    }
    // The whole text must match exactly; even a blank around the word is refused.
    if (conclusion != "合格") {
        err = "健康证体检结论必须为“合格”";
        return false;
    }
    // 730 days, not two calendar years: a span over a 29 February is refused.
    if (expiryDate.toDays() - issueDate.toDays() > 730) {
        // Exactly 730 passes: 2022-01-01 to 2024-01-01 is 730 days, while 2023-01-01 to 2025-01-01
        // is 731 and is refused.
        err = "健康证有效期不能超过 2 年";
        return false;
    }
    return true;
}

TrainingCert::TrainingCert(std::string certNo, std::string crewId, std::string name,
                           std::string issuer, const Date& issueDate, const Date& expiryDate,
                           std::string course)
    : Certificate(std::move(certNo), std::move(crewId), std::move(name), std::move(issuer),
                  issueDate, expiryDate),
      course(std::move(course)) {}

void TrainingCert::appendExtras(std::string& out) const {
    out += course;
    // The tab is written although no second field follows, so the line has as many fields as those
    // of the other kinds.
    out += '\t';
}

void TrainingCert::printExtra() const { std::cout << "培训项目:" << screenText(course); }

bool TrainingCert::validate(std::string& err) const {
    if (!Certificate::validate(err)) return false;
    if (course.empty()) {
        err = "培训项目不能为空";
        return false;
    }
    return true;
}

Certificate* createCertificate(int type, std::string certNo, std::string crewId, std::string name,
                               std::string issuer, const Date& issueDate, const Date& expiryDate,
                               std::string extra1, std::string extra2) {
    switch (type) {
        case 1:
            return new CompetencyCert(std::move(certNo), std::move(crewId), std::move(name),
                                      std::move(issuer), issueDate, expiryDate, std::move(extra1),
                                      std::move(extra2));
        case 2:
            return new HealthCert(std::move(certNo), std::move(crewId), std::move(name),
                                  std::move(issuer), issueDate, expiryDate, std::move(extra1),
                                  std::move(extra2));
        // This kind has a single field of its own, so extra2 is dropped whatever it holds.
        case 3:
            return new TrainingCert(std::move(certNo), std::move(crewId), std::move(name),
                                    std::move(issuer), issueDate, expiryDate, std::move(extra1));
        default:
            return nullptr;
    }
}

std::ostream& operator<<(std::ostream& out, const Certificate& cert) {
    // Read once, so that the number and the status word agree even when midnight passes during the
    // printing.
    const int days = cert.remainDays();
    return out << cert.certNo << "  " << cert.typeName() << "  " << cert.expiryDate.toString()
               << "  剩余" << days << "天  " << statusWord(days);
}
