// Changes applied by two registers open on one folder, as two runs would hold them: each
// change is checked against, and applied to, whatever the other one saved first.

#include <gtest/gtest.h>

#include <string>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/records.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace {

const std::string kCrew =
    "C1\t张伟\t男\t1985-04-12\t船长\t138\nC2\t李四\t男\t1980-01-01\t大副\t139\n";
// The second field is the owner: both certificates belong to C1 and none to C2, so deleting C1
// takes both along.
const std::string kCerts =
    "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋\n"
    "H1\tC1\t2\t健康证\t2024-01-01\t2026-01-01\t局\t医院\t合格\n";

// Text as this system's saves write it: each "\n" the line end of its own text files.
std::string ends(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += kLineEnd;
        else
            out += c;
    }
    return out;
}

struct Folder {
    // The files begin with bare "\n" line ends on every system. A test that expects no save
    // therefore compares with kCrew itself, and one that expects a save passes its text through
    // ends().
    Folder() {
        dir.write("crew.txt", kCrew);
        dir.write("cert.txt", kCerts);
    }
    TempDir dir;
};

// A register of the folder, loaded as a run loads it at start-up.
struct OpenRegister {
    explicit OpenRegister(const TempDir& dir)
        : manager(dir.file("crew.txt"), dir.file("cert.txt")) {
        // An ASSERT macro returns from its function and cannot be used in a constructor, so a
        // failed load is recorded here and the test runs on.
        EXPECT_TRUE(manager.load());
    }
    // Takes a copy, so a test can pass a temporary or an entry of a const table.
    ChangeResult apply(Change change) { return manager.apply(change); }
    CrewManager manager;
};

// The values stand in the order of the file's columns and the first repeats the key: N1 and 甲 are
// saved as "N1\t甲\t男\t1990-01-02\t水手\t1".
Change addCrew(const std::string& id, const std::string& name) {
    return {Change::addCrew, id, {id, name, "男", "1990-01-02", "水手", "1"}};
}

// Sets one field and leaves the others without a value, which means "keep what the record has".
// The list has a certificate's length for crew edits too, so field must be below CertField::count.
Change edit(Change::Kind kind, const std::string& key, size_t field, const std::string& value) {
    Change change{kind, key, std::vector<std::optional<std::string>>(CertField::count)};
    change.fields[field] = value;
    return change;
}

}  // namespace

// Both registers load before either saves, so b starts without N1. N1 standing before N2 in the
// file shows that b took in a's save first; had b written only its start-up copy and N2, N1 would
// be lost.
TEST(RegisterChange, AnotherRunsSaveIsReadBeforeTheChangeIsApplied) {
    Folder f;
    OpenRegister a(f.dir);
    OpenRegister b(f.dir);
    ASSERT_EQ(a.apply(addCrew("N1", "甲")).outcome, Outcome::saved);
    ASSERT_EQ(b.apply(addCrew("N2", "乙")).outcome, Outcome::saved);
    EXPECT_EQ(f.dir.read("crew.txt"),
              ends(kCrew + "N1\t甲\t男\t1990-01-02\t水手\t1\nN2\t乙\t男\t1990-01-02\t水手\t1\n"));
    EXPECT_EQ(b.manager.crews.size(), 4u);
    // The first run sees the second one's member once it looks again.
    a.manager.refresh();
    EXPECT_EQ(a.manager.crews.size(), 4u);
}

// When the cases start, b still holds C1, A1 and H1 from its load and knows nothing of N1. Judged
// by that memory alone each outcome would differ, so the table passes only if b reads a's saves
// first.
TEST(RegisterChange, TakenKeysAndRecordsGoneAreRefusedAndNothingIsWritten) {
    Folder f;
    OpenRegister a(f.dir);
    OpenRegister b(f.dir);
    ASSERT_EQ(a.apply(addCrew("N1", "甲")).outcome, Outcome::saved);
    ASSERT_EQ(a.apply({Change::deleteCrew, "C1", {}}).outcome, Outcome::saved);
    const std::string crew = f.dir.read("crew.txt");
    const std::string cert = f.dir.read("cert.txt");
    FileStamp stamp = stampOf(f.dir.file("crew.txt"));

    const struct {
        Change change;
        Outcome outcome;
    } cases[] = {
        {addCrew("N1", "乙"), Outcome::keyTaken},
        {edit(Change::editCrew, "C1", CrewField::phone, "555"), Outcome::notFound},
        {{Change::deleteCrew, "C1", {}}, Outcome::notFound},
        {{Change::addCert,
          "T9",
          {"T9", "C1", "3", "培训", "2024-01-01", "2029-01-01", "局", "消防", ""}},
         Outcome::ownerNotFound},
        {{Change::addCert,
          "A1",
          {"A1", "C2", "3", "培训", "2024-01-01", "2029-01-01", "局", "消防", ""}},
         Outcome::saved},  // A1 went with C1, so its number is free again
        {edit(Change::editCert, "H1", CertField::issuer, "新局"), Outcome::notFound},
        {{Change::deleteCert, "H1", {}}, Outcome::notFound},
    };
    // The cases run in order on one register and folder, so the certificate saved midway is there
    // for those after it. It leaves the text of crew.txt alone, which is why one expected text
    // serves for each refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.key + " " + std::to_string(c.change.kind));
        EXPECT_EQ(b.apply(c.change).outcome, c.outcome);
        if (c.outcome != Outcome::saved) {
            // Not even rewritten with the same bytes.
            EXPECT_EQ(f.dir.read("crew.txt"), crew);
            EXPECT_TRUE(stampOf(f.dir.file("crew.txt")) == stamp);
        }
        // Taken again after each case, because the one that saves may give crew.txt a new stamp
        // even though its text stays the same.
        stamp = stampOf(f.dir.file("crew.txt"));
    }
    EXPECT_EQ(f.dir.read("cert.txt"),
              cert + ends("A1\tC2\t3\t培训\t2024-01-01\t2029-01-01\t局\t消防\t\n"));
}

