// A UTF-8 terminal with no converter in between: the menus speak UTF-8 there, while the files,
// pipes and a terminal in another locale keep GBK.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "platform/encoding.h"
#include "terminal.h"

namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The columns a UTF-8 terminal gives the text, by the C library's wcwidth.
int shownColumns(const std::string& text) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::mbstate_t state{};
    int columns = 0;
    for (size_t i = 0; i < text.size();) {
        wchar_t wide = 0;
        const size_t used = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        if (used == 0 || used > text.size() - i) {
            columns = -1000;  // not UTF-8
            break;
        }
        columns += ::wcwidth(wide);
        i += used;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return columns;
}

// The line of the shown text that holds the key, without its line end.
std::string lineWith(const std::string& shown, const std::string& key) {
    const size_t at = shown.find(key);
    if (at == std::string::npos) return "<" + key + " missing>";
    const size_t start = shown.rfind('\n', at) + 1;
    return shown.substr(start, shown.find_first_of("\r\n", at) - start);
}

// The data-file field of a crew line, tab-separated.
std::string fieldOf(const std::string& file, const std::string& id, size_t index) {
    const size_t at = file.find(id + "\t");
    if (at == std::string::npos) return "<" + id + " missing>";
    std::string line = file.substr(at, file.find('\n', at) - at);
    for (size_t i = 0; i < index; ++i) line = line.substr(line.find('\t') + 1);
    return line.substr(0, line.find('\t'));
}

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// The session's answers after the login, in the terminal's encoding: a crew member added, with a
// name first refused for a character GBK has not, then typed with a Backspace, and the list.
struct Session {
    std::string refusedName, name, gender, rank;
};

// Runs the session at a terminal and returns the crew list as it was shown.
std::string addAndList(Terminal& term, const Session& s, std::string (*enc)(const char8_t*)) {
    term.readUntil(enc(u8"账号："));
    term.type("chief\r");
    term.readUntil(enc(u8"密码："));
    term.type("pass1234\r");
    term.readUntil(enc(u8"请选择："));
    term.type("1\r");
    term.readUntil(enc(u8"请选择："));
    term.type("3\r");
    term.readUntil(enc(u8"工号："));
    term.type("C101\r");
    term.readUntil(enc(u8"姓名："));
    if (!s.refusedName.empty()) {
        term.type(s.refusedName + "\r");
        EXPECT_NE(term.readUntil(enc(u8"姓名：")).find(enc(u8"  输入内容含有无法保存的字符。")),
                  std::string::npos);
    }
    term.type(s.name + "\r");  // byte by byte: a character comes in pieces
    term.paste(s.gender + "\r1990-01-02\r" + s.rank + "\r139\r");
    EXPECT_NE(term.readUntil(enc(u8"按回车键继续...")).find(enc(u8"新增成功")), std::string::npos);
    term.type("\r1\r");
    const std::string list = term.readUntil(enc(u8"按回车键继续..."));
    term.type("\r0\r0\r");
    term.readUntil(enc(u8"再见！"));
    return list;
}

std::string asUtf8(const char8_t* text) { return utf8(text); }
std::string asGbk(const char8_t* text) {
    std::string gbk;
    EXPECT_TRUE(gbkFromUtf8(utf8(text), gbk));
    return gbk;
}

}  // namespace

