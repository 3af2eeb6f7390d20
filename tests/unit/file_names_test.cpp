/*
 * Checks the name a GBK file name gets on disk: the same bytes on Windows, and elsewhere UTF-8
 * when the locale variables select a UTF-8 locale the system has. The non-Windows tests set those
 * variables through scoped objects, so one case cannot affect the next.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>

namespace {

const std::string kGbkName = "证书清单_20240305_070809.txt";

}  // namespace

#ifdef _WIN32

TEST(FileNames, WindowsKeepsTheGbkBytes) { EXPECT_EQ(fileNameFromGbk(kGbkName), kGbkName); }

#else

namespace {

// UTF-8 bytes whatever the execution character set (GBK here).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Sets or (for nullptr) unsets an environment variable for the life of the object.
class EnvValue {
  public:
    EnvValue(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        // Tells a variable that was unset from one set to an empty text, so the destructor can
        // restore either state.
        had_ = old != nullptr;
        // Copied before the change below, because setenv and unsetenv may invalidate the pointer
        // getenv returned.
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvValue() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(FileNames, ConvertedOnlyWhereTheLocaleIsUtf8) {
    const std::string utf8Name = utf8(u8"证书清单_20240305_070809.txt");
    // Listed in order of precedence: with LC_ALL "C" and LANG "C.UTF-8", LC_ALL wins and the GBK
    // bytes stay.
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        std::string expected;
    } cases[] = {
        {"C.UTF-8", nullptr, nullptr, utf8Name},
        {nullptr, "C.UTF-8", "C", utf8Name},  // the character set is LC_CTYPE's
        {nullptr, nullptr, "C.UTF-8", utf8Name},
        {"C", nullptr, "C.UTF-8", kGbkName},
        {"POSIX", nullptr, nullptr, kGbkName},
        {nullptr, nullptr, nullptr, kGbkName},
        {"xx_XX.UTF-8", nullptr, nullptr, kGbkName},  // a locale this system does not have
    };
    for (const auto& c : cases) {
        // All three are set or unset in each round, so the settings of the machine running the
        // test cannot decide a case.
        EnvValue lcAll("LC_ALL", c.lcAll);
        EnvValue lcCtype("LC_CTYPE", c.lcCtype);
        EnvValue lang("LANG", c.lang);
        EXPECT_EQ(fileNameFromGbk(kGbkName), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(FileNames, KeepsWhatIsNotGbkAndLeavesTheProgramsLocale) {
    EnvValue lcAll("LC_ALL", "C.UTF-8");
    // "\x81" is a lead byte with no second byte, and \xff starts no GBK character. One bad byte
    // keeps the whole name, even the valid characters before it.
    const std::string cases[] = {"", "report.txt", "\x81", "证书\xff.txt"};
    for (const std::string& name : cases) EXPECT_EQ(fileNameFromGbk(name), name) << name;
    // A null locale only queries. Programs start in "C", so another answer would mean the
    // conversion had changed the global locale.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

#endif
