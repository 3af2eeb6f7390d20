// Several changes applied as one: a crew member with their certificates, in one save and one
// append to the history, or not at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace {

const std::string kCrew = "C1\t张伟\t男\t1985-04-12\t船长\t138\n";
const std::string kCerts = "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋\n";

// Files are set up with plain "\n" but saved with kLineEnd, so a saved file is compared with the
// converted text, and a file that a refusal left alone with the text as it was written.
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

Change addCrew(const std::string& id) {
    return {Change::addCrew, id, {id, "李四", "男", "1990-01-02", "水手", "139"}};
}

// Type 3 is a training certificate, whose last field stays empty. Issued on 2024-01-01, it is
// valid with the default expiry and invalid with 2023-01-01.
Change addCert(const std::string& certNo, const std::string& owner,
               const std::string& expiry = "2029-01-01") {
    return {Change::addCert,
            certNo,
            {certNo, owner, "3", "培训", "2024-01-01", expiry, "局", "消防", ""}};
}

// Crew members N0.. with a certificate each, then the last change: long enough a list that its
// keys are looked up in an index rather than by walking the register.
std::vector<Change> longList(Change last) {
    std::vector<Change> changes;
    // Twenty pairs fill positions 0 to 39, so last stands at 40, which is where its refusal is
    // expected. Each member comes before their certificate, which needs an owner.
    for (int i = 0; i < 20; ++i) {
        // Appended, not "N" + ...: MinGW's GCC 12 warns falsely (-Wrestrict) on that form.
        const std::string number = std::to_string(i);
        const std::string id = std::string("N").append(number);
        changes.push_back(addCrew(id));
        changes.push_back(addCert(std::string("X").append(number), id));
    }
    changes.push_back(std::move(last));
    return changes;
}

struct Folder {
    Folder() : manager(dir.file("crew.txt"), dir.file("cert.txt")) {
        dir.write("crew.txt", kCrew);
        dir.write("cert.txt", kCerts);
        EXPECT_TRUE(manager.load());
        manager.account = "admin";
    }
    // dir must stay declared before manager: members are initialised in this order, and manager's
    // file names come from dir. They are destroyed in reverse, so the manager goes before the
    // folder.
    TempDir dir;
    CrewManager manager;
};

}  // namespace

TEST(ChangeList, ACrewMemberAndTheirCertificatesInOneSave) {
    Folder f;
    // C2 is not in the register, so the two certificates find their owner only because the
    // addition of C2 comes first in the list.
    const ChangeResult result =
        f.manager.apply({addCrew("C2"), addCert("T1", "C2"), addCert("T2", "C2")});
    ASSERT_EQ(result.outcome, Outcome::saved);
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(f.dir.read("crew.txt"), ends(kCrew + "C2\t李四\t男\t1990-01-02\t水手\t139\n"));
    EXPECT_EQ(f.dir.read("cert.txt"),
              ends(kCerts + "T1\tC2\t3\t培训\t2024-01-01\t2029-01-01\t局\t消防\t\n" +
                   "T2\tC2\t3\t培训\t2024-01-01\t2029-01-01\t局\t消防\t\n"));
    // One history line per record, in the order of the list, under one time.
    const std::string journal = f.dir.read("journal.txt");
    std::vector<std::string> lines;
    for (size_t start = 0; start < journal.size();) {
        const size_t end = journal.find(kLineEnd, start);
        lines.push_back(journal.substr(start, end - start));
        start = end + std::string(kLineEnd).size();
    }
    ASSERT_EQ(lines.size(), 3u);
    // The time is taken from the first line, so the others must carry the same one. In each line
    // the number appears twice: once as the key of the change and once as the first field of the
    // record.
    const std::string time = lines[0].substr(0, 19);
    EXPECT_EQ(lines[0], time + "\tadmin\t新增船员\tC2\tC2\t李四\t男\t1990-01-02\t水手\t139");
    EXPECT_EQ(lines[1],
              time + "\tadmin\t新增证书\tT1\tT1\tC2\t3\t培训\t2024-01-01\t2029-01-01\t局\t消防\t");
    EXPECT_TRUE(lines[2].starts_with(time + "\tadmin\t新增证书\tT2\t")) << lines[2];
}

