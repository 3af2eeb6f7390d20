// A journal line read into its entry and written back: the same bytes for every line a run
// writes and for lines no run writes, with the action, the key and the record's fields before
// and after where they belong.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/journal.h"

namespace {

// The array ends in a tab, so a case's tail follows it directly. It has to be joined to a
// std::string: two character arrays cannot be added with +, hence the conversion further down.
const char kTime[] = "2026-01-02 08:00:00\tadmin\t";
// The two crew records have six fields each and differ only in the second, so an edit whose halves
// were swapped or cut at the wrong tab would show.
const std::string kCrew1 = "C9\t甲\t男\t1985-04-12\t船长\t1";
const std::string kCrew2 = "C9\t乙\t男\t1985-04-12\t船长\t1";
// A certificate record has nine fields, the last one empty, so it ends in a tab. Joined to a
// second record it gives two tabs in a row, and a reader or writer that dropped the empty field
// would lose a byte.
const std::string kCert = "T9\tC9\t3\t培训\t2020-01-01\t2029-01-01\t局\t消防\t";
const std::string kCertEdited = "T9\tC9\t3\t培训\t2020-01-01\t2030-01-01\t局\t消防\t";

struct Case {
    std::string tail;  // the line after its time and account
    JournalAction action;
    std::string key;
    // Absent and empty are different: a line ending at its key has no record, while a tab after
    // the key gives an empty one. Text that cannot be divided as the action expects stays whole
    // here, such as an edit of nine and six fields where two certificates need eighteen.
    std::optional<std::string> before;
    std::optional<std::string> after;
};

}  // namespace

