// A session whose database goes away, or stays busy, while it runs: every screen it can only
// draw from memory says so and when that memory was read, and the dialogues' failures name the
// database.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "database_proxy.h"
#include "database_session.h"
#include "database_store.h"
#include "harness.h"
#include "storage/pg_connection.h"

namespace {

std::map<std::string, std::string> smallRegister() {
    return {{"user.txt", standardUsers()},
            {"crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "139") +
                             crewLine("C002", "李明", "男", "1990-06-01", "大副", "138")},
            {"cert.txt", certLine("A1", "C001", 3, "培训合格证", "2024-01-01", dayFromToday(10),
                                  "海事局", "消防", "") +
                             certLine("A2", "C002", 3, "培训合格证", "2024-01-01", dayFromToday(-3),
                                      "海事局", "救生", "")}};
}

// A marker no message carries: the forwarder then cuts nothing, it only forwards.
constexpr const char* kNoMarker = "no message carries this";

std::string clockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &parts);
    return text;
}

// The times the notices of a screen's output give, in order; a line that starts as the notice
// but is not one exactly gives an empty time. On the terminal each line ends in CR LF.
std::vector<std::string> noticeTimes(const std::string& out) {
    const std::string opening = "  注意：暂时连不上数据库，以下是 ";
    const std::string closing = " 读取的数据。\r\n";
    std::vector<std::string> times;
    for (size_t at = out.find(opening); at != std::string::npos; at = out.find(opening, at + 1)) {
        const std::string time = out.substr(at + opening.size(), 5);
        const bool clock = time.size() == 5 && time[2] == ':' &&
                           time.find_first_not_of("0123456789", 0) == 2 &&
                           time.find_first_not_of("0123456789", 3) == std::string::npos;
        const bool whole = out.compare(at + opening.size() + 5, closing.size(), closing) == 0;
        times.push_back(clock && whole ? time : "");
    }
    return times;
}

// Signs in as the administrator, through to the main menu.
void logIn(Session& session) {
    session.readUntil("账号：");
    session.answer("admin", "密码：");
    session.answer("adminpw", kChoice);
}

}  // namespace

