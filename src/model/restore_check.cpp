/*
 * Judges whether a record's line from the history can return to the register, answering with a
 * message or an empty string. recordedFields cuts the line into fields, and recordedRecordProblem
 * tests them in turn and stops at the first failure. The count is tested first because the later
 * tests index the fields by position.
 */
#include "model/restore_check.h"

#include "model/date.h"
#include "model/fields.h"
#include "model/records.h"
#include "text/text.h"

namespace {

bool holdsControlByte(std::string_view text) {
    for (char c : text) {
        if (isControlByte(c)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> recordedFields(std::string_view record) {
    std::vector<std::string_view> split;
    splitFields(record, split);
    // Copies each piece, since a string_view owns no bytes and the result may outlive the record.
    return std::vector<std::string>(split.begin(), split.end());
}

std::string recordedRecordProblem(Change::Kind kind, std::string_view key,
                                  const std::vector<std::string>& fields) {
    // Any kind other than addCrew is judged as a certificate.
    const bool crew = kind == Change::addCrew;
    const size_t count = crew ? size_t{CrewField::count} : size_t{CertField::count};
    if (fields.size() != count) {
        return "记录有 " + std::to_string(fields.size()) + " 项，应为 " + std::to_string(count) +
               " 项。";
    }
    // Comes before the messages below, which quote field contents.
    for (const std::string& field : fields) {
        if (holdsControlByte(field)) return "记录中有控制字符。";
    }
    const std::string what = crew ? "工号" : "证书编号";
    if (fields.front().empty()) return "记录中的" + what + "为空。";
    if (fields.front() != key) {
        return "记录中的" + what + " " + screenText(fields.front()) + " 不是 " + screenText(key) +
               "。";
    }
    const std::vector<size_t> dates =
        crew ? std::vector<size_t>{CrewField::birthDate}
             : std::vector<size_t>{CertField::issued, CertField::expires};
    for (size_t at : dates) {
        Date date;
        if (!Date::parse(fields[at], date)) return "日期 " + screenText(fields[at]) + " 无效。";
    }
    if (crew) return {};
    const std::string& type = fields[CertField::kind];
    if (type != "1" && type != "2" && type != "3") {
        return "证书类别 " + screenText(type) + " 不是 1、2 或 3。";
    }
    // The count test passes a ninth field whatever it holds, so text there is refused for type 3
    // here.
    if (type == "3" && !fields[CertField::extra2].empty()) return "培训合格证的第 9 项应为空。";
    return {};
}