TEST(ChangeList, OneRefusedChangeLeavesFilesHistoryAndMemoryAsTheyWere) {
    const struct {
        const char* what;
        std::vector<Change> changes;
        Outcome outcome;
        // Position in the list, counted from 0, of the first change that can't be made. The
        // changes before it were possible by themselves and still must leave no trace.
        size_t refused;
    } cases[] = {
        {"staff number taken", {addCrew("C2"), addCrew("C1")}, Outcome::keyTaken, 1},
        {"certificate number taken", {addCrew("C2"), addCert("A1", "C2")}, Outcome::keyTaken, 1},
        {"taken within the list",
         {addCrew("C2"), addCert("T1", "C2"), addCert("T1", "C2")},
         Outcome::keyTaken,
         2},
        {"owner missing", {addCert("T1", "C1"), addCert("T2", "C9")}, Outcome::ownerNotFound, 1},
        {"invalid certificate",
         {addCrew("C2"), addCert("T1", "C2", "2023-01-01")},
         Outcome::invalid,
         1},
        {"owner deleted earlier in the list",
         {addCrew("C2"), {Change::deleteCrew, "C1", {}}, addCert("T1", "C1")},
         Outcome::ownerNotFound,
         2},
        {"long list, staff number taken", longList(addCrew("C1")), Outcome::keyTaken, 40},
        {"long list, taken within it", longList(addCert("X7", "N3")), Outcome::keyTaken, 40},
        {"long list, owner missing", longList(addCert("Y1", "N99")), Outcome::ownerNotFound, 40},
        {"long list, taken after a deletion",
         [] {
             // The first long list deletes A1 at position 40. The second begins at 41 with N0,
             // which the first has already added, so the whole is refused there and the N5 at the
             // end is never reached.
             std::vector<Change> changes = longList({Change::deleteCert, "A1", {}});
             for (Change& change : longList(addCrew("N5"))) changes.push_back(change);
             return changes;
         }(),
         Outcome::keyTaken, 41},
        {"deleted, then its number taken again",
         {{Change::deleteCert, "A1", {}}, addCert("A1", "C1"), addCrew("C1")},
         Outcome::keyTaken,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        const std::string crewText = f.manager.crewText();
        const std::string certText = f.manager.certText();
        // The text alone can't tell an untouched file from one written again with the same
        // contents, so the stamp is compared too.
        const FileStamp stamp = stampOf(f.dir.file("crew.txt"));
        const ChangeResult result = f.manager.apply(c.changes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.refusedChange, c.refused);
        EXPECT_EQ(f.dir.read("crew.txt"), kCrew);
        EXPECT_EQ(f.dir.read("cert.txt"), kCerts);
        EXPECT_TRUE(stampOf(f.dir.file("crew.txt")) == stamp);
        EXPECT_FALSE(f.dir.exists("journal.txt"));
        EXPECT_EQ(f.manager.crewText(), crewText);
        EXPECT_EQ(f.manager.certText(), certText);
        // What stays in memory is the register as it was: the next change saves only itself.
        ASSERT_EQ(f.manager.apply(addCrew("C3")).outcome, Outcome::saved);
        EXPECT_EQ(f.dir.read("crew.txt"), ends(kCrew + "C3\t李四\t男\t1990-01-02\t水手\t139\n"));
        EXPECT_EQ(f.dir.read("cert.txt"), ends(kCerts));
    }
}

TEST(ChangeList, ManyAdditionsWithLinesThatMakeNoRecordKeptAside) {
    Folder f;
    // The damaged line makes no record, yet load still succeeds and keeps the line in
    // crewRejected.
    f.dir.write("crew.txt", kCrew + "damaged\n");
    ASSERT_TRUE(f.manager.load());
    // A refused list keeps the lines to be moved aside; a saved one moves them.
    ASSERT_EQ(f.manager.apply({addCrew("C2"), addCrew("C2")}).outcome, Outcome::keyTaken);
    EXPECT_EQ(f.manager.crewRejected.size(), 1u);
    std::vector<Change> changes;
    for (int i = 0; i < 2000; ++i) {
        // Appended, not "N" + ...: MinGW's GCC 12 warns falsely (-Wrestrict) on that form.
        const std::string number = std::to_string(i);
        const std::string id = std::string("N").append(number);
        changes.push_back(addCrew(id));
        changes.push_back(addCert(std::string("X").append(number), id));
    }
    const ChangeResult result = f.manager.apply(changes);
    ASSERT_EQ(result.outcome, Outcome::saved);
    // One record for each change: 2000 crew members and 2000 certificates.
    EXPECT_EQ(result.records.size(), 4000u);
    // Read back by a second manager, so the counts come from the files and not from memory: 2000
    // members and C1 make 2001, and N1999 in last place shows that the order of the list is kept.
    CrewManager reread(f.dir.file("crew.txt"), f.dir.file("cert.txt"));
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.crews.size(), 2001u);
    EXPECT_EQ(reread.crews.back()->id, "N1999");
    ASSERT_EQ(reread.crews.back()->certs.size(), 1u);
    EXPECT_EQ(reread.crews.back()->certs[0]->certNo, "X1999");
    // Searched for rather than compared whole, since the moved line isn't the only text in that
    // file.
    EXPECT_NE(f.dir.read("crew.txt.rejected").find("damaged"), std::string::npos);
}