// Each pair of edits touches two fields of one record from two runs. If b wrote back its whole
// copy of C2 along with the phone 999, the old name 李四 would replace 李四改.
TEST(RegisterChange, AnEditChangesOnlyWhatWasTyped) {
    Folder f;
    OpenRegister a(f.dir);
    OpenRegister b(f.dir);
    ASSERT_EQ(a.apply(edit(Change::editCrew, "C2", CrewField::name, "李四改")).outcome,
              Outcome::saved);
    ASSERT_EQ(b.apply(edit(Change::editCrew, "C2", CrewField::phone, "999")).outcome,
              Outcome::saved);
    ASSERT_EQ(a.apply(edit(Change::editCert, "A1", CertField::issuer, "新局")).outcome,
              Outcome::saved);
    ASSERT_EQ(b.apply(edit(Change::editCert, "A1", CertField::extra2, "沿海")).outcome,
              Outcome::saved);
    EXPECT_EQ(f.dir.read("crew.txt"),
              ends("C1\t张伟\t男\t1985-04-12\t船长\t138\nC2\t李四改\t男\t1980-01-01\t大副\t999\n"));
    EXPECT_EQ(f.dir.read("cert.txt"),
              ends("A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t新局\t船长\t沿海\n"
                   "H1\tC1\t2\t健康证\t2024-01-01\t2026-01-01\t局\t医院\t合格\n"));
}

TEST(RegisterChange, AnEditedCertificateIsCheckedAgainstTheCurrentRecord) {
    Folder f;
    OpenRegister a(f.dir);
    OpenRegister b(f.dir);
    // A1 runs from 2020-01-01 to 2030-01-01, so moving its issue date to 2028-01-01 is still
    // valid. The expiry 2027-01-01 that b sends next lies after 2020 but before 2028, so only the
    // current record can refuse it.
    ASSERT_EQ(a.apply(edit(Change::editCert, "A1", CertField::issued, "2028-01-01")).outcome,
              Outcome::saved);
    const std::string cert = f.dir.read("cert.txt");
    // Valid against the issue date this run read, not against the one now on disk.
    const ChangeResult result =
        b.apply(edit(Change::editCert, "A1", CertField::expires, "2027-01-01"));
    EXPECT_EQ(result.outcome, Outcome::invalid);
    // The message says that the expiry date must be later than the issue date.
    EXPECT_EQ(result.reason, "到期日期必须晚于发证日期");
    EXPECT_EQ(f.dir.read("cert.txt"), cert);
}

TEST(RegisterChange, AFailedSaveStaysInMemoryUntilAnotherRunSaves) {
    Folder f;
    OpenRegister a(f.dir);
    OpenRegister b(f.dir);
    // No lock can be had while a directory holds its name.
    const std::string lock = f.dir.file("brevinor.lock");
    // A lock file may be left from the loads, and a directory cannot be made under a name that is
    // taken.
    removeFile(lock);
    ASSERT_TRUE(TempDir::makeDirectory(lock));
    EXPECT_EQ(b.apply(addCrew("N1", "甲")).outcome, Outcome::saveFailed);
    EXPECT_EQ(f.dir.read("crew.txt"), kCrew);
    ASSERT_TRUE(TempDir::removeDirectory(lock));
    // The next save writes both changes.
    ASSERT_EQ(b.apply(addCrew("N2", "乙")).outcome, Outcome::saved);
    EXPECT_EQ(f.dir.read("crew.txt"),
              ends(kCrew + "N1\t甲\t男\t1990-01-02\t水手\t1\nN2\t乙\t男\t1990-01-02\t水手\t1\n"));

    // Unless another run saved in between: then its register replaces the unsaved change.
    removeFile(lock);
    ASSERT_TRUE(TempDir::makeDirectory(lock));
    EXPECT_EQ(a.apply(addCrew("N3", "丙")).outcome, Outcome::saveFailed);
    ASSERT_TRUE(TempDir::removeDirectory(lock));
    // This changes the files while a still holds N3 unsaved, so a's next change starts from b's
    // register and N3 is dropped. The caller was told of it by saveFailed.
    ASSERT_EQ(b.apply(addCrew("N4", "丁")).outcome, Outcome::saved);
    ASSERT_EQ(a.apply(addCrew("N5", "戊")).outcome, Outcome::saved);
    const std::string crew = f.dir.read("crew.txt");
    EXPECT_EQ(crew.find("N3"), std::string::npos);
    EXPECT_NE(crew.find("N4"), std::string::npos);
    EXPECT_NE(crew.find("N5"), std::string::npos);
}

