/*
 * Checks what a new register starts from: the texts accepted as account name and password, and the
 * demo register. The demo data goes through applyChange into an empty register and is then counted
 * against the same day it was built for.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/crew_register.h"
#include "model/date.h"
#include "model/demo_register.h"
#include "model/entry_rules.h"

TEST(FirstRegisterRules, AccountNamesAndPasswords) {
    // A std::string can carry the NUL case: the explicit length 3 keeps all of "a\0b", where a
    // plain literal would end at "a" and be accepted.
    const struct {
        std::string text;
        bool account, password;
    } cases[] = {
        {"admin", true, true},
        {"a-b_c.9", true, true},
        {"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", true, true},
        {"", false, false},
        {"a b", false, false},
        {" a", false, false},
        {"a\tb", false, false},
        {"a\x1b", false, false},
        {"a\x7f", true, false},             // the account screen refuses it as a control byte first
        {"\xb9\xdc\xc0\xed", true, false},  // GBK: a name, but no password every console types
        {std::string("a\0b", 3), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isAccountName(c.text), c.account);
        EXPECT_EQ(isTypablePassword(c.text), c.password);
    }
}

TEST(FirstRegisterRules, DemoRegisterIsWholeAndDatedFromTheDayGiven) {
    const int today = Date::today().toDays();
    CrewRegister reg;
    const ChangeResult applied = applyChange(reg, demoRegister(today));
    ASSERT_EQ(applied.outcome, Outcome::saved) << applied.reason;
    EXPECT_EQ(reg.crews.size(), 4u);
    EXPECT_EQ(applied.records.size(), 12u);
    // Expired, due today, due soon and valid, whatever the day.
    for (int day : {today, today + 1000}) {
        // A new register for each day, so the counts cover one demo set only. Getting the same
        // counts 1000 days later shows that the dates move with the day passed in.
        CrewRegister other;
        ASSERT_EQ(applyChange(other, demoRegister(day)).outcome, Outcome::saved);
        const ExpiryCounts counts = countExpiry(other, day);
        EXPECT_EQ(counts.certs, 8);
        EXPECT_EQ(counts.expired, 2);
        EXPECT_EQ(counts.due90, 4);
    }
}
