// Records made and checked beforehand (an import) added as one change: the same files and
// history lines as the same additions given as a list of changes, and under the lock a check
// against what another run saved in between.

#include "model/additions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/crew_manager.h"
#include "model/records.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace {

const std::string kCrew = "C1\t张伟\t男\t1985-04-12\t船长\t138\nnot a record\n";
const std::string kCerts = "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋\n";

struct Folder {
    Folder() : manager(dir.file("crew.txt"), dir.file("cert.txt")) {
        dir.write("crew.txt", kCrew);
        dir.write("cert.txt", kCerts);
        EXPECT_TRUE(manager.load());
        manager.account = "admin";
    }
    // The folder's files, the history's times taken out.
    std::string files() const {
        std::string journal = dir.read("journal.txt");
        for (size_t start = 0; start < journal.size();) {
            journal.replace(start, 19, "TIME");
            const size_t lf = journal.find('\n', start);
            start = lf == std::string::npos ? journal.size() : lf + 1;
        }
        return dir.read("crew.txt") + "|" + dir.read("cert.txt") + "|" + journal;
    }
    TempDir dir;
    CrewManager manager;
};

Crew* crewRecord(const std::string& id) {
    return new Crew(id, "李四", "男", Date{1990, 1, 2}, "水手", "139");
}
Certificate* certRecord(const std::string& certNo, const std::string& owner) {
    return createCertificate(3, certNo, owner, "培训", "局", Date{2024, 1, 1}, Date{2029, 1, 1},
                             "消防", "");
}

// Crew members C2 and C3, a certificate of C2 and one of C1 who is in the register.
Additions additions() {
    Additions list;
    list.crews.emplace_back(crewRecord("C2"));
    list.crews.emplace_back(crewRecord("C3"));
    list.certs.emplace_back(certRecord("T1", "C2"));
    list.certs.emplace_back(certRecord("T2", "C1"));
    return list;
}

}  // namespace

TEST(Additions, WriteWhatTheListOfChangesWrites) {
    Folder byChanges;
    Folder byRecords;
    ASSERT_EQ(byChanges.manager.apply(changesOf(additions())).outcome, Outcome::saved);
    Additions list = additions();
    const ChangeResult result = byRecords.manager.apply(list);
    ASSERT_EQ(result.outcome, Outcome::saved);
    EXPECT_FALSE(result.journalFailed);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(byRecords.files(), byChanges.files());
    EXPECT_NE(byRecords.files().find("新增证书\tT2\tT2\tC1\t3\t培训\t2024-01-01"),
              std::string::npos);
    // The line that makes no record is moved aside by either.
    const std::string aside = byRecords.dir.read("crew.txt.rejected");
    EXPECT_EQ(aside.substr(aside.find('\n') + 1), std::string("not a record") + kLineEnd);
    EXPECT_EQ(byRecords.manager.crewText(), byChanges.manager.crewText());
    EXPECT_EQ(byRecords.manager.certText(), byChanges.manager.certText());
}

TEST(Additions, CheckedAgainWhenAnotherRunSavedInBetween) {
    const struct {
        const char* what;
        Change other;  // saved by another run after the records were checked
        Outcome outcome;
        size_t refused;
    } cases[] = {
        {"a staff number taken",
         {Change::addCrew, "C3", {"C3", "王五", "男", "1990-01-02", "水手", "1"}},
         Outcome::keyTaken,
         1},
        {"a certificate number taken",
         {Change::addCert,
          "T2",
          {"T2", "C1", "3", "培训", "2024-01-01", "2029-01-01", "局", "消防", ""}},
         Outcome::keyTaken,
         3},
        {"an owner deleted", {Change::deleteCrew, "C1", {}}, Outcome::ownerNotFound, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        CrewManager other(f.dir.file("crew.txt"), f.dir.file("cert.txt"));
        ASSERT_TRUE(other.load());
        ASSERT_EQ(other.apply(c.other).outcome, Outcome::saved);
        const std::string saved = f.files();
        Additions list = additions();
        const ChangeResult result = f.manager.apply(list);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.refusedChange, c.refused);
        EXPECT_EQ(f.files(), saved);
        EXPECT_EQ(list.size(), 4u);  // the records stay with the list
        EXPECT_EQ(f.manager.certText(), other.certText());
    }

    // A change of another record: the records are added to the register it saved.
    Folder f;
    CrewManager other(f.dir.file("crew.txt"), f.dir.file("cert.txt"));
    ASSERT_TRUE(other.load());
    ASSERT_EQ(other.apply(Change{Change::editCrew, "C1", {{}, {}, {}, {}, "大副", {}}}).outcome,
              Outcome::saved);
    Additions list = additions();
    ASSERT_EQ(f.manager.apply(list).outcome, Outcome::saved);
    CrewManager reread(f.dir.file("crew.txt"), f.dir.file("cert.txt"));
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.crews.size(), 3u);
    EXPECT_EQ(reread.crews[0]->rank, "大副");
    ASSERT_EQ(reread.crews[0]->certs.size(), 2u);
    EXPECT_EQ(reread.crews[0]->certs[1]->certNo, "T2");
    EXPECT_EQ(reread.crews[1]->certs.size(), 1u);
}

// An import hands over the owners it found in the register; once another run's save has been
// read in their place they may be gone, and are looked up again.
TEST(Additions, OwnersFoundBeforehandStandOnlyForTheRegisterTheyWereFoundIn) {
    const auto certOfC1 = [](Folder& f) {
        Additions list;
        list.certs.emplace_back(certRecord("T2", "C1"));
        list.owners.push_back(f.manager.crews.at(0));
        return list;
    };
    Folder f;
    Additions list = certOfC1(f);
    ASSERT_EQ(f.manager.apply(list).outcome, Outcome::saved);
    EXPECT_TRUE(list.owners.empty());
    ASSERT_EQ(f.manager.crews[0]->certs.size(), 2u);
    EXPECT_EQ(f.manager.crews[0]->certs[1]->certNo, "T2");

    Folder g;
    list = certOfC1(g);
    CrewManager other(g.dir.file("crew.txt"), g.dir.file("cert.txt"));
    ASSERT_TRUE(other.load());
    ASSERT_EQ(other.apply(Change{Change::deleteCrew, "C1", {}}).outcome, Outcome::saved);
    const std::string saved = g.files();
    EXPECT_EQ(g.manager.apply(list).outcome, Outcome::ownerNotFound);
    EXPECT_EQ(g.files(), saved);
}

TEST(Additions, ARecordWithoutItsPlaceIsRefusedWithoutAFileChanged) {
    Folder f;
    Additions list = additions();
    list.crews.emplace_back(crewRecord("C1"));  // in the register
    EXPECT_EQ(f.manager.apply(list).outcome, Outcome::keyTaken);
    list.crews.pop_back();
    list.certs.emplace_back(certRecord("T9", "C9"));  // nobody's
    const ChangeResult result = f.manager.apply(list);
    EXPECT_EQ(result.outcome, Outcome::ownerNotFound);
    EXPECT_EQ(result.refusedChange, 4u);
    EXPECT_EQ(f.dir.read("crew.txt"), kCrew);
    EXPECT_FALSE(f.dir.exists("journal.txt"));
    EXPECT_EQ(f.manager.crews.size(), 1u);
}
