#include "storage/store_setting.h"

#include <vector>

#ifdef BREVINOR_DATABASE
#include <libpq-fe.h>

#include <cstring>
#endif

#include "platform/files.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One line, without its line end; false when it is neither blank, a comment nor the setting.
bool readLine(std::string_view line, StoreSetting& setting, bool& seen) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#') return true;
    constexpr std::string_view key = "database";
    if (!line.starts_with(key)) return false;
    std::string_view rest = trimmed(line.substr(key.size()));
    if (rest.empty() || rest.front() != '=') return false;
    const std::string_view value = trimmed(rest.substr(1));
    if (value.empty() || seen) return false;
    seen = true;
    setting.database = true;
    setting.connection = std::string(value);
    return true;
}

// The number of the first line that keeps the content from being a setting, which must not be
// one. The lines are read in order up to the first that cannot be used, so the first k lines are
// a setting exactly when that line comes after them: halving finds it in a few reads, however
// long a file another clerk wrote.
size_t faultyLine(std::string_view text) {
    std::vector<size_t> ends;  // where each line ends, after its LF
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        ends.push_back(at + 1);
    }
    if (ends.empty() || ends.back() < text.size()) ends.push_back(text.size());
    size_t usable = 0;            // the first `usable` lines are a setting
    size_t faulty = ends.size();  // the first `faulty` lines are not
    while (faulty - usable > 1) {
        const size_t middle = usable + (faulty - usable) / 2;
        StoreSetting ignored;
        if (parseStoreSetting(text.substr(0, ends[middle - 1]), ignored)) {
            usable = middle;
        } else {
            faulty = middle;
        }
    }
    return faulty;
}

}  // namespace

bool parseStoreSetting(std::string_view text, StoreSetting& setting) {
    StoreSetting parsed;
    if (text.find('\0') != std::string_view::npos) return false;
    bool seen = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!readLine(line, parsed, seen)) return false;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    setting = parsed;
    return true;
}

bool readStoreSetting(StoreSetting& setting, std::string& refusal) {
    setting = StoreSetting();
    InputFile file;
    // The file says where the clerks' passwords are sent: only its owner may have written it.
    const FileTrust trust = file.openIfTrusted("brevinor.conf");
    switch (trust) {
        case FileTrust::missing:
            return true;
        case FileTrust::notRegular:
            refusal = "无法使用配置文件 brevinor.conf：它不是普通文件。";
            return false;
        case FileTrust::othersOwn:
            refusal = "无法使用配置文件 brevinor.conf：它属于另一个账号。";
            return false;
        case FileTrust::othersMayWrite:
            refusal =
                "无法使用配置文件 brevinor.conf：其他账号可以修改它"
                "（请执行 chmod go-w brevinor.conf）。";
            return false;
        case FileTrust::trusted:
        case FileTrust::unreadable:
            break;
    }
    std::string text;
    bool readable = trust == FileTrust::trusted;
    char buffer[4096];
    while (readable) {
        const long long got = file.read(buffer, sizeof buffer);
        if (got < 0) readable = false;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    if (!readable) {
        refusal = "无法读取配置文件 brevinor.conf。";
        return false;
    }
    // The line is named, never shown: it may hold a connection string's secrets.
    if (!parseStoreSetting(text, setting)) {
        refusal = "无法读取配置文件 brevinor.conf：第 " + std::to_string(faultyLine(text)) +
                  " 行不是“database = 连接参数”的形式。";
        return false;
    }
    return true;
}

#ifdef BREVINOR_DATABASE

namespace {

// Where the server is and how it is reached. Everything else is refused: options and the
// like would choose the session's settings, which the program makes itself, and a password
// or a password file named here would be one that whoever wrote the file chose.
const char* const kAllowedKeys[] = {"host",
                                    "hostaddr",
                                    "port",
                                    "dbname",
                                    "user",
                                    "service",
                                    "connect_timeout",
                                    "application_name",
                                    "sslmode",
                                    "sslrootcert",
                                    "sslcert",
                                    "sslkey",
                                    "sslcrl",
                                    "target_session_attrs"};

bool allowedKey(const char* key) {
    for (const char* allowed : kAllowedKeys) {
        if (std::strcmp(key, allowed) == 0) return true;
    }
    return false;
}

}  // namespace

bool refusedConnectionKey(const std::string& connection, std::string& key, std::string& error) {
    // libpq's own parser reads both forms (keyword=value with its quotes, and URIs with their
    // query parameters) as it will when connecting.
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &message);
    if (options == nullptr) {
        error = message != nullptr ? std::string(message) : "out of memory";
        error = error.substr(0, error.find_first_of("\r\n"));
        PQfreemem(message);
        return false;
    }
    key.clear();
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val != nullptr && !allowedKey(option->keyword)) {
            key = option->keyword;
            break;
        }
    }
    PQconninfoFree(options);
    return true;
}

#endif