TEST(RegisterChange, EachChangeNamesTheRecordsBeforeAndAfter) {
    Folder f;
    OpenRegister a(f.dir);
    const ChangeResult removed = a.apply({Change::deleteCrew, "C1", {}});
    ASSERT_EQ(removed.outcome, Outcome::saved);
    // One record for C1 and one for each certificate that went with it, the crew member first and
    // the certificates in file order. The texts are whole lines without their line end, and a
    // deletion has an empty "after".
    ASSERT_EQ(removed.records.size(), 3u);
    EXPECT_EQ(removed.records[0].kind, Change::deleteCrew);
    EXPECT_EQ(removed.records[0].before, "C1\t张伟\t男\t1985-04-12\t船长\t138");
    EXPECT_EQ(removed.records[0].after, "");
    EXPECT_EQ(removed.records[1].kind, Change::deleteCert);
    EXPECT_EQ(removed.records[1].key, "A1");
    EXPECT_EQ(removed.records[2].before,
              "H1\tC1\t2\t健康证\t2024-01-01\t2026-01-01\t局\t医院\t合格");

    const ChangeResult edited = a.apply(edit(Change::editCrew, "C2", CrewField::rank, "船长"));
    ASSERT_EQ(edited.records.size(), 1u);
    // An edit gives the full line on both sides, not just the changed field. The journal rows in
    // the PgMemory tests are built from such pairs.
    EXPECT_EQ(edited.records[0].before, "C2\t李四\t男\t1980-01-01\t大副\t139");
    EXPECT_EQ(edited.records[0].after, "C2\t李四\t男\t1980-01-01\t船长\t139");
}

TEST(RegisterChange, AnInterruptedSaveIsFinishedBeforeTheNextRead) {
    Folder f;
    const std::string newCrew = "N1\t甲\t男\t1990-01-02\t水手\t1\n";
    // N1 has no certificates. If the second rename were left undone, cert.txt would still list
    // those of C1, who is no longer in crew.txt.
    const std::string newCert = "";
    // A save that was stopped after it named its two finished files and renamed the first.
    const std::string certTemp = f.dir.file("cert.txt") + ".tmp-1234-1-0badcafe";
    f.dir.write("crew.txt", newCrew);
    f.dir.write("cert.txt.tmp-1234-1-0badcafe", newCert);
    // Each line names a finished temporary file, a tab and the file it is to replace. The crew
    // line's temporary file does not exist, as its rename is already done, and that must not keep
    // the second line from being carried out.
    f.dir.write("brevinor.commit", f.dir.file("crew.txt") + ".tmp-1234-1-00000001\t" +
                                       f.dir.file("crew.txt") + "\n" + certTemp + "\t" +
                                       f.dir.file("cert.txt") + "\n");
    OpenRegister next(f.dir);
    EXPECT_EQ(f.dir.read("crew.txt"), newCrew);
    EXPECT_EQ(f.dir.read("cert.txt"), newCert);
    EXPECT_FALSE(f.dir.exists("brevinor.commit"));
    EXPECT_EQ(next.manager.crews.size(), 1u);
}

TEST(RegisterChange, ACommitRecordNamingOtherFilesIsDiscarded) {
    Folder f;
    TempDir outside;
    outside.write("precious", "not the register\n");
    // Each line breaks the rule on one side: the first would move an outside file over crew.txt,
    // the second would replace an outside file. The load must still succeed with the files as they
    // were, and the record is removed so that the next load does not meet it again.
    f.dir.write("brevinor.commit", outside.file("precious") + "\t" + f.dir.file("crew.txt") + "\n" +
                                       f.dir.file("cert.txt") + ".tmp-1-1-00000000\t" +
                                       outside.file("precious") + "\n");
    OpenRegister next(f.dir);
    EXPECT_EQ(f.dir.read("crew.txt"), kCrew);
    EXPECT_EQ(outside.read("precious"), "not the register\n");
    EXPECT_FALSE(f.dir.exists("brevinor.commit"));
}
