#pragma once

#include <string_view>

// What the add dialogues refuse in typed values (tabs and control bytes: console/text.h), and the
// refusal each one shows (without its two leading spaces and its line end). The import of a
// spreadsheet checks every row by the same rules, in the same order, and names a refused row by the
// same words.

// A staff number: empty, or held by a crew member already.
inline const char* kCrewIdEmpty = "工号不能为空。";
inline const char* kCrewIdTaken = "该工号已存在！";
// A date of birth that is no date.
inline const char* kBirthDateWrong = "出生日期格式错误！";
// A staff number no crew member has (an edit, a deletion, a certificate's owner).
inline const char* kCrewNotFound = "未找到该船员。";
// A certificate kind other than 1, 2 and 3.
inline const char* kKindWrong = "类别输入有误。";
// A certificate number held by a certificate already.
inline const char* kCertNoTaken = "该证书编号已存在！";
// An issue or expiry date that is no date.
inline const char* kCertDateWrong = "日期格式错误，应为 YYYY-MM-DD。";

// The first refusal of a new staff number, or null.
const char* crewIdRefusal(std::string_view id, bool taken);

// An account name: the account file holds it as one word, so it is not empty and has no blank
// or control byte in it.
bool isAccountName(std::string_view account);
// A first administrator's password: printable ASCII without blanks, which every console can
// type and the masked prompt keeps.
bool isTypablePassword(std::string_view password);
