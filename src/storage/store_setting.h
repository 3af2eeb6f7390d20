#pragma once

#include <string>
#include <string_view>

// What brevinor.conf in the working directory says about where the register lives. The file
// holds only blank lines, lines starting with #, and at most one line
//     database = <libpq connection string>
// Without the file, or without that line, the register is the text files of the folder.
struct StoreSetting {
    bool database = false;
    std::string connection;  // the connection string, when database
};

// The setting a file's content gives; false when the content is not one (any other line, a
// second database line, an empty connection string, a NUL byte).
bool parseStoreSetting(std::string_view text, StoreSetting& setting);

// The setting of the working directory's brevinor.conf; false with the line to say for a file
// that cannot be read, is not one, or may have been written by another account.
bool readStoreSetting(StoreSetting& setting, std::string& refusal);

// The first key the connection string sets that brevinor.conf may not set (any but host,
// hostaddr, port, dbname, user, service, connect_timeout, application_name, sslmode,
// sslrootcert, sslcert, sslkey, sslcrl and target_session_attrs), or empty when there is none;
// false with libpq's first line when the text is no connection string. Builds with the
// database store only.
bool refusedConnectionKey(const std::string& connection, std::string& key, std::string& error);
