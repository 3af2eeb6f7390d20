// A change applied to the register in memory, with no file anywhere: what it does to the
// records, what it reports of them, and that a refused change, or a refused member of a list,
// leaves the register as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/crew_register.h"
#include "model/records.h"
#include "storage/register_text.h"

namespace {

const std::string kCrew =
    "C1\t张伟\t男\t1985-04-12\t船长\t138\n"
    "C2\t李四\t男\t1980-01-01\t大副\t139\n";
// T1 ends in a tab because its ninth field, the second extra text, is empty for a training
// certificate; the tab has to stay for the texts to match. H1 runs 731 days, one more than
// validation lets a health certificate run, and is kept on reading all the same.
const std::string kCerts =
    "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋\n"
    "H1\tC1\t2\t健康证\t2024-01-01\t2026-01-01\t局\t医院\t合格\n"
    "T1\tC2\t3\t培训证\t2024-01-01\t2027-01-01\t局\t消防\t\n";

// The register's lines joined by "\n", without the files' line ends.
std::string lines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

// The number stands twice, as the key of the change and as the first field of the new record.
Change addCrew(const std::string& id) {
    return {Change::addCrew, id, {id, "王五", "男", "1990-01-02", "水手", "1"}};
}
// Fields are given as texts in the order of a line in cert.txt. The issue date is fixed at
// 2024-01-01, so an expiry of 2023-01-01 makes the change invalid.
Change addCert(const std::string& no, const std::string& owner, const std::string& expires) {
    return {
        Change::addCert, no, {no, owner, "3", "培训证", "2024-01-01", expires, "局", "救生", ""}};
}
// Only the telephone is given; the saved case that uses it expects the other five fields of C2
// unchanged.
Change editCrewPhone(const std::string& id, const std::string& phone) {
    return {Change::editCrew, id, typedFields(CrewField::count, {{CrewField::phone, phone}})};
}
Change editCertIssuer(const std::string& no, const std::string& issuer) {
    return {Change::editCert, no, typedFields(CertField::count, {{CertField::issuer, issuer}})};
}
Change remove(Change::Kind kind, const std::string& key) { return {kind, key, {}}; }

struct Case {
    const char* name;
    std::vector<Change> changes;
    Outcome outcome;
    // Counted from 0 within the list. It is 0 for a saved change too, so it means something only
    // beside a refusing outcome.
    size_t refusedChange;
    // The records changed, as "key|before|after"; and the register after, when it changed.
    std::vector<std::string> records;
    std::string crewAfter;
    std::string certAfter;
};

// An empty side shows the kind of change: "C3||..." is an addition, "C1|...|" a deletion, and an
// edit fills both.
std::string described(const RecordChange& record) {
    return record.key + "|" + record.before + "|" + record.after;
}

}  // namespace

