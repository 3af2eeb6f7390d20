// How a save puts its files in place. The steps, in order, each under brevinor.lock held
// exclusively:
//
//   1. lock       Take brevinor.lock and check that the name still names the locked file; a
//                 lock on a file someone removed or replaced excludes no one, so it is taken
//                 again on the file now there.
//   2. finish     A commit record left by a killed save is finished (steps 7-9 of that save).
//   3. clean      Temporary files of killed runs are removed.
//   4. stage      Each file's new content is written under a temporary name and forced to
//                 disk. The side files get the lines the save moves out of the data files.
//   5. record     brevinor.commit is written under a temporary name: each temporary file and
//                 the file it replaces, journal.txt's length and identity before the save, the
//                 identity of journal.txt.pending, and the history lines: first those pending
//                 there (an earlier save could not append them), then the save's own.
//   6. check      The lock must still be the folder's lock, no other save's record may be in
//                 place and the data files must be those the save read; otherwise another run
//                 may be saving (someone removed or replaced brevinor.lock), and the save fails
//                 having put nothing in place.
//   7. commit     The record is renamed into place: the point of no return.
//   8. rename     Each temporary file is renamed over its data file.
//   9. journal    The lines are written at journal.txt's recorded length, over a fragment of
//                 this save's own interrupted append or the same lines that a run finishing
//                 the save wrote there; nothing beyond them is cut. Then the pending file whose
//                 lines led them goes, and the record goes. When the lines cannot be written
//                 (a full disk, a size limit), the record is renamed to journal.txt.pending
//                 instead, over the pending file whose lines it holds: they stay pending, in
//                 order, for the next save (step 5), and the save stands.
//
// A save with no files of its own (writePendingLines) takes the same steps with the pending
// lines alone.
//
// The lines of a million additions (an import) are never held whole: the save makes them
// from its records in pieces, once for step 5 and again, the same bytes, for step 9. A run that
// finishes another's save (step 2) takes them from the record.
//
// A crash before 7 leaves the data files and journal as they were, plus temporary files that
// step 3 of the next save removes (and side-file lines that stay in the data file too, to be
// moved again). A crash after 7 leaves the record: the next run to take the lock repeats 8 and
// 9 from it, so the data files come from one save and the history holds its lines exactly
// once, whichever step was reached: a pending file is removed only once its lines are in the
// journal, and it is replaced only by a record that holds them. After 7 the save stands: a rename
// that fails (another run that found the record finished it first, or the disk refused) leaves the
// record and the remaining temporary files for the next run, and a run whose lock was lost by then
// leaves step 9 to the run that holds it. Repeating 9 writes the same bytes at the same place and
// cuts nothing, so two runs that both reach it still leave the lines once, and the lines of a save
// made after one of them are kept: a run stopped between its check of the lock and its write
// (the lock file removed meanwhile, and the save finished and followed by another) only writes
// its own lines over themselves.

#include "storage/paired_commit.h"

#include <string_view>

#include "model/journal.h"
#include "storage/line_reader.h"
#include "storage/shared_folder.h"

