// Memory kept in step with a database without reading it again: a change taken back out when
// its transaction did not commit, and another run's journal rows applied, each leaving the
// register a fresh read would give.

#include "storage/pg_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/crew_manager.h"
#include "model/crew_register.h"
#include "model/date.h"
#include "model/journal.h"

namespace {

const char* const kCrew =
    "C1\t张伟\t男\t1985-04-12\t船长\t138\nC2\t李四\t男\t1980-01-01\t大副\t139\n"
    "C3\t王芳\t女\t1992-11-05\t二副\t137\n";
const char* const kCerts =
    "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋\n"
    "H1\tC1\t2\t健康证\t2024-01-01\t2026-01-01\t局\t医院\t合格\n"
    "T1\tC2\t3\t培训\t2024-01-01\t2027-01-01\t局\t消防\t\n"
    "T2\tC1\t3\t培训\t2024-01-01\t2028-01-01\t局\t救生\t\n";

struct Register {
    Register() : manager("crew.txt", "cert.txt") { manager.loadText(kCrew, kCerts); }
    // The files' text and the main menu's figures, which memory keeps without a walk: a fresh
    // read of the same text must give the same figures.
    std::string text() const {
        CrewManager read("crew.txt", "cert.txt");
        read.loadText(manager.crewText(), manager.certText());
        return manager.crewText() + "|" + manager.certText() + "|" + figures(manager) + "|" +
               figures(read);
    }
    static std::string figures(const CrewRegister& reg) {
        std::string text;
        // Days on which the certificates' expiry dates fall due or run out.
        for (const char* day : {"2025-06-29", "2025-06-30", "2026-01-01", "2029-01-01"}) {
            Date date;
            Date::parse(day, date);
            const ExpiryCounts counts = countExpiry(reg, date.toDays());
            text += " " + std::to_string(counts.certs) + "/" + std::to_string(counts.expired) +
                    "/" + std::to_string(counts.due90);
        }
        return text;
    }
    CrewManager manager;
};

Change change(Change::Kind kind, const std::string& key,
              std::vector<std::optional<std::string>> fields = {}) {
    return Change{kind, key, std::move(fields), false};
}

const std::optional<std::string> keep;

// Each case a list of changes one dialogue or command makes.
std::vector<std::vector<Change>> cases() {
    // an import: more rows than a walk over the register each is worth
    std::vector<Change> imported;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "I" + std::to_string(i);
        imported.push_back(change(Change::addCrew, id, {id, "新", "女", "1990-01-01", "水手", ""}));
        imported.push_back(change(Change::addCert, id + "-1",
                                  {id + "-1", i % 2 == 0 ? id : "C2", "3", "培训", "2024-01-01",
                                   "2029-01-01", "局", "救生", ""}));
    }
    return {
        imported,
        {change(Change::addCrew, "C9", {"C9", "新人", "男", "1990-01-01", "水手", "1"})},
        {change(Change::editCrew, "C2", {keep, "李改", keep, keep, keep, "555"})},
        {change(Change::deleteCrew, "C1")},
        {change(Change::deleteCrew, "C3")},
        {change(Change::addCert, "N1",
                {"N1", "C2", "3", "培训", "2024-01-01", "2029-01-01", "局", "救生", ""})},
        {change(Change::editCert, "H1",
                {keep, keep, keep, keep, keep, "2025-06-30", keep, "新医院", keep})},
        {change(Change::deleteCert, "H1")},
        {change(Change::deleteCert, "T2")},
        // a restore: a crew member and their certificates
        {change(Change::addCrew, "C8", {"C8", "甲", "男", "1985-04-12", "船长", "1"}),
         change(Change::addCert, "R1",
                {"R1", "C8", "3", "培训", "2024-01-01", "2029-01-01", "局", "救生", ""}),
         change(Change::addCert, "R2",
                {"R2", "C8", "3", "培训", "2024-01-01", "2029-01-01", "局", "消防", ""})},
        // a list of other changes
        {change(Change::deleteCert, "A1"),
         change(Change::editCrew, "C3", {keep, "王改", keep, keep, keep, keep})},
    };
}

// The word the database's trigger journals the same record change with when it is made in SQL.
JournalAction madeInSql(Change::Kind kind) {
    switch (kind) {
        case Change::addCrew:
            return JournalAction::sqlAddCrew;
        case Change::editCrew:
            return JournalAction::sqlEditCrew;
        case Change::deleteCrew:
            return JournalAction::sqlDeleteCrew;
        case Change::addCert:
            return JournalAction::sqlAddCert;
        case Change::editCert:
            return JournalAction::sqlEditCert;
        case Change::deleteCert:
            return JournalAction::sqlDeleteCert;
    }
    return JournalAction::unknown;
}

}  // namespace

TEST(PgMemory, AChangeTakenBackLeavesTheRegisterAsItWas) {
    for (const std::vector<Change>& changes : cases()) {
        SCOPED_TRACE(changes.front().key);
        Register reg;
        const std::string before = reg.text();
        const MemoryUndo undo = undoFor(reg.manager, changes);
        const ChangeResult result = applyChange(reg.manager, changes);
        ASSERT_EQ(result.outcome, Outcome::saved);
        ASSERT_NE(reg.text(), before);
        undoInMemory(reg.manager, undo, result.records);
        EXPECT_EQ(reg.text(), before);
    }
}

TEST(PgMemory, AnotherRunsJournalRowsGiveTheRegisterItSaved) {
    // One run makes every change in turn; the others apply only the rows each one journalled:
    // one of them change by change, the other all at once (as after a long absence). A third
    // applies the rows the database journals when the same changes are made in SQL.
    Register writer;
    Register stepwise;
    Register atOnce;
    Register inSql;
    std::vector<PgJournalRow> all;
    for (const std::vector<Change>& changes : cases()) {
        const ChangeResult result = applyChange(writer.manager, changes);
        if (result.outcome != Outcome::saved) continue;  // a key an earlier case deleted
        std::vector<PgJournalRow> rows;
        for (const RecordChange& record : result.records) {
            rows.push_back({static_cast<long long>(all.size() + rows.size() + 1),
                            actionWord(actionOf(record.kind)), record.key, record.before,
                            record.after});
        }
        EXPECT_FALSE(applyJournalRows(&stepwise.manager, rows));
        all.insert(all.end(), rows.begin(), rows.end());
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].action = actionWord(madeInSql(result.records[i].kind));
        }
        EXPECT_FALSE(applyJournalRows(&inSql.manager, rows));
    }
    ASSERT_GT(all.size(), 90u);
    EXPECT_FALSE(applyJournalRows(&atOnce.manager, all));
    EXPECT_EQ(stepwise.text(), writer.text());
    EXPECT_EQ(atOnce.text(), writer.text());
    EXPECT_EQ(inSql.text(), writer.text());
}

TEST(PgMemory, AccountRowsAskForTheAccountsToBeReadAgain) {
    Register reader;
    const std::string before = reader.text();
    EXPECT_TRUE(applyJournalRows(
        &reader.manager, {{1, actionWord(JournalAction::addAccount), "clerk", "", "clerk\t2"}}));
    EXPECT_TRUE(
        applyJournalRows(nullptr, {{2, actionWord(JournalAction::setPassword), "clerk", "", ""}}));
    EXPECT_EQ(reader.text(), before);
}
