/*
 * Builds a small sample register as a list of additions, ready to be applied like any other
 * changes. The two tables hold the records, and demoRegister turns each row into a change whose
 * fields follow the order of the record's line. Certificate dates are kept as offsets and worked
 * out from the day count passed in, so the sample shows the same mix of expired and due
 * certificates whenever it is made.
 */
#include "model/demo_register.h"

#include <string>

#include "model/date.h"

namespace {

struct DemoCrew {
    const char* id;
    const char* name;
    const char* gender;
    const char* birthDate;
    const char* rank;
    const char* phone;
};

// A certificate's dates are days from today; the extras are duty and ship type (competency),
// clinic and conclusion (health), or course and nothing (training).
struct DemoCert {
    const char* number;
    const char* owner;
    const char* kind;
    const char* name;
    int issued;
    int expires;
    const char* issuer;
    const char* extra1;
    const char* extra2;
};

const DemoCrew kCrews[] = {
    {"D001", "林海生", "男", "1980-03-14", "船长", "13800000001"},
    {"D002", "周明远", "男", "1986-07-22", "大副", "13800000002"},
    {"D003", "陈晓燕", "女", "1992-11-05", "二副", "13800000003"},
    {"D004", "王建国", "男", "1978-01-30", "轮机长", "13800000004"},
};

// Against the same day, countExpiry finds two of these expired (-20 and -3) and four due within 90
// days (0, 12, 60 and 85); the two at 400 are neither.
const DemoCert kCerts[] = {
    {"DC-001", "D001", "1", "船长适任证书", -1800, 400, "示例海事局", "船长", "远洋"},
    {"DH-001", "D001", "2", "健康证", -700, 12, "示例海事局", "示例海员医院", "合格"},
    {"DT-001", "D001", "3", "基本安全培训", -1500, -20, "示例培训中心", "基本安全", ""},
    {"DC-002", "D002", "1", "大副适任证书", -1000, 60, "示例海事局", "大副", "沿海"},
    {"DH-002", "D002", "2", "健康证", -300, 400, "示例海事局", "示例海员医院", "合格"},
    {"DT-003", "D003", "3", "高级消防培训", -1700, 0, "示例培训中心", "高级消防", ""},
    {"DC-004", "D004", "1", "轮机长适任证书", -1200, -3, "示例海事局", "轮机长", "远洋"},
    {"DH-004", "D004", "2", "健康证", -600, 85, "示例海事局", "示例海员医院", "合格"},
};

}  // namespace

std::vector<Change> demoRegister(int todayDays) {
    const auto day = [todayDays](int offset) {
        return Date::fromDays(todayDays + offset).toString();
    };
    std::vector<Change> changes;
    for (const DemoCrew& crew : kCrews) {
        changes.push_back(
            {Change::addCrew,
             crew.id,
             {crew.id, crew.name, crew.gender, crew.birthDate, crew.rank, crew.phone}});
    }
    // These follow the crew members because addCert is refused when its owner is not yet in the
    // register.
    for (const DemoCert& cert : kCerts) {
        changes.push_back({Change::addCert,
                           cert.number,
                           {cert.number, cert.owner, cert.kind, cert.name, day(cert.issued),
                            day(cert.expires), cert.issuer, cert.extra1, cert.extra2}});
    }
    return changes;
}
