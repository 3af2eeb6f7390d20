/*
 * Turns journal entries into tab-separated lines and back, around one constant table that ties
 * each action to its word, its record kind and its effect on the register. Writing goes from the
 * action through its word to a line, and the finished lines are then joined into one text. Reading
 * splits off the fixed head, looks the word up in the same table, and lets the action found decide
 * whether the rest is the record before, after or both.
 */
#include "model/journal.h"

#include <cstdio>

#include "model/records.h"
#include "platform/clock.h"

namespace {

struct ActionRow {
    JournalAction action;
    const char* word;
    JournalRecord record;
    JournalAction effect;  // what it does to the register, as the program's own action
};

// clang-format off
const ActionRow kActions[] = {
    {JournalAction::addCrew,       "新增船员",         JournalRecord::crew,    JournalAction::addCrew},
    {JournalAction::editCrew,      "修改船员",         JournalRecord::crew,    JournalAction::editCrew},
    {JournalAction::deleteCrew,    "删除船员",         JournalRecord::crew,    JournalAction::deleteCrew},
    {JournalAction::addCert,       "新增证书",         JournalRecord::cert,    JournalAction::addCert},
    {JournalAction::editCert,      "修改证书",         JournalRecord::cert,    JournalAction::editCert},
    {JournalAction::deleteCert,    "删除证书",         JournalRecord::cert,    JournalAction::deleteCert},
    {JournalAction::addAccount,    "新增账号",         JournalRecord::account, JournalAction::addAccount},
    {JournalAction::setPassword,   "修改密码",         JournalRecord::none,    JournalAction::setPassword},
    {JournalAction::sqlAddCrew,    "数据库中新增船员", JournalRecord::crew,    JournalAction::addCrew},
    {JournalAction::sqlEditCrew,   "数据库中修改船员", JournalRecord::crew,    JournalAction::editCrew},
    {JournalAction::sqlDeleteCrew, "数据库中删除船员", JournalRecord::crew,    JournalAction::deleteCrew},
    {JournalAction::sqlAddCert,    "数据库中新增证书", JournalRecord::cert,    JournalAction::addCert},
    {JournalAction::sqlEditCert,   "数据库中修改证书", JournalRecord::cert,    JournalAction::editCert},
    {JournalAction::sqlDeleteCert, "数据库中删除证书", JournalRecord::cert,    JournalAction::deleteCert},
    {JournalAction::movedLine,     "移出无法读取的行", JournalRecord::line,    JournalAction::movedLine},
};
// clang-format on

const ActionRow* rowOf(JournalAction action) {
    for (const ActionRow& row : kActions) {
        if (row.action == action) return &row;
    }
    // Reached for unknown, which has no row; the callers then fall back to an empty word, no
    // record or the action itself.
    return nullptr;
}

bool isAddition(JournalAction action) {
    // An SQL action is mapped to the program's own first, so sqlAddCert counts as addCert and the
    // test below needs no SQL names.
    action = registerEffect(action);
    return action == JournalAction::addCrew || action == JournalAction::addCert ||
           action == JournalAction::addAccount;
}

bool isEdit(JournalAction action) {
    action = registerEffect(action);
    return action == JournalAction::editCrew || action == JournalAction::editCert;
}

// The position just after the count-th tab of text, or npos when it has fewer.
size_t afterTabs(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t tab = text.find('\t', at);
        if (tab == std::string_view::npos) return std::string_view::npos;
        // A tab at the very end gives text.size(), not npos: the field after it is empty but it
        // exists.
        at = tab + 1;
    }
    return at;
}

void assign(std::optional<std::string>& slot, std::string_view text) {
    // The text is copied into the entry, which therefore does not depend on the line's buffer
    // after reading.
    if (!slot) slot.emplace();
    slot->assign(text);
}

}  // namespace

const char* actionWord(JournalAction action) {
    const ActionRow* row = rowOf(action);
    return row != nullptr ? row->word : "";
}

JournalAction actionOf(std::string_view word) {
    for (const ActionRow& row : kActions) {
        if (word == row.word) return row.action;
    }
    return JournalAction::unknown;
}

JournalAction actionOf(Change::Kind kind) {
    switch (kind) {
        case Change::addCrew:
            return JournalAction::addCrew;
        case Change::editCrew:
            return JournalAction::editCrew;
        case Change::deleteCrew:
            return JournalAction::deleteCrew;
        case Change::addCert:
            return JournalAction::addCert;
        case Change::editCert:
            return JournalAction::editCert;
        case Change::deleteCert:
            return JournalAction::deleteCert;
    }
    // With no default label above, a compiler's switch warning can point out a Change kind added
    // without a case.
    return JournalAction::unknown;
}

JournalRecord recordOf(JournalAction action) {
    const ActionRow* row = rowOf(action);
    return row != nullptr ? row->record : JournalRecord::none;
}

