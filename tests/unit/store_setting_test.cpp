#include "storage/store_setting.h"

#include <gtest/gtest.h>

#include <string>

TEST(StoreSetting, ReadsOneDatabaseLineAmongBlanksAndComments) {
    // clang-format off
    const struct {
        std::string text;
        bool valid;
        bool database;
        std::string connection;
    } cases[] = {
        {"", true, false, ""},
        {"\n  \n\t\n", true, false, ""},
        {"# nothing but a comment\n", true, false, ""},
        {"database = host=/run/pg dbname=crew\n", true, true, "host=/run/pg dbname=crew"},
        {"database=postgresql:///crew", true, true, "postgresql:///crew"},  // no last LF
        {"  database\t=  service=brevinor  \r\n", true, true, "service=brevinor"},  // CR LF
        {"# office\r\n\r\ndatabase = dbname=a\r\n# after\r\n", true, true, "dbname=a"},
        {"   # an indented comment\n", true, false, ""},
        {"database = a=1 # not a comment\n", true, true, "a=1 # not a comment"},
        {"database =\n", false, false, ""},               // no connection string
        {"database = dbname=a\ndatabase = dbname=b\n", false, false, ""},  // two of them
        {"Database = dbname=a\n", false, false, ""},      // the key as written, lower case
        {"databases = dbname=a\n", false, false, ""},
        {"database dbname=a\n", false, false, ""},        // no equals sign
        {"store = files\n", false, false, ""},
        {"dbname=a\n", false, false, ""},
        {std::string("database = dbname=a\0b\n", 21), false, false, ""},  // a NUL byte
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StoreSetting setting;
        setting.connection = "untouched";
        ASSERT_EQ(parseStoreSetting(c.text, setting), c.valid);
        if (!c.valid) {
            EXPECT_EQ(setting.connection, "untouched");
            continue;
        }
        EXPECT_EQ(setting.database, c.database);
        EXPECT_EQ(setting.connection, c.connection);
    }
}
