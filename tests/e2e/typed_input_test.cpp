// Typed input that must change nothing: input that ends in the middle of a dialogue, and
// control bytes typed into a value; and stored control bytes that must not reach the terminal.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "crew_cert_screens.h"
#include "harness.h"

namespace {

void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001") +
                              crewLine("C002", "李四", "男", "1990-06-01", "大副", "13800000002"));
    dir.write("cert.txt", certLine("H001", "C001", 2, "健康证", dayFromToday(-300),
                                   dayFromToday(100), "某海事局", "某医院", "合格") +
                              certLine("T-1", "C002", 3, "培训", "2020-01-01", dayFromToday(91),
                                       "培训中心", "基本安全", ""));
}

// A dialogue that changes data: the main-menu and menu choices that open it, and an answer for
// each of its questions that together make a change.
struct Dialogue {
    const char* name;
    std::string opening;
    std::vector<std::string> answers;
    std::vector<size_t> typedFields;  // answers stored as typed (not lookups, choices or y/n)
};

std::vector<Dialogue> dialogues() {
    return {
        {"crew add",
         "1\n3\n",
         {"C009", "新人", "男", "1990-01-01", "水手", "139"},
         {0, 1, 2, 3, 4, 5}},
        {"crew edit",
         "1\n4\n",
         {"C001", "新名", "女", "1991-01-01", "大副", "138"},
         {1, 2, 3, 4, 5}},
        {"crew delete", "1\n5\n", {"C001", "y"}, {}},
        {"certificate add, competency",
         "2\n2\n",
         {"C001", "1", "N-1", "船长证", "2024-01-01", "2027-01-01", "海事局", "船长", "远洋"},
         {2, 3, 4, 5, 6, 7, 8}},
        {"certificate add, training",
         "2\n2\n",
         {"C002", "3", "N-3", "", "2024-01-01", "2027-01-01", "培训中心", "消防"},
         {}},
        {"certificate edit",
         "2\n3\n",
         {"H001", "新名", "新局", dayFromToday(-200), dayFromToday(200), "新医院", "合格"},
         {1, 2, 3, 4, 5, 6}},
        {"certificate delete", "2\n4\n", {"H001", "y"}, {}},
        {"account create", "6\n1\n", {"newbie", "newpw", "1"}, {0, 1}},
        {"password change", "6\n2\n", {"admin", "newpw"}, {1}},
    };
}

std::string joinLines(const std::vector<std::string>& lines, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += lines[i] + "\n";
    return text;
}

bool hasControlByteButLF(const std::string& text) {
    for (char c : text) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == '\x7f') return true;
    }
    return false;
}

}  // namespace

TEST(EndedInput, InputEndingAtAnyQuestionOfADialogueChangesNoFile) {
    for (const Dialogue& d : dialogues()) {
        Workdir dir;
        writeRegister(dir);
        const std::map<std::string, std::string> before = dir.files();
        for (size_t answered = 0; answered < d.answers.size(); ++answered) {
            const RunResult r = dir.run(kAdminLogin + d.opening + joinLines(d.answers, answered));
            EXPECT_EQ(r.status, 0) << d.name << ", " << answered << " answered";
            EXPECT_NE(r.out.find("感谢使用，再见！"), std::string::npos) << d.name;
            EXPECT_EQ(dir.files(), before) << d.name << ", " << answered << " answered";
        }
        // Every answer given, the same dialogue does change the files.
        dir.run(kAdminLogin + d.opening + joinLines(d.answers, d.answers.size()));
        EXPECT_NE(dir.files(), before) << d.name << ", all answered";
    }
}

TEST(TypedInput, ControlBytesTypedIntoAnyValueAreRefused) {
    const std::string controls[] = {"\x1b[2J", "\x07", "\x7f", std::string(1, '\0')};
    for (const Dialogue& d : dialogues()) {
        if (d.typedFields.empty()) continue;
        Workdir dir;
        writeRegister(dir);
        const std::map<std::string, std::string> before = dir.files();
        // One run tries every field with every byte: each attempt is refused and the menu
        // shown again (the menus pause only at a terminal).
        std::string input = kAdminLogin + d.opening.substr(0, 2);
        int attempts = 0;
        for (size_t field : d.typedFields) {
            for (const std::string& control : controls) {
                std::vector<std::string> answers = d.answers;
                answers[field] = answers[field].substr(0, 3) + control + "x";
                input += d.opening.substr(2) + joinLines(answers, answers.size());
                ++attempts;
            }
        }
        const RunResult r = dir.run(input + "0\n0\n");
        EXPECT_EQ(countOf(r.out, "  输入内容不能包含控制字符。\n"), attempts) << d.name;
        EXPECT_EQ(dir.files(), before) << d.name;
    }
}