TEST(ApplyChange, ChangesTheRegisterInMemoryOrRefusesWithNothingChanged) {
    // Record lines as a RecordChange holds them, without a line end. Deleting C1 is expected to
    // report the crew member first and then A1 and H1, the certificates that go with them.
    const std::string crewLine1 = "C1\t张伟\t男\t1985-04-12\t船长\t138";
    const std::string crewLine2 = "C2\t李四\t男\t1980-01-01\t大副\t139";
    const std::string certA1 = "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋";
    const std::string certH1 = "H1\tC1\t2\t健康证\t2024-01-01\t2026-01-01\t局\t医院\t合格";
    const std::string certT1 = "T1\tC2\t3\t培训证\t2024-01-01\t2027-01-01\t局\t消防\t";
    const std::string newCrew = "C3\t王五\t男\t1990-01-02\t水手\t1";
    const std::string newCert = "N1\tC2\t3\t培训证\t2024-01-01\t2029-01-01\t局\t救生\t";
    // clang-format off
    const Case cases[] = {
        {"add a crew member", {addCrew("C3")}, Outcome::saved, 0,
         {"C3||" + newCrew}, kCrew + newCrew + "\n", kCerts},
        {"add a taken staff number", {addCrew("C2")}, Outcome::keyTaken, 0, {}, kCrew, kCerts},
        {"edit a telephone", {editCrewPhone("C2", "555")}, Outcome::saved, 0,
         {"C2|" + crewLine2 + "|C2\t李四\t男\t1980-01-01\t大副\t555"},
         "C1\t张伟\t男\t1985-04-12\t船长\t138\nC2\t李四\t男\t1980-01-01\t大副\t555\n", kCerts},
        {"edit someone gone", {editCrewPhone("C9", "555")}, Outcome::notFound, 0, {}, kCrew, kCerts},
        {"delete a crew member with two certificates", {remove(Change::deleteCrew, "C1")},
         Outcome::saved, 0, {"C1|" + crewLine1 + "|", "A1|" + certA1 + "|", "H1|" + certH1 + "|"},
         crewLine2 + "\n", certT1 + "\n"},
        {"add a certificate", {addCert("N1", "C2", "2029-01-01")}, Outcome::saved, 0,
         {"N1||" + newCert}, kCrew, certA1 + "\n" + certH1 + "\n" + certT1 + "\n" + newCert + "\n"},
        {"a certificate of no one", {addCert("N1", "C9", "2029-01-01")}, Outcome::ownerNotFound, 0,
         {}, kCrew, kCerts},
        {"a taken certificate number", {addCert("H1", "C2", "2029-01-01")}, Outcome::keyTaken, 0,
         {}, kCrew, kCerts},
        {"expiring before it was issued", {addCert("N1", "C2", "2023-01-01")}, Outcome::invalid, 0,
         {}, kCrew, kCerts},
        {"edit an issuer", {editCertIssuer("T1", "新局")}, Outcome::saved, 0,
         {"T1|" + certT1 + "|T1\tC2\t3\t培训证\t2024-01-01\t2027-01-01\t新局\t消防\t"}, kCrew,
         certA1 + "\n" + certH1 + "\nT1\tC2\t3\t培训证\t2024-01-01\t2027-01-01\t新局\t消防\t\n"},
        {"delete a certificate", {remove(Change::deleteCert, "H1")}, Outcome::saved, 0,
         {"H1|" + certH1 + "|"}, kCrew, certA1 + "\n" + certT1 + "\n"},
        {"delete a certificate that is gone", {remove(Change::deleteCert, "Z1")}, Outcome::notFound,
         0, {}, kCrew, kCerts},
        {"a list of additions, the last refused", {addCrew("C3"), addCert("N1", "C3", "2029-01-01"),
         addCert("A1", "C3", "2029-01-01")}, Outcome::keyTaken, 2, {}, kCrew, kCerts},
        {"a list with a deletion, the last refused", {remove(Change::deleteCrew, "C1"),
         editCrewPhone("C2", "555"), editCrewPhone("C1", "1")}, Outcome::notFound, 2, {}, kCrew,
         kCerts},
        {"a list saved whole", {addCrew("C3"), remove(Change::deleteCert, "T1"),
         editCrewPhone("C3", "7")}, Outcome::saved, 0,
         {"C3||" + newCrew, "T1|" + certT1 + "|",
          "C3|" + newCrew + "|C3\t王五\t男\t1990-01-02\t水手\t7"},
         kCrew + "C3\t王五\t男\t1990-01-02\t水手\t7\n", certA1 + "\n" + certH1 + "\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new register for each case, so none sees what an earlier one changed.
        CrewRegister reg;
        ASSERT_EQ(readRegister(linesOfText(kCrew), linesOfText(kCerts), reg), RegisterRead::ok);
        // A single change goes through the overload for one change and a longer list through the
        // one for lists. In the list that is saved, C3 is added and then edited, so it gives two
        // records, and the second one's before is the first one's after.
        const ChangeResult result = c.changes.size() == 1 ? applyChange(reg, c.changes.front())
                                                          : applyChange(reg, c.changes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.refusedChange, c.refusedChange);
        // A reason in words comes with Outcome::invalid and with no other outcome in the table.
        EXPECT_EQ(result.reason.empty(), c.outcome != Outcome::invalid);
        std::vector<std::string> records;
        for (const RecordChange& record : result.records) records.push_back(described(record));
        EXPECT_EQ(records, c.records);
        // Whole texts are compared, so a refused list has to leave records in their old places
        // too: after C1 is deleted, C2 edited and the edit of C1 refused, C1 must stand first
        // again, with A1 before H1.
        EXPECT_EQ(lines(crewTextOf(reg)), c.crewAfter);
        EXPECT_EQ(lines(certTextOf(reg)), c.certAfter);
    }
}
