/*
 * Checks the reading of the store setting, a text with at most one database line, and, in builds
 * with the database, the vetting of the connection string such a line gives. The first test covers
 * the line format alone and takes the connection string as it comes. The second covers which keys
 * that string may set, so a string the parser accepts can still be refused there.
 */
#include "storage/store_setting.h"

#include <gtest/gtest.h>

#include <string>

TEST(StoreSetting, ReadsOneDatabaseLineAmongBlanksAndComments) {
    // clang-format off
    const struct {
        // The line is split at its first equals sign, so the value may hold more of them, and a #
        // opens a comment only as the first thing on a line. The NUL row gives its length, 21,
        // because without it the string would end at the NUL and read as a valid line.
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
        // Serves both outcomes: a refused text must leave this value, while a valid text without a
        // database line must replace it with an empty one.
        setting.connection = "untouched";
        // The checks below depend on this answer, so a mismatch ends the test here, and the trace
        // names the row.
        ASSERT_EQ(parseStoreSetting(c.text, setting), c.valid);
        if (!c.valid) {
            EXPECT_EQ(setting.connection, "untouched");
            continue;
        }
        EXPECT_EQ(setting.database, c.database);
        EXPECT_EQ(setting.connection, c.connection);
    }
}

#ifdef BREVINOR_DATABASE
// Both forms libpq reads, with their quoting, are read as libpq reads them when connecting.
TEST(StoreSetting, ConnectionStringMaySetOnlyWhereTheServerIsAndHowItIsReached) {
    // clang-format off
    const struct {
        std::string connection;
        // Whether libpq can read the string at all. A string that reads well but sets a refused
        // key is still true here, with the key named in the next field.
        bool parsed;
        // The name alone, without its value, so a password in the string is not repeated. It is
        // found in a URI as well: clerk:Sekr1t@ gives password though that word never appears.
        std::string refused;  // the key named, or empty when every key may be set
    } cases[] = {
        {"host=/run/pg dbname=crew", true, ""},
        {"service=brevinor", true, ""},
        {"host=db.office port=5433 dbname=crew user=clerk connect_timeout=5 sslmode=verify-full "
         "sslrootcert=/etc/ca.pem sslcert=c sslkey=k sslcrl=r target_session_attrs=read-write "
         "hostaddr=10.0.0.1 application_name='crew office'", true, ""},
        {"dbname='it\\'s options=-c' host=/run/pg", true, ""},  // quoted: a value, not a key
        {"host=127.0.0.1 options='-c search_path=evil,pg_catalog'", true, "options"},
        {"dbname=crew options=-csearch_path=evil", true, "options"},
        {"dbname=crew application_name='a \\' options=x'  options = '-c x=1'", true, "options"},
        {"dbname=crew password=Sekr1t", true, "password"},
        {"dbname=crew password=", true, "password"},  // even empty
        {"service=brevinor passfile=/tmp/pgpass", true, "passfile"},
        {"dbname=crew client_encoding=UTF8", true, "client_encoding"},
        {"dbname=crew sslpassword=x", true, "sslpassword"},
        {"dbname=crew gssencmode=disable", true, "gssencmode"},
        {"postgresql:///crew?host=/run/pg", true, ""},
        {"postgres://clerk@db.office:5433/crew?sslmode=require&application_name=x", true, ""},
        {"postgresql:///crew?options=-c%20search_path%3Devil", true, "options"},
        {"postgresql://clerk:Sekr1t@/crew?host=/nowhere", true, "password"},
        {"postgresql://db.office/crew?passfile=%2Ftmp%2Fp", true, "passfile"},
        {"dbname=crew bogus=1", false, ""},  // libpq knows no such key
        {"dbname='crew", false, ""},         // an unclosed quote
        {"postgresql://db.office/crew?nosuchkey=1", false, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        // Not empty at first, so a string whose keys may all be set passes only if the call clears
        // it.
        std::string key = "untouched";
        std::string error;
        ASSERT_EQ(refusedConnectionKey(c.connection, key, error), c.parsed);
        if (!c.parsed) {
            EXPECT_FALSE(error.empty());
            // The message has to fit on one line, and libpq commonly ends its own with a newline.
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(key, c.refused);
    }
}
#endif