// The run reaches the server through a forwarder. The crew list is read once; the forwarder then
// goes, and with it every way to the server. Each list, alert and statistics screen, and each
// report's message, and the main menu's figures, say the time of that read, right above what
// they show; the dialogues that cannot save say the database cannot be written. Once the server
// can be reached again, the next screen has no notice.
TEST(DatabaseUnreached, EveryScreenFromMemorySaysWhenItWasRead) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, smallRegister());
    auto forwarder =
        std::make_unique<CommitCutter>(store.dir.path, kNoMarker, CommitCutter::Cut::beforeCommit);
    ASSERT_TRUE(forwarder->listening());
    // The later host and port win: the run reaches the server through the forwarder.
    store.dir.write("brevinor.conf", "database = " + store.database->connection() + " " +
                                         forwarder->hostAndPort() + "\n");
    Session a(store.dir);
    logIn(a);
    a.answer("1", kChoice);
    const std::string readFrom = clockNow();
    const std::string fresh = a.answer("1", kPause);
    const std::string readUntil = clockNow();
    EXPECT_NE(fresh.find("张伟"), std::string::npos) << fresh;
    EXPECT_TRUE(noticeTimes(fresh).empty()) << fresh;
    a.answer("", kChoice);
    forwarder.reset();

    // Menu, choice, the lines after it, and what the screen ends with.
    const struct {
        const char* menu;  // the main menu's choice that opens it, or empty: the menu is open
        const char* choice;
        const char* lines;
        bool notice;
        const char* shown;
    } screens[] = {
        {"", "1", "", true, "  共 2 名船员。"},
        {"", "2", "C001\n", true, "张伟"},
        {"", "3", "C003\n新人\n男\n1990-01-01\n水手\n139\n", false,
         "  保存失败，数据库暂时无法写入。\r\n"},
        {"2", "1", "C002\n", true, "A2"},
        {"3", "1", "", true, "A2"},
        {"", "2", "", true, "A1"},
        {"", "3", "", true, "A1"},
        {"", "4", "", true, "  共 2 条记录。"},
        {"4", "1", "", true, "  船员总数：2 人"},
        {"", "2", "", true, "船长"},
        {"", "3", "", true, "培训合格证"},
        {"", "4", "C001\n", true, "A1"},
        {"5", "1", "", true, "  导出成功："},
        {"", "2", "", true, "  导出成功："},
        {"", "3", "", true, "  导出成功，共 2 条："},
        {"", "4", "", true, "  导出成功："},
        {"6", "1", "clerk\nclerkpw\n2\n", false, "  保存失败，数据库暂时无法写入。\r\n"},
        {"", "2", "op\nnewpw\n", false, "  保存失败，数据库暂时无法写入。\r\n"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::string(screen.menu) + "/" + screen.choice + " " + screen.lines);
        if (*screen.menu != '\0') {
            // The main menu's figures are from memory too.
            const std::string menu = a.answer("0", kChoice);
            EXPECT_EQ(noticeTimes(menu).size(), 1u) << menu;
            a.answer(screen.menu, kChoice);
        }
        // Each line once its question is there (keys typed ahead would wait for it anyway).
        std::string shown;
        std::string keys = std::string(screen.choice) + "\n" + screen.lines;
        for (size_t end; (end = keys.find('\n')) != std::string::npos; keys.erase(0, end + 1)) {
            shown += a.answer(keys.substr(0, end), end + 1 == keys.size() ? kPause : "：");
        }
        EXPECT_NE(shown.find(screen.shown), std::string::npos) << shown;
        const std::vector<std::string> times = noticeTimes(shown);
        if (screen.notice) {
            ASSERT_EQ(times.size(), 1u) << shown;
            EXPECT_TRUE(times[0] == readFrom || times[0] == readUntil) << times[0];
            EXPECT_LT(shown.find("  注意："), shown.find(screen.shown)) << shown;
        } else {
            EXPECT_TRUE(times.empty()) << shown;
        }
        a.answer("", kChoice);
    }

    // The server within reach again: the screens are read from it, without the notice.
    a.answer("0", kChoice);
    const CommitCutter back(store.dir.path, kNoMarker, CommitCutter::Cut::beforeCommit);
    ASSERT_TRUE(back.listening());
    a.answer("1", kChoice);
    const std::string again = a.answer("1", kPause);
    EXPECT_NE(again.find("  共 2 名船员。"), std::string::npos) << again;
    EXPECT_TRUE(noticeTimes(again).empty()) << again;
    EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.crew"), "2");
}

// A server that holds the history's table locked past the lock wait is as good as gone for
// that screen: it is drawn from memory, with the notice.
TEST(DatabaseUnreached, ABusyDatabaseGivesTheNoticeToo) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, smallRegister());
    Session a(store.dir);
    logIn(a);
    a.answer("3", kChoice);
    const std::string readFrom = clockNow();
    const std::string fresh = a.answer("1", kPause);
    const std::string readUntil = clockNow();
    EXPECT_TRUE(noticeTimes(fresh).empty()) << fresh;
    a.answer("", kChoice);
    PgConnection holder;
    std::string error;
    ASSERT_TRUE(holder.open(store.database->connection(), error)) << error;
    ASSERT_TRUE(holder.run("BEGIN").ok());
    ASSERT_TRUE(holder.run("LOCK TABLE brevinor.journal IN ACCESS EXCLUSIVE MODE").ok());
    const std::string busy = a.answer("1", kPause);
    const std::vector<std::string> times = noticeTimes(busy);
    ASSERT_EQ(times.size(), 1u) << busy;
    EXPECT_TRUE(times[0] == readFrom || times[0] == readUntil) << times[0];
    EXPECT_NE(busy.find("A2"), std::string::npos) << busy;
    a.answer("", kChoice);
    ASSERT_TRUE(holder.run("ROLLBACK").ok());
    EXPECT_TRUE(noticeTimes(a.answer("1", kPause)).empty());
}
