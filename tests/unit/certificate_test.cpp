/*
 * Checks the certificates that createCertificate makes for the type codes 1 to 3, without a
 * register or files. The table-driven tests build certificates through make and compare the
 * validation message, the data line or the status word with the expected text. fromToday ties
 * expiry dates to the day of the run, since the remaining days and the status depend on it, while
 * at reads fixed dates. Making a certificate doesn't validate it, so one can hold dates or texts
 * that validate refuses.
 */
#include "model/certificate.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "model/records.h"

namespace {

Date at(const char* text) {
    Date d;
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value; a date
    // that fails to parse is reported with its text and the test goes on.
    EXPECT_TRUE(Date::parse(text, d)) << text;
    return d;
}

Date fromToday(int offset) { return Date::fromDays(Date::today().toDays() + offset); }

// Takes ownership of the factory's pointer, so the certificate is freed with the result. Owner
// C001 and issuer 局 are fixed and reappear in the expected data lines.
std::unique_ptr<Certificate> make(int type, const std::string& no, const std::string& name,
                                  Date issue, Date expiry, const std::string& e1,
                                  const std::string& e2) {
    return std::unique_ptr<Certificate>(
        createCertificate(type, no, "C001", name, "局", issue, expiry, e1, e2));
}

}  // namespace

TEST(Certificate, ValidationMessagesInOrder) {
    Date bad;
    bad.month = 13;
    // clang-format off
    const struct {
        // Rows with several faults show which check comes first: with everything wrong the number
        // is reported, then the name, then the dates. The health limit counts days: 2024-01-01 to
        // 2026-01-01 is 731 because of 29 February 2024 and is refused, while 2024-03-01 to
        // 2026-03-01 is 730 and passes. The conclusion must match exactly, so a leading blank gets
        // it refused.
        int type;
        std::string no, name;
        Date issue, expiry;
        std::string e1, e2;
        const char* message;  // null: valid
    } cases[] = {
        {1, "", "", bad, bad, "", "", "证书编号不能为空"},
        {1, "N", "", bad, bad, "", "", "证书名称不能为空"},
        {1, "N", "x", bad, bad, "", "", "日期不合法（格式应为 YYYY-MM-DD）"},
        {1, "N", "x", at("2024-01-01"), bad, "", "", "日期不合法（格式应为 YYYY-MM-DD）"},
        {1, "N", "x", at("2024-01-01"), at("2024-01-01"), "d", "s", "到期日期必须晚于发证日期"},
        {1, "N", "x", at("2024-01-02"), at("2024-01-01"), "d", "s", "到期日期必须晚于发证日期"},
        {1, "N", "x", at("2024-01-01"), at("2024-01-02"), "d", "s", nullptr},
        {1, "N", "x", at("2024-01-01"), at("2024-01-02"), "", "s", "职务不能为空"},
        {1, "N", "x", at("2024-01-01"), at("2024-01-02"), "d", "", "适用船型不能为空"},
        {1, " ", " ", at("2024-01-01"), at("2024-01-02"), " ", " ", nullptr},  // blanks are not empty
        {2, "N", "x", at("2024-01-01"), at("2025-12-31"), "院", "合格", nullptr},  // 730 days
        {2, "N", "x", at("2024-01-01"), at("2026-01-01"), "院", "合格", "健康证有效期不能超过 2 年"},
        {2, "N", "x", at("2024-03-01"), at("2026-03-01"), "院", "合格", nullptr},
        {2, "N", "x", at("2024-01-01"), at("2025-01-01"), "院", "不合格", "健康证体检结论必须为“合格”"},
        {2, "N", "x", at("2024-01-01"), at("2025-01-01"), "院", " 合格", "健康证体检结论必须为“合格”"},
        {2, "N", "x", at("2024-01-01"), at("2025-01-01"), "", "不合格", "体检机构不能为空"},
        {3, "N", "x", at("2024-01-01"), at("2029-01-01"), "消防", "", nullptr},
        {3, "N", "x", at("2024-01-01"), at("2029-01-01"), "", "", "培训项目不能为空"},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto cert = make(c.type, c.no, c.name, c.issue, c.expiry, c.e1, c.e2);
        ASSERT_TRUE(cert);
        std::string err = "earlier text";
        const bool ok = cert->validate(err);
        if (c.message == nullptr) {
            EXPECT_TRUE(ok) << c.no << c.e1 << err;
            EXPECT_EQ(err, "earlier text");  // success leaves the text alone
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(err, c.message);  // failure replaces the whole text
        }
    }
}