TEST(TerminalUtf8, InitLoginAndAListInUtf8WithTheFilesInGbk) {
    Workdir dir;
    Terminal init(dir, false, "C.UTF-8", {"init"});
    init.readUntil(utf8(u8"管理员账号："));
    init.type("chief\r");
    init.readUntil(utf8(u8"密码："));
    init.type("pass1234\r");
    init.readUntil(utf8(u8"再次输入密码："));
    init.type("pass1234\r");
    EXPECT_NE(init.readUntil(utf8(u8"。")).find(utf8(u8"已建立登记册，管理员：chief")),
              std::string::npos);
    EXPECT_TRUE(exitedWith(init.wait(), 0));
    const std::string freshRegister = dir.read("user.txt");

    Terminal term(dir, false, "C.UTF-8");
    const Session keys = {utf8(u8"李\uD55C"), utf8(u8"李卫冬\x7f东"), utf8(u8"男"),
                          utf8(u8"“合格”水手")};
    const std::string list = addAndList(term, keys, asUtf8);
    EXPECT_TRUE(exitedWith(term.wait(), 0));

    // Lined up as the terminal shows them: the phone under its heading, though the quotation
    // marks are one column each here.
    const std::string heading = lineWith(list, utf8(u8"电话"));
    const std::string row = lineWith(list, "C101");
    EXPECT_EQ(shownColumns(before(heading, utf8(u8"电话"))), shownColumns(before(row, "139")))
        << heading << "\n"
        << row;
    EXPECT_EQ(shownColumns(before(heading, utf8(u8"已过期"))),
              shownColumns(row.substr(0, row.rfind('0'))));
    EXPECT_NE(row.find(utf8(u8"李卫东")), std::string::npos);
    EXPECT_NE(row.find(utf8(u8"“合格”水手")), std::string::npos);

    const std::string crew = dir.read("crew.txt");
    EXPECT_EQ(fieldOf(crew, "C101", 1), "李卫东");  // GBK, as every literal here
    EXPECT_EQ(fieldOf(crew, "C101", 4), "“合格”水手");
    EXPECT_EQ(countOf(crew, "\n"), 1);
    EXPECT_NE(dir.read("journal.txt").find("“合格”水手"), std::string::npos);
    EXPECT_EQ(dir.read("user.txt").substr(0, freshRegister.size()), freshRegister);
}

// A pipe keeps GBK whatever the locale, and so does a terminal in a locale that is not UTF-8:
// the same keys in GBK give the same bytes as a GBK console gets.
TEST(TerminalUtf8, PipesAndOtherLocalesKeepGbk) {
    // No pause waits for Enter where input is no terminal.
    const std::string keys =
        "chief\npass1234\n1\n3\nC101\n李卫东\n男\n1990-01-02\n“合格”水手\n139\n1\n0\n0\n";
    std::string pipedCrew;
    std::string pipedList;
    for (const char* locale : {"C", "C.UTF-8"}) {
        Workdir dir;
        dir.write("user.txt", userLine("chief", "pass1234", 1));
        dir.write("crew.txt", "");
        dir.write("cert.txt", "");
        RunOptions options;
        options.locale = locale;
        const RunResult piped = dir.run(keys, options);
        EXPECT_EQ(piped.status, 0) << locale;
        if (pipedList.empty()) {
            pipedList = piped.out;
            pipedCrew = dir.read("crew.txt");
        }
        EXPECT_EQ(piped.out, pipedList) << locale;
        EXPECT_EQ(dir.read("crew.txt"), pipedCrew) << locale;
    }
    // GBK, padded by bytes.
    EXPECT_NE(pipedList.find("C101    李卫东    男    1990-01-02    “合格”水手    139"),
              std::string::npos);

    Workdir dir;
    dir.write("user.txt", userLine("chief", "pass1234", 1));
    dir.write("crew.txt", "");
    dir.write("cert.txt", "");
    Terminal term(dir, false, "C");
    const Session gbkKeys = {"", "李卫冬\x7f东", "男", "“合格”水手"};
    const std::string list = addAndList(term, gbkKeys, asGbk);
    EXPECT_TRUE(exitedWith(term.wait(), 0));
    EXPECT_EQ(lineWith(list, "C101"), lineWith(pipedList, "C101"));
    EXPECT_EQ(lineWith(list, "工号"), lineWith(pipedList, "工号"));
    EXPECT_EQ(dir.read("crew.txt"), pipedCrew);
}