TEST(TypedInput, StoredControlBytesShowAsQuestionMarksOnEveryScreenAndStayInTheFiles) {
    Workdir dir;
    const std::string account = "ad\x1b]0;pwn\x07min";
    dir.write("user.txt", userLine(account, "adminpw", 1));
    dir.write("crew.txt", crewLine("C001", "张\x1b[2J伟", std::string("男\0", 3), "1985-04-12",
                                   "船\x07长", "138\x7f") +
                              crewLine("C002", "李四", "男", "1990-06-01", "大\x1b[H副", "139"));
    const std::string certs = certLine("H001", "C001", 2, "健康\x1b证", dayFromToday(-300),
                                       dayFromToday(10), "某\x07局", "医\x7f院", "合格") +
                              certLine("C-1", "C001", 1, "船长证", "2020-01-01", dayFromToday(-3),
                                       "局", "船\x1b]2;x\x07长", std::string("远\0洋", 5)) +
                              certLine("T-1", "C002", 3, "培训", "2020-01-01", dayFromToday(91),
                                       "中心", "基本\x08安全", "");
    dir.write("cert.txt", certs);
    const std::string crewFile = dir.read("crew.txt");

    const RunResult r =
        dir.run(account + "\nadminpw\n" +
                "1\n1\n2\n张\n0\n"                               // crew list, search
                "2\n1\nC001\n1\nC002\n3\nH001\n\n\n\n\n\n\n0\n"  // certificates, edit
                "3\n4\n0\n"                                      // all certificates by days
                "4\n2\n0\n"                                      // head count by rank
                "5\n1\n0\n0\n");                                 // crew list report
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(hasControlByteButLF(r.out));
    for (const char* shown :
         {"欢迎您，ad?]0;pwn?min", "当前用户：ad?]0;pwn?min", "张?[2J伟  ", "男?  ", "船?长",
          "138?", "姓名：张?[2J伟   职务：船?长", "体检机构:医?院", "签发机关：某?局",
          "职务:船?]2;x?长  适用船型:远?洋", "培训项目:基本?安全",
          "证书名称[健康?证]: 签发机关[某?局]: ", "大?[H副", "  修改已保存。"}) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    }
    // The values kept at the edit are written back byte for byte, and reports keep them too.
    EXPECT_EQ(dir.read("cert.txt"), certs);
    EXPECT_EQ(dir.read("crew.txt"), crewFile);
    bool reported = false;
    for (const auto& [name, content] : dir.files()) {
        if (name.rfind("船员台账", 0) == 0)
            reported = content.find("张\x1b[2J伟") != std::string::npos;
    }
    EXPECT_TRUE(reported);

    // The change history lists what the journal keeps, control bytes and all, as the screens do.
    const std::string journal = dir.read("journal.txt");
    EXPECT_NE(journal.find(account), std::string::npos);
    // Its edit above kept every value, so history lists it under a change of its own.
    dir.write("journal.txt", journal + "2026-01-02 03:04:05\t" + account +
                                 "\t修改船员\tC002\tC002\t李四\t男\t"
                                 "1990-01-01\t大\x1b[H副\t139\tC002\t李四\t男\t1990-01-01\t"
                                 "大副\t13\x07" +
                                 dataLineEnd());
    RunOptions history;
    history.args = {"history"};
    const RunResult h = dir.run("", history);
    EXPECT_FALSE(hasControlByteButLF(h.out));
    for (const char* shown : {"ad?]0;pwn?min", "职务：大?[H副 → 大副", "电话：139 → 13?"}) {
        EXPECT_NE(h.out.find(shown), std::string::npos) << shown;
    }
}

// On a pipe nothing is edited: the bytes of a line are the answer, and one holding a control
// byte (Backspace, a cursor key's Escape) is refused whole, as before.
TEST(TypedInput, KeysOnAPipeAreTakenByteForByte) {
    const struct {
        std::string keys;
        bool refused;
    } cases[] = {
        {"李卫冬\x7f东", true},
        {"李卫冬\x08东", true},
        {"李东\x1b[D卫", true},
        {"张\x1b[A三", true},
        {"旧名\x15新名", true},
        {"\xc0"
         "a",
         false},
        {"李\x80\xff", false},
        {"\xc0", false},
        {"张 三", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        Workdir dir;
        writeRegister(dir);
        const std::string crew = dir.read("crew.txt");
        const RunResult r = dir.run(std::string(kAdminLogin) + "1\n3\nN1\n" + c.keys +
                                    "\n男\n1990-01-02\n水手\n139\n");
        EXPECT_EQ(countOf(r.out, "  输入内容不能包含控制字符。\n"), c.refused ? 1 : 0);
        EXPECT_EQ(
            dir.read("crew.txt"),
            c.refused ? crew : crew + crewLine("N1", c.keys, "男", "1990-01-02", "水手", "139"));
    }
}