TEST(JournalEntry, ReadsEveryLineIntoItsPartsAndWritesTheSameBytesBack) {
    const std::nullopt_t none = std::nullopt;
    // clang-format off
    const Case cases[] = {
        {"新增船员\tC9\t" + kCrew1,                 JournalAction::addCrew,    "C9", none,   kCrew1},
        {"修改船员\tC9\t" + kCrew1 + "\t" + kCrew2, JournalAction::editCrew,   "C9", kCrew1, kCrew2},
        {"删除船员\tC9\t" + kCrew1,                 JournalAction::deleteCrew, "C9", kCrew1, none},
        {"新增证书\tT9\t" + kCert,                  JournalAction::addCert,    "T9", none,   kCert},
        {"修改证书\tT9\t" + kCert + "\t" + kCertEdited,
                                                    JournalAction::editCert,   "T9", kCert,  kCertEdited},
        {"删除证书\tT9\t" + kCert,                  JournalAction::deleteCert, "T9", kCert,  none},
        {"新增账号\top\top\t2",                     JournalAction::addAccount, "op", none,   "op\t2"},
        {"修改密码\top",                            JournalAction::setPassword, "op", none,  none},
        {"移出无法读取的行\tX1\tX1\t坏\t行",        JournalAction::movedLine,  "X1", "X1\t坏\t行", none},
        // The database's own lines of changes made in SQL.
        {"数据库中新增证书\tT9\t" + kCert,          JournalAction::sqlAddCert, "T9", none,   kCert},
        {"数据库中修改船员\tC9\t" + kCrew1 + "\t" + kCrew2,
                                                    JournalAction::sqlEditCrew, "C9", kCrew1, kCrew2},
        {"数据库中删除船员\tC9\t" + kCrew1,         JournalAction::sqlDeleteCrew, "C9", kCrew1, none},
        // Lines no run writes: a key and a tab with nothing after it, an edit whose fields are
        // not two records, an action word of no run, a key with no record of an addition.
        {"修改密码\top\t",                          JournalAction::setPassword, "op", "",    none},
        {"修改船员\tC9\ta\tb\tc",                   JournalAction::editCrew,   "C9", "a\tb\tc", none},
        {"修改证书\tT9\t" + kCert + "\t" + kCrew2,  JournalAction::editCert,   "T9",
                                                    kCert + "\t" + kCrew2, none},
        {"改名\tC9\tx\ty",                          JournalAction::unknown,    "C9", "x\ty", none},
        {"新增船员\tC9",                            JournalAction::addCrew,    "C9", none,   none},
        {"新增船员\t\t",                            JournalAction::addCrew,    "",   none,   ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string line = kTime + c.tail;
        SCOPED_TRACE(line);
        JournalEntry entry;
        // Stops the test at the first line not read, since the comparisons below would only be
        // looking at an unfilled entry.
        ASSERT_TRUE(readJournalLine(line, entry));
        EXPECT_EQ(entry.time, "2026-01-02 08:00:00");
        EXPECT_EQ(entry.account, "admin");
        EXPECT_EQ(entry.action, c.action);
        EXPECT_EQ(entry.key, c.key);
        EXPECT_EQ(entry.before, c.before);
        EXPECT_EQ(entry.after, c.after);
        // For an unknown action the entry must also keep the word as it was read: 改名 comes back
        // although the action alone does not tell it.
        EXPECT_EQ(journalLineOf(entry), line);
        // A CR LF line is the same entry; one entry read after another keeps nothing of it.
        JournalEntry reused;
        // Fills the before side first, so that a following line without one, such as an addition,
        // fails below if the old record is left behind.
        ASSERT_TRUE(readJournalLine(std::string(kTime) + "删除船员\tC1\t" + kCrew1, reused));
        ASSERT_TRUE(readJournalLine(line + "\r", reused));
        EXPECT_EQ(journalLineOf(reused), line);
    }
}

// The lines have one, two and three fields. The fourth, the key, must be there but may be empty,
// as the last case of the test above shows.
TEST(JournalEntry, ALineWithoutItsFourFieldsIsNoEntry) {
    JournalEntry entry;
    for (const char* line : {"", "2026-01-02 08:00:00", "2026-01-02 08:00:00\tadmin\t新增船员"}) {
        EXPECT_FALSE(readJournalLine(line, entry)) << line;
    }
}

// Here the records are plain strings and an empty one means no record, so no tab is written for
// it: a password change ends at its key.
TEST(JournalEntry, AChangeWritesItsWordAndLeavesOutWhatItHasNot) {
    // clang-format off
    const struct {
        JournalAction action;
        std::string before;
        std::string after;
        std::string line;
    } cases[] = {
        {JournalAction::addCert,     "",     kCert,       "T\tA\t新增证书\tK\t" + kCert},
        {JournalAction::editCert,    kCert,  kCertEdited, "T\tA\t修改证书\tK\t" + kCert + "\t" + kCertEdited},
        {JournalAction::deleteCrew,  kCrew1, "",          "T\tA\t删除船员\tK\t" + kCrew1},
        {JournalAction::setPassword, "",     "",          "T\tA\t修改密码\tK"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(journalLineOf(journalEntry("T", "A", c.action, "K", c.before, c.after)), c.line);
    }
    for (const Change::Kind kind : {Change::addCrew, Change::editCrew, Change::deleteCrew,
                                    Change::addCert, Change::editCert, Change::deleteCert}) {
        // From the kind to its action, to the word written, and back to the action. The next check
        // is needed because a kind mapped to unknown might still pass this one.
        EXPECT_EQ(actionOf(actionWord(actionOf(kind))), actionOf(kind));
        EXPECT_NE(actionOf(kind), JournalAction::unknown);
    }
}

TEST(JournalEntry, AChangeMadeInSqlChangesTheRegisterAsTheProgramsOwnChange) {
    // clang-format off
    const struct {
        JournalAction action;
        // The program's own actions and unknown are expected to give themselves; only those made
        // in SQL turn into another action.
        JournalAction effect;
        JournalRecord record;
        bool deletion;
    } cases[] = {
        {JournalAction::sqlAddCrew,    JournalAction::addCrew,    JournalRecord::crew, false},
        {JournalAction::sqlEditCrew,   JournalAction::editCrew,   JournalRecord::crew, false},
        {JournalAction::sqlDeleteCrew, JournalAction::deleteCrew, JournalRecord::crew, true},
        {JournalAction::sqlAddCert,    JournalAction::addCert,    JournalRecord::cert, false},
        {JournalAction::sqlEditCert,   JournalAction::editCert,   JournalRecord::cert, false},
        {JournalAction::sqlDeleteCert, JournalAction::deleteCert, JournalRecord::cert, true},
        {JournalAction::deleteCert,    JournalAction::deleteCert, JournalRecord::cert, true},
        {JournalAction::addAccount,    JournalAction::addAccount, JournalRecord::account, false},
        {JournalAction::unknown,       JournalAction::unknown,    JournalRecord::none, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(actionWord(c.action));
        EXPECT_EQ(registerEffect(c.action), c.effect);
        EXPECT_EQ(recordOf(c.action), c.record);
        EXPECT_EQ(isDeletion(c.action), c.deletion);
        // Unknown stands for whatever word is not recognised, so it has no single word to be read
        // back from.
        if (c.action != JournalAction::unknown) {
            EXPECT_EQ(actionOf(actionWord(c.action)), c.action);
        }
    }
}