namespace {

struct Move {
    std::string temp;
    std::string target;
};

struct Record {
    std::vector<Move> moves;
    bool hasJournal = false;
    FileStamp journal;  // as it was before the save
    FileStamp pending;  // the pending lines' file whose lines lead the save's own
    std::string lines;  // each with its line end
};

const char kFileTag[] = "file";
const char kJournalTag[] = "journal";
const char kLineTag[] = "line";

// The record's text, written in blocks: a save of a million additions has a million lines.
// `lines` hands on the save's lines, each with its line end, in pieces that may end anywhere.
void writeRecordText(StagedWriter& out, const std::vector<StagedFile*>& files,
                     const FileStamp& journal, const FileStamp& pending, const TextPieces& lines) {
    std::string text;
    for (const StagedFile* file : files) {
        text +=
            std::string(kFileTag) + "\t" + file->tempPath() + "\t" + file->targetPath() + kLineEnd;
    }
    // The pending file's identity follows the journal's: earlier versions read the journal's
    // three numbers and pass over the rest.
    text += std::string(kJournalTag) + "\t" + std::to_string(journal.exists ? journal.size : 0) +
            "\t" + std::to_string(journal.device) + "\t" + std::to_string(journal.inode) + "\t" +
            std::to_string(pending.device) + "\t" + std::to_string(pending.inode) + kLineEnd;
    out.append(text);
    if (!lines) return;
    const std::string prefix = std::string(kLineTag) + "\t";
    // A line holds no LF, so a line ends at an LF (kLineEnd ends in one).
    bool lineStart = true;
    lines([&](std::string_view piece) {
        size_t start = 0;
        while (start < piece.size()) {
            const size_t end = piece.find('\n', start);
            const size_t next = end == std::string_view::npos ? piece.size() : end + 1;
            if (lineStart) out.append(prefix);
            out.append(piece.data() + start, next - start);
            lineStart = end != std::string_view::npos;
            start = next;
        }
    });
}

// The text after "tag\t", when the line begins so.
bool tagged(std::string_view line, const char* tag, std::string_view& rest) {
    const std::string_view prefix(tag);
    if (line.size() <= prefix.size() || line.substr(0, prefix.size()) != prefix ||
        line[prefix.size()] != '\t') {
        return false;
    }
    rest = line.substr(prefix.size() + 1);
    return true;
}

unsigned long long number(std::string_view text) {
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return value;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return value;
}

// The numbers of a text, tab by tab.
std::vector<unsigned long long> numbers(std::string_view text) {
    std::vector<unsigned long long> values;
    for (;;) {
        const size_t tab = text.find('\t');
        values.push_back(number(text.substr(0, tab)));
        if (tab == std::string_view::npos) return values;
        text.remove_prefix(tab + 1);
    }
}

OpenResult readRecord(const std::string& path, Record& record, bool wholeLinesOnly = false) {
    return forEachLine(
        path,
        [&](std::string_view line) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) return;
            std::string_view rest;
            if (tagged(line, kLineTag, rest)) {
                record.lines += rest;
                record.lines += kLineEnd;
            } else if (tagged(line, kJournalTag, rest)) {
                const std::vector<unsigned long long> values = numbers(rest);
                if (values.size() < 3) return;
                record.hasJournal = true;
                record.journal.size = values[0];
                record.journal.device = values[1];
                record.journal.inode = values[2];
                record.journal.exists = record.journal.inode != 0 || record.journal.size != 0;
                if (values.size() < 5) return;
                record.pending.device = values[3];
                record.pending.inode = values[4];
                record.pending.exists = record.pending.inode != 0;
            } else {
                // "file\ttemp\ttarget", or an earlier version's "temp\ttarget".
                if (!tagged(line, kFileTag, rest)) rest = line;
                const size_t tab = rest.find('\t');
                if (tab == std::string_view::npos) return;
                record.moves.push_back(
                    {std::string(rest.substr(0, tab)), std::string(rest.substr(tab + 1))});
            }
        },
        wholeLinesOnly);
}

// Writes the lines of one save whole, forced to disk, at writeAt when that is 0 or more (over
// what lies there) or else at the end; false when they could not be written.
bool appendJournal(const std::string& path, const TextPieces& lines, const FileOwnership& created,
                   long long writeAt) {
    return appendWhole(path, lines, created, false, writeAt);
}

// The text as pieces; none when it is empty.
TextPieces piecesOf(const std::string& text) {
    if (text.empty()) return {};
    return [&text](const std::function<void(std::string_view)>& take) { take(text); };
}

// Step 9: the history lines exactly once.
bool writeJournal(const std::string& journal, const FileStamp& before, const TextPieces& lines,
                  const FileOwnership& created) {
    if (!lines) return true;
    const FileStamp now = stampOf(journal);
    // What lies at the old length is this save's own lines or a fragment of them, unless someone
    // put another journal in its place meanwhile: that one is only appended to.
    const bool same = !before.exists || (now.device == before.device && now.inode == before.inode);
    return appendJournal(journal, lines, created, same ? static_cast<long long>(before.size) : -1);
}

std::string commitPathFor(const std::string& dataFile) {
    return fileBeside(dataFile, "brevinor.commit");
}

bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// The lines left pending by saves whose journal append failed, each with its line end, and the
// file's identity; none when there is no such file or it cannot be read. The file is a commit
// record moved aside: only its lines are of use. Read back from a folder others may write, a
// line is taken only whole and only when it has the four fields every journal line starts with.
struct Pending {
    FileStamp stamp;
    std::string lines;
};

Pending readPending(const std::string& path) {
    Pending pending;
    pending.stamp = stampOf(path);
    if (!pending.stamp.exists) return pending;
    Record record;
    if (readRecord(path, record, true) != OpenResult::ok) {
        pending.stamp = {};
        return pending;
    }
    JournalEntry entry;
    forEachLineIn(record.lines, [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!readJournalLine(line, entry)) return;
        pending.lines += line;
        pending.lines += kLineEnd;
    });
    return pending;
}

// Step 9's end once the lines are in the journal: the pending file whose lines led them goes.
void dropWrittenPending(const std::string& dataFile, const FileStamp& recorded) {
    const std::string path = pendingLinesPathFor(dataFile);
    if (sameFile(stampOf(path), recorded)) removeFile(path);
}

}  // namespace

std::string pendingLinesPathFor(const std::string& dataFile) {
    return fileBeside(dataFile, "journal.txt.pending");
}

void removeLeftovers(const std::vector<std::string>& dataFiles) {
    for (const std::string& file : dataFiles) removeLeftoverTemps(file);
    if (!dataFiles.empty()) removeLeftoverTemps(commitPathFor(dataFiles.front()));
}