TEST(Certificate, FactoryAndKinds) {
    // A code outside 1 to 3 gives null and so nothing to free, which lets the factory be called
    // here without an owner for its result.
    EXPECT_EQ(createCertificate(0, "N", "C", "n", "i", Date(), Date(), "a", "b"), nullptr);
    EXPECT_EQ(createCertificate(4, "N", "C", "n", "i", Date(), Date(), "a", "b"), nullptr);
    EXPECT_EQ(createCertificate(-1, "N", "C", "n", "i", Date(), Date(), "a", "b"), nullptr);
    const struct {
        int type;
        const char* name;
        const char* extra1;
        const char* extra2;
    } kinds[] = {{1, "适任证书", "a", "b"}, {2, "健康证", "a", "b"}, {3, "培训合格证", "a", ""}};
    for (const auto& k : kinds) {
        auto cert = make(k.type, "N", "n", Date(), Date(), "a", "b");
        ASSERT_TRUE(cert);
        EXPECT_EQ(cert->typeCode(), k.type);
        EXPECT_EQ(cert->typeName(), k.name);
        EXPECT_EQ(cert->extra1(), k.extra1);
        EXPECT_EQ(cert->extra2(), k.extra2);  // a training certificate drops the second text
    }
}

TEST(Certificate, ItsDataLineHoldsItsFieldsInOrderWhateverItsDates) {
    // Dates a record can hold in memory, whether or not a date typed in may be.
    const Date first{1, 1, 1};
    const Date last{9999, 12, 31};
    // The year takes at least four places and is not cut: 12345 is written whole, and -7 becomes
    // -007, its sign using one of the four.
    const Date wide{12345, 3, 5};
    const Date before{-7, 3, 5};
    // clang-format off
    const struct {
        int type;
        Date issue;
        Date expiry;
        const char* line;
    } cases[] = {
        {1, at("2024-03-05"), at("2029-12-31"), "N\tC001\t1\t证书名\t2024-03-05\t2029-12-31\t局\ta\tb"},
        {2, first, last, "N\tC001\t2\t证书名\t0001-01-01\t9999-12-31\t局\ta\tb"},
        {3, at("2024-03-05"), wide, "N\tC001\t3\t证书名\t2024-03-05\t12345-03-05\t局\ta\t"},
        {3, before, at("2024-03-05"), "N\tC001\t3\t证书名\t-007-03-05\t2024-03-05\t局\ta\t"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto cert = make(c.type, "N", "证书名", c.issue, c.expiry, "a", "b");
        EXPECT_EQ(certLineOf(*cert), c.line);
        // Appended to what a text holds already, which stays.
        std::string text = "before|";
        appendCertLine(text, *cert);
        EXPECT_EQ(text, std::string("before|") + c.line);
    }
}

TEST(Certificate, RemainingDaysDecideTheStatusWord) {
    // clang-format off
    const struct {
        int days;
        const char* word;
    } cases[] = {{-10000, "已过期"}, {-1, "已过期"},      {0, "紧急(30天内)"}, {30, "紧急(30天内)"},
                 {31, "提醒(90天内)"}, {90, "提醒(90天内)"}, {91, "正常"},       {5000, "正常"}};
    // clang-format on
    for (const auto& c : cases) {
        // In the row of -10000 days the expiry lies before the issue date 3000 days back; that
        // doesn't matter, as the expected days and word follow from the expiry alone.
        auto cert = make(3, "N", "n", fromToday(-3000), fromToday(c.days), "a", "");
        EXPECT_EQ(cert->remainDays(), c.days);
        EXPECT_EQ(cert->statusText(), c.word) << c.days;
        EXPECT_EQ(statusWord(c.days), std::string(c.word));
    }
    // An unreadable expiry date loads as 1900-01-01 and counts as long expired.
    auto old = make(1, "N", "n", Date(), Date(), "a", "b");
    // 1900-01-01 lies more than 40000 days back on any day from 2010 on.
    EXPECT_LT(old->remainDays(), -40000);
    EXPECT_EQ(old->statusText(), "已过期");
}

TEST(Certificate, PrintedForms) {
    auto health = make(2, "H001", "健康证", at("2024-05-01"), fromToday(12), "某医院", "合格");
    std::ostringstream line;
    line << *health;
    EXPECT_EQ(line.str(), "H001  健康证  " + fromToday(12).toString() + "  剩余12天  紧急(30天内)");
    // The certificate's own name is "t", yet the expected line has the kind's name, 培训合格证, in its
    // place.
    auto expired = make(3, "T1", "t", at("2020-01-01"), fromToday(-3), "消防", "");
    std::ostringstream minus;
    minus << *expired;
    EXPECT_EQ(minus.str(), "T1  培训合格证  " + fromToday(-3).toString() + "  剩余-3天  已过期");

    testing::internal::CaptureStdout();
    make(1, "N", "n", Date(), Date(), "船长", "远洋")->printExtra();
    make(2, "N", "n", Date(), Date(), "某医院", "合格")->printExtra();
    make(3, "N", "n", Date(), Date(), "基本安全", "x")->printExtra();
    // printExtra adds no line end, so the three texts run together in the expected string. The
    // flush hands over what std::cout still buffers before the capture is read.
    std::cout.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "职务:船长  适用船型:远洋体检机构:某医院  结论:合格培训项目:基本安全");
}
