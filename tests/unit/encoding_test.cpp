#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UTF-8 bytes whatever the execution character set (GBK here).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

TEST(Encoding, GbkToUtf8ShowsWhatIsNoGbkAsQuestionMarks) {
    const struct {
        std::string gbk;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"C001\t2026-01-01\r\n", "C001\t2026-01-01\r\n"},
        {"船员甲", utf8(u8"船员甲")},
        {"乙\xFF", utf8(u8"乙?")},    // a byte that begins no character
        {"\x81 乙", utf8(u8"? 乙")},  // a lead byte without its second byte
        {"乙\x81", utf8(u8"乙?")},    // cut off at the end
        {std::string(5000, 'a') + "船", std::string(5000, 'a') + utf8(u8"船")},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        if (c.shown.find('?') != std::string::npos) continue;  // the system's own stand-in there
#endif
        EXPECT_EQ(utf8FromGbk(c.gbk), c.shown) << c.gbk;
    }
}

TEST(Encoding, Utf8ToGbkOnlyWhatGbkCanHold) {
    const struct {
        std::string utf8;
        bool converts;
        std::string gbk;
    } cases[] = {
        {"", true, ""},
        {"admin", true, "admin"},
        {utf8(u8"管理员甲"), true, "管理员甲"},
        {utf8(u8"\U0001F600"), false, ""},  // no GBK form
        {"\xE7\xAE", false, ""},            // cut off in the middle of a character
        {"管理员", false, ""},              // GBK bytes are no UTF-8
    };
    for (const auto& c : cases) {
        std::string gbk = "unchanged";
        EXPECT_EQ(gbkFromUtf8(c.utf8, gbk), c.converts) << c.utf8;
        EXPECT_EQ(gbk, c.converts ? c.gbk : "unchanged") << c.utf8;
        if (c.converts) {
            std::string back;
            EXPECT_TRUE(utf8FromGbkExactly(gbk, back));
            EXPECT_EQ(back, c.utf8);
        }
    }
}