void finishInterruptedSave(const std::vector<std::string>& dataFiles) {
    if (dataFiles.empty()) return;
    const std::string path = commitPathFor(dataFiles.front());
    Record record;
    const OpenResult read = readRecord(path, record);
    if (read == OpenResult::missing) return;
    // Only these data files' own temporary files are ever put in place.
    std::vector<std::string> targets;
    for (const std::string& file : dataFiles) {
        std::string target;
        if (resolveTrusted(file, target)) targets.push_back(target);
    }
    // A record of pending lines alone moves no file.
    bool valid = read == OpenResult::ok && (!record.moves.empty() || !record.lines.empty());
    for (const Move& move : record.moves) {
        bool known = false;
        for (const std::string& target : targets) known = known || move.target == target;
        if (!known || !isTempOf(move.temp, move.target)) valid = false;
    }
    if (valid) {
        for (const Move& move : record.moves) {
            if (isPlainFile(move.temp) && !renameFile(move.temp, move.target)) return;  // later
        }
        if (!writeJournal(journalFileBeside(dataFiles.front()), record.journal,
                          piecesOf(record.lines), besideDataOwnership(dataFiles.front()))) {
            // The record becomes the pending lines; failing that it stays for the next run.
            renameFile(path, pendingLinesPathFor(dataFiles.front()));
            return;
        }
        dropWrittenPending(dataFiles.front(), record.pending);
    }
    removeFile(path);
}

SaveResult commitSave(const FileLock& lock, const std::string& dataFile,
                      const std::vector<StagedFile*>& files,
                      const std::vector<std::string>& journalLines,
                      const std::function<bool()>& stillCurrent) {
    return commitSave(lock, dataFile, files, journalText(journalLines), stillCurrent);
}

SaveResult commitSave(const FileLock& lock, const std::string& dataFile,
                      const std::vector<StagedFile*>& files, const std::string& journalLines,
                      const std::function<bool()>& stillCurrent) {
    return commitSave(lock, dataFile, files, piecesOf(journalLines), stillCurrent);
}

SaveResult commitSave(const FileLock& lock, const std::string& dataFile,
                      const std::vector<StagedFile*>& files, const TextPieces& ownLines,
                      const std::function<bool()>& stillCurrent) {
    SaveResult result;
    const std::string journal = journalFileBeside(dataFile);
    const FileStamp journalBefore = stampOf(journal);
    // Lines an earlier save could not append go first, in their order, then the save's own.
    const Pending pending = readPending(pendingLinesPathFor(dataFile));
    TextPieces journalLines = ownLines;
    if (!pending.lines.empty()) {
        journalLines = [&](const std::function<void(std::string_view)>& take) {
            take(pending.lines);
            if (ownLines) ownLines(take);
        };
    }
    if (files.empty() && !journalLines) {
        result.saved = true;
        return result;
    }
    StagedFile record;
    if (!record.open(commitPathFor(dataFile), besideDataOwnership(dataFile),
                     StagedFile::replaceName)) {
        return result;
    }
    // The record is read again only to finish a save that was killed. The save's lines made
    // for it are as large as the data files: their memory goes to the journal's copy of them.
    record.releaseContentWhenFinished();
    StagedWriter recordOut(record);
    writeRecordText(recordOut, files, journalBefore, pending.stamp, journalLines);
    if (!recordOut.flush() || !record.finish()) return result;
    if (!lock.stillHeld() || stampOf(commitPathFor(dataFile)).exists ||
        (stillCurrent && !stillCurrent()) || !record.commit()) {
        return result;
    }
    const FileStamp ownRecord = stampOf(commitPathFor(dataFile));
    result.saved = true;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit()) {
            for (size_t rest = i; rest < files.size(); ++rest) files[rest]->keep();
            return result;  // the record stays: the next run finishes the save
        }
    }
    // A run that lost its lock meanwhile leaves the journal alone: whoever holds the lock
    // finishes the record if it is still there, or has finished it already.
    if (!lock.stillHeld() || !stampOf(commitPathFor(dataFile)).exists) return result;
    result.journalFailed =
        !writeJournal(journal, journalBefore, journalLines, besideDataOwnership(dataFile));
    // Only this save's own record goes: a record in its place is a later save's.
    const FileStamp inPlace = stampOf(commitPathFor(dataFile));
    if (!sameFile(inPlace, ownRecord)) return result;
    if (result.journalFailed) {
        // The record, which holds the earlier pending lines and this save's, takes the pending
        // file's place in one rename; failing that it stays for the next run to finish.
        renameFile(commitPathFor(dataFile), pendingLinesPathFor(dataFile));
        return result;
    }
    dropWrittenPending(dataFile, pending.stamp);
    removeFile(commitPathFor(dataFile));
    return result;
}

void writePendingLines(const FileLock& lock, const std::string& dataFile) {
    commitSave(lock, dataFile, {}, TextPieces());
}
