/*
 * Runs the crew, certificate and account files through real files in a temporary directory: what
 * the loaders accept, skip or replace, what a save writes, and what stays on disk when a save
 * fails. Most tests write the files as text, load them into a CrewManager and compare either its
 * contents, flattened by describe, or the bytes a save leaves. Saving under a file-size limit
 * happens in a forked child, so that the limit does not stay on the test process. The account file
 * tests look at permission bits, and the last test at files changed under a loaded register.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "auth/auth_manager.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/fields.h"
#include "platform/files.h"
#include "storage/shared_folder.h"
#include "temp_dir.h"

namespace {

struct Loaded {
    bool ok;
    std::string crews;  // id/name/gender/birth/rank/phone per crew, then its certificates
};

// Flattens the register in its own order, so a comparison also catches crews or certificates that
// moved. Brackets hold a crew, and the braces after it the certificates it owns.
std::string describe(const CrewManager& m) {
    std::string out;
    for (const Crew* c : m.crews) {
        out += "[" + c->id + "|" + c->name + "|" + c->gender + "|" + c->birthDate.toString() + "|" +
               c->rank + "|" + c->phone + "]";
        for (const Certificate* x : c->certs) {
            out += "{" + x->certNo + "|" + x->crewId + "|" + std::to_string(x->typeCode()) + "|" +
                   x->name + "|" + x->issueDate.toString() + "|" + x->expiryDate.toString() + "|" +
                   x->issuer + "|" + x->extra1() + "|" + x->extra2() + "}";
        }
    }
    return out;
}

// Overwrites both files, so that no case sees the data of the one before it.
Loaded load(const TempDir& dir, const std::string& crew, const std::string& cert) {
    dir.write("crew.txt", crew);
    dir.write("cert.txt", cert);
    CrewManager m(dir.file("crew.txt"), dir.file("cert.txt"));
    const bool ok = m.load();
    return {ok, describe(m)};
}

// The names in the directory, sorted and joined by blanks.
std::string namesIn(const TempDir& dir) {
    std::string joined;
    for (const std::string& name : dir.names()) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

}  // namespace

// One tab anywhere makes tabs the only separators: empty fields count and blanks are trimmed just
// at the ends of a field, so \" a b \\t c\\r\" gives \"a b\" and \"c\". Without a tab a run of
// blanks separates and makes no empty field.
TEST(Fields, SplitStrictlyByTabOrByBlanksWhenThereIsNoTab) {
    const struct {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\tb\tc", {"a", "b", "c"}},
        {"a\t\tc\t", {"a", "", "c", ""}},
        {" a b \t c\r", {"a b", "c"}},
        {"a  b\t c", {"a  b", "c"}},
        {"a   b c", {"a", "b", "c"}},
        {"  a\v\fb  \r", {"a", "b"}},
        {"", {}},
    };
    // Shared by all the cases, so splitFields also has to drop earlier results: the empty line
    // comes after one with two fields and must leave none.
    std::vector<std::string_view> got;
    for (const auto& c : cases) {
        splitFields(c.line, got);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.fields) << c.line;
    }
}

TEST(DataFiles, LoaderEdgeCases) {
    TempDir dir;
    const struct {
        const char* what;
        std::string crew, cert, expected;
    } cases[] = {
        {"LF and CR LF load the same; blank lines skipped; last line without LF",
         "C1\t甲\t男\t1985-04-12\t船长\t139\r\n\r\n   \t \nC2\t乙\t女\t1990-01-02\t大副\t138", "",
         "[C1|甲|男|1985-04-12|船长|139][C2|乙|女|1990-01-02|大副|138]"},
        {"five fields skipped, seven load six",
         "C1\t甲\t男\t1985-04-12\t船长\nC2\t乙\t女\t1990-01-02\t大副\t138\textra\n", "",
         "[C2|乙|女|1990-01-02|大副|138]"},
        {"a bad birth date loads as 1900-01-01", "C1\t甲\t男\t1990-02-30\t船长\t139\n", "",
         "[C1|甲|男|1900-01-01|船长|139]"},
        {"hand-written line split at blanks", "C1 甲  男 1985-04-12 船长   139\n", "",
         "[C1|甲|男|1985-04-12|船长|139]"},
        {"empty staff number skipped", "\t甲\t男\t1985-04-12\t船长\t139\n", "", ""},
        {"certificates: unknown holder, bad type, seven fields, bad dates",
         "C1\t甲\t男\t1985-04-12\t船长\t139\n",
         "X1\tC9\t1\tn\t2024-01-01\t2025-01-01\ti\td\ts\n"
         "X2\tC1\t4\tn\t2024-01-01\t2025-01-01\ti\td\ts\n"
         "X3\tC1\tx\tn\t2024-01-01\t2025-01-01\ti\td\ts\n"
         "X4\tC1\t2\tn\t2024-01-01\t2025-01-01\ti\n"
         "X5\tC1\t3\tn\t2024-13-01\tbad\ti\t消防\t\n"
         "\tC1\t3\tn\t2024-01-01\t2025-01-01\ti\t消防\t\n"
         "X6\tC1\t1\tn\t2024-01-01\n",
         "[C1|甲|男|1985-04-12|船长|139]{X4|C1|2|n|2024-01-01|2025-01-01|i||}"
         "{X5|C1|3|n|1900-01-01|1900-01-01|i|消防|}"},
        {"a shared staff number: certificates go to the first",
         "C1\t甲\t男\t1985-04-12\t船长\t1\nC1\t乙\t女\t1985-04-12\t大副\t2\n",
         "X1\tC1\t3\tn\t2024-01-01\t2025-01-01\ti\t消防\t\n",
         "[C1|甲|男|1985-04-12|船长|1]{X1|C1|3|n|2024-01-01|2025-01-01|i|消防|}"
         "[C1|乙|女|1985-04-12|大副|2]"},
    };
    for (const auto& c : cases) {
        const Loaded got = load(dir, c.crew, c.cert);
        // Skipped lines do not make a load fail, so every case expects true, even the one that
        // loads no crew.
        EXPECT_TRUE(got.ok) << c.what;
        EXPECT_EQ(got.crews, c.expected) << c.what;
    }
}

TEST(DataFiles, MissingFiles) {
    TempDir dir;
    CrewManager noCrew(dir.file("crew.txt"), dir.file("cert.txt"));
    // Without the crew file there is no register to work on, so the load fails, unlike the missing
    // certificate file below.
    EXPECT_FALSE(noCrew.load());
    dir.write("crew.txt", "C1\t甲\t男\t1985-04-12\t船长\t139\n");
    CrewManager noCert(dir.file("crew.txt"), dir.file("cert.txt"));
    EXPECT_TRUE(noCert.load());  // no certificate file means no certificates
    EXPECT_EQ(noCert.crews.size(), 1u);
}

// Certificates are written in the order of the crews, and within a crew in the order they were
// read. T2 comes first in the input but belongs to the second crew, so it is written last.
TEST(DataFiles, SaveGroupsByCrewAndRoundTripsEmptyAndBlankValues) {
    TempDir dir;
    dir.write("crew.txt", "C1\t甲 乙\t男\t1985-04-12\t船长\t\nC2\t丙\t\t1990-01-02\t大 副\t138\n");
    dir.write("cert.txt",
              "T2\tC2\t3\t培训\t2024-01-01\t2029-01-09\t\t基本 安全\t\n"
              "H1\tC1\t2\t健康证\t2024-05-01\t2026-04-30\t某海事局\t某医院\t合格\n"
              "A1\tC1\t1\t适任\t2024-01-01\t2029-01-01\t局\t船长\t远洋\n");
    CrewManager m(dir.file("crew.txt"), dir.file("cert.txt"));
    ASSERT_TRUE(m.load());
    ASSERT_TRUE(m.save());
    EXPECT_EQ(dir.read("crew.txt"),
              "C1\t甲 乙\t男\t1985-04-12\t船长\t\nC2\t丙\t\t1990-01-02\t大 副\t138\n");
    EXPECT_EQ(dir.read("cert.txt"),
              "H1\tC1\t2\t健康证\t2024-05-01\t2026-04-30\t某海事局\t某医院\t合格\n"
              "A1\tC1\t1\t适任\t2024-01-01\t2029-01-01\t局\t船长\t远洋\n"
              "T2\tC2\t3\t培训\t2024-01-01\t2029-01-09\t\t基本 安全\t\n");
    // A second manager reads the saved files from scratch, so empty values and blanks inside
    // values have to survive the disk and not just the memory.
    CrewManager again(dir.file("crew.txt"), dir.file("cert.txt"));
    ASSERT_TRUE(again.load());
    EXPECT_EQ(describe(again), describe(m));
    EXPECT_EQ(namesIn(dir), "brevinor.lock cert.txt crew.txt");
}

TEST(DataFiles, EmptyRegisterSavesTwoEmptyFilesKeepingPermissions) {
    TempDir dir;
    dir.write("crew.txt", "C1\t甲\t男\t1985-04-12\t船长\t1\n");
    chmod(dir.file("crew.txt").c_str(), 0640);
    CrewManager m(dir.file("crew.txt"), dir.file("cert.txt"));
    ASSERT_TRUE(m.load());
    // crews holds plain pointers and clear does not free what they point to, so the crew is
    // deleted first.
    delete m.crews[0];
    m.crews.clear();
    ASSERT_TRUE(m.save());
    EXPECT_EQ(dir.read("crew.txt"), "");
    EXPECT_EQ(dir.read("cert.txt"), "");
    struct stat st;
    ASSERT_EQ(stat(dir.file("crew.txt").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Saves in a child process with a file-size limit; the exit code carries save's result.
int saveUnderSizeLimit(const TempDir& dir, rlim_t limit) {
    // A lowered hard limit cannot be raised again without privileges, so it is set in a process
    // that ends right after the save.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal kills the process at the first write past the limit. Ignored, the
        // write fails with an error instead and save can report it.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        CrewManager m(dir.file("crew.txt"), dir.file("cert.txt"));
        // A code of its own, so that a failed load is not taken for a failed save.
        if (!m.load()) _exit(3);
        m.crews[0]->name = "新名字";  // something to write
        // _exit leaves without running the exit handlers or flushing the output buffers copied
        // from the test process, which would otherwise print twice.
        _exit(m.save() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 stands for a child that was killed by a signal, which none of the expected results match.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataFiles, FailedSaveLeavesBothOldFilesWhole) {
    TempDir dir;
    std::string crew = "C1\t甲\t男\t1985-04-12\t船长\t1\n";
    std::string cert;
    // 200 lines of more than 40 bytes each come to over 8000 bytes, far past the limit of 1000,
    // while the single crew line stays well below it.
    for (int i = 0; i < 200; ++i) {
        cert += "N" + std::to_string(i) + "\tC1\t3\t培训\t2024-01-01\t2029-01-09\t局\t消防\t\n";
    }
    dir.write("crew.txt", crew);
    dir.write("cert.txt", cert);
    // The crew file fits under the limit, the certificate file does not.
    EXPECT_EQ(saveUnderSizeLimit(dir, 1000), 1);
    // The new crew text would have fitted, yet the old one must still be there: the two files
    // change together or not at all.
    EXPECT_EQ(dir.read("crew.txt"), crew);
    EXPECT_EQ(dir.read("cert.txt"), cert);
    EXPECT_EQ(namesIn(dir), "brevinor.lock cert.txt crew.txt");

    // A directory in the lock file's place: no lock, no save.
    rename(dir.file("brevinor.lock").c_str(), dir.file("lock.saved").c_str());
    mkdir(dir.file("brevinor.lock").c_str(), 0755);
    // No size limit this time, so the missing lock is the one thing that can make the save fail.
    EXPECT_EQ(saveUnderSizeLimit(dir, RLIM_INFINITY), 1);
    EXPECT_EQ(dir.read("crew.txt"), crew);
    EXPECT_EQ(dir.read("cert.txt"), cert);
    rmdir(dir.file("brevinor.lock").c_str());
    rename(dir.file("lock.saved").c_str(), dir.file("brevinor.lock").c_str());

    // Temporary files a killed run left are removed by the next save; a file that only looks
    // like one is not this program's and stays.
    dir.write("crew.txt.tmp-4242-1-0a1b2c3d", "half a line");
    dir.write("cert.txt.tmp-77-3-deadbeef", "half a line");
    dir.write("crew.txt.tmp", "someone else's");
    EXPECT_EQ(saveUnderSizeLimit(dir, RLIM_INFINITY), 0);
    EXPECT_EQ(dir.read("crew.txt"), "C1\t新名字\t男\t1985-04-12\t船长\t1\n");
    EXPECT_EQ(dir.read("cert.txt"), cert);
    EXPECT_EQ(namesIn(dir), "brevinor.lock cert.txt crew.txt crew.txt.tmp");
}

TEST(DataFiles, AccountFileIsClosedToOthersFromItsFirstByte) {
    // A fixed mask makes the expected modes independent of the shell that runs the tests. It
    // belongs to the whole process, so it is put back at the end.
    const mode_t oldMask = umask(022);
    TempDir dir;
    // The staged copy while it is being written.
    {
        StagedFile staged;
        ASSERT_TRUE(staged.open(dir.file("user.txt"), accountFileOwnership(dir.file("user.txt"))));
        struct stat st;
        ASSERT_EQ(stat(staged.tempPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A hand-written account file open to all, its clear password hashed at start-up: its
    // owner and group keep their bits, others lose theirs.
    const struct {
        mode_t before;
        mode_t after;
    } modes[] = {{0644, 0640}, {0660, 0660}, {0604, 0600}, {0600, 0600}};
    struct stat st;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.before);
        dir.write("user.txt", "admin\tadminpw\t1\n");
        chmod(dir.file("user.txt").c_str(), m.before);
        AuthManager auth(dir.file("user.txt"));
        ASSERT_TRUE(auth.load());
        // The load alone has already rewritten the file; no save is called here.
        EXPECT_EQ(dir.read("user.txt").find("adminpw"), std::string::npos);
        ASSERT_EQ(stat(dir.file("user.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, m.after);
    }
    // A new account file: the office's group may read it where it may write crew.txt.
    for (const mode_t crewMode : {0644, 0664}) {
        SCOPED_TRACE(crewMode);
        dir.write("crew.txt", "");
        chmod(dir.file("crew.txt").c_str(), crewMode);
        AuthManager auth(dir.file("user.txt"));
        // Removed so that save has to create the file and cannot take over the mode of an old one.
        unlink(dir.file("user.txt").c_str());
        ASSERT_TRUE(auth.save());
        ASSERT_EQ(stat(dir.file("user.txt").c_str(), &st), 0);
        // Write permission for the group on crew.txt decides: 0664 gives 0660, while 0644 lets the
        // group only read and gives 0600.
        EXPECT_EQ(st.st_mode & 0777, crewMode == 0664 ? 0660u : 0600u);
    }
    umask(oldMask);
}

TEST(DataFiles, ContentsInMemoryLoadAsTheFilesDo) {
    TempDir dir;
    // Mixes good lines with an unreadable one, an empty one and a CR LF ending, so that both ways
    // of loading have to agree on what they reject as well.
    const std::string crew =
        "C1\t张伟\t男\t1985-04-12\t船长\t138\nbad line\n\nC2\t李四\t女\t1990-01-01\t\t\r\n";
    const std::string cert =
        "K1\tC1\t3\t培训\t2020-01-01\t2030-01-01\t局\t消防\t\nK2\tNOBODY\t1\tx\n";
    dir.write("crew.txt", crew);
    dir.write("cert.txt", cert);
    CrewManager fromFiles(dir.file("crew.txt"), dir.file("cert.txt"));
    ASSERT_TRUE(fromFiles.load());
    CrewManager fromText("crew.txt", "cert.txt");
    fromText.loadText(crew, cert);
    ASSERT_EQ(fromText.crews.size(), 2u);
    EXPECT_EQ(fromText.crewText(), fromFiles.crewText());
    EXPECT_EQ(fromText.certText(), fromFiles.certText());
    EXPECT_EQ(fromText.crewRejected, fromFiles.crewRejected);
    EXPECT_EQ(fromText.certRejected, fromFiles.certRejected);
    ASSERT_TRUE(fromFiles.save());
    EXPECT_EQ(dir.read("crew.txt"), fromText.crewText());  // what a save writes
    EXPECT_EQ(dir.read("cert.txt"), fromText.certText());
}

TEST(DataFiles, ARereadNamesNewUnreadableLinesAndRefusesAPlantedLink) {
    TempDir dir;
    const std::string crew = "C1\t张伟\t男\t1985-04-12\t船长\t1\n";
    dir.write("crew.txt", crew);
    dir.write("cert.txt", "");
    CrewManager m(dir.file("crew.txt"), dir.file("cert.txt"));
    int told = 0;
    // Set before the first load, so the count of 1 further down also shows that loading clean
    // files told nothing.
    m.onUnreadableLines = [&told] { ++told; };
    ASSERT_TRUE(m.load());

    // Another run's files bring a line that makes no record: named before the next screen.
    dir.write("crew.txt", crew + "C2\t李四\n");
    m.refresh();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(m.crewRejected, std::vector<std::string>{"C2\t李四"});
    m.refresh();  // nothing changed since: nothing to tell
    EXPECT_EQ(told, 1);

    // A link someone else made in crew.txt's place is neither read nor written through.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another account";
    dir.write("elsewhere", crew + "C3\t王五\t男\t1990-01-01\t水手\t3\n");
    unlink(dir.file("crew.txt").c_str());
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("crew.txt").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    ASSERT_EQ(lchown(dir.file("crew.txt").c_str(), 1234, 1234), 0);
    m.refresh();
    // The target holds two crews, so a count of one means the link was not followed and the
    // register in memory was kept.
    EXPECT_EQ(m.crews.size(), 1u);
    EXPECT_EQ(m.unreadableFile, dir.file("crew.txt"));
    EXPECT_FALSE(m.save());
    EXPECT_EQ(dir.read("elsewhere"), crew + "C3\t王五\t男\t1990-01-01\t水手\t3\n");
    // The same link made by this run's own account is followed.
    ASSERT_EQ(lchown(dir.file("crew.txt").c_str(), 0, 0), 0);
    m.refresh();
    EXPECT_EQ(m.crews.size(), 2u);
    EXPECT_TRUE(m.save());
    struct stat st;
    // lstat looks at the link and not at its target, so this shows that the save did not put a
    // plain file in the link's place.
    ASSERT_EQ(lstat(dir.file("crew.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