JournalAction registerEffect(JournalAction action) {
    const ActionRow* row = rowOf(action);
    return row != nullptr ? row->effect : action;
}

bool isDeletion(JournalAction action) {
    action = registerEffect(action);
    return action == JournalAction::deleteCrew || action == JournalAction::deleteCert;
}

size_t journalFieldCount(JournalRecord record) {
    switch (record) {
        case JournalRecord::crew:
            return CrewField::count;
        case JournalRecord::cert:
            return CertField::count;
        case JournalRecord::account:
            return JournalAccountField::count;
        case JournalRecord::line:
        case JournalRecord::none:
            return 0;
    }
    return 0;
}

JournalEntry journalEntry(const std::string& time, const std::string& account, JournalAction action,
                          const std::string& key, const std::string& before,
                          const std::string& after) {
    JournalEntry entry{time, account, action, actionWord(action), key, {}, {}};
    // An empty text means there is no record on that side: the field stays absent, and
    // journalLineOf writes no tab for it.
    if (!before.empty()) entry.before = before;
    if (!after.empty()) entry.after = after;
    return entry;
}

std::string journalLineStart(std::string_view time, std::string_view account,
                             JournalAction action) {
    std::string start(time);
    start += '\t';
    start += account;
    start += '\t';
    start += actionWord(action);
    start += '\t';
    return start;
}

std::string journalText(const std::vector<std::string>& lines) {
    std::string text;
    size_t size = 0;
    // Two bytes are allowed for each line end. This only sizes the reservation; the text would be
    // right with another length too.
    for (const std::string& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return text;
}

std::string journalLineOf(const JournalEntry& entry) {
    std::string line;
    // The 3 counts the tabs between the four head fields; each record present brings one more tab.
    line.reserve(entry.time.size() + entry.account.size() + entry.word.size() + entry.key.size() +
                 (entry.before ? entry.before->size() + 1 : 0) +
                 (entry.after ? entry.after->size() + 1 : 0) + 3);
    line += entry.time;
    line += '\t';
    line += entry.account;
    line += '\t';
    // The word comes from the entry and not from the action, so a line read with an unknown word
    // is written back with that word.
    line += entry.word;
    line += '\t';
    line += entry.key;
    if (entry.before) {
        line += '\t';
        line += *entry.before;
    }
    if (entry.after) {
        line += '\t';
        line += *entry.after;
    }
    return line;
}

bool readJournalLine(std::string_view line, JournalEntry& entry) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t headEnd = afterTabs(line, 3);
    // With fewer than three tabs the entry is left untouched.
    if (headEnd == std::string_view::npos) return false;
    const size_t t1 = line.find('\t');
    const size_t t2 = line.find('\t', t1 + 1);
    entry.time.assign(line.substr(0, t1));
    entry.account.assign(line.substr(t1 + 1, t2 - t1 - 1));
    // headEnd is one past the third tab, hence the 2: in "T\tA\tW\tK" t2 is 3 and headEnd is 6, so
    // the word starts at 4 and is 1 long.
    const std::string_view word = line.substr(t2 + 1, headEnd - t2 - 2);
    entry.word.assign(word);
    entry.action = actionOf(word);
    const size_t keyEnd = line.find('\t', headEnd);
    // Without a fourth tab, npos as the length takes the key to the end of the line.
    entry.key.assign(
        line.substr(headEnd, keyEnd == std::string_view::npos ? keyEnd : keyEnd - headEnd));
    // A reused entry may still hold the previous line's records, so both go before the early
    // return below.
    entry.before.reset();
    entry.after.reset();
    if (keyEnd == std::string_view::npos) return true;
    const std::string_view tail = line.substr(keyEnd + 1);
    if (isAddition(entry.action)) {
        assign(entry.after, tail);
    } else if (isEdit(entry.action)) {
        // The record twice: before, then after, each of its kind's field count.
        const size_t width = journalFieldCount(recordOf(entry.action));
        // For a crew edit width is 6: five tabs inside the first record and one between the two,
        // so middle is where the second record starts. That one must then hold exactly five tabs.
        // With any other number the boundary is uncertain, and the tail is kept whole.
        const size_t middle = afterTabs(tail, width);
        if (middle != std::string_view::npos &&
            afterTabs(tail.substr(middle), width) == std::string_view::npos &&
            afterTabs(tail.substr(middle), width - 1) != std::string_view::npos) {
            // The 1 leaves out the tab that separates the two records.
            assign(entry.before, tail.substr(0, middle - 1));
            assign(entry.after, tail.substr(middle));
        } else {
            assign(entry.before, tail);
        }
    } else {
        // Deletions, moved lines, password changes and unknown words end here; tabs inside the
        // tail are kept as they are.
        assign(entry.before, tail);
    }
    return true;
}

std::string journalTime() {
    const LocalTime t = localNow();
    char text[64];
    // Zero padding gives each part a fixed width, so times with four-digit years sort as text in
    // order of time.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}
