#include "storage/own_files.h"

#include <vector>

#include "model/journal.h"
#include "platform/files.h"
#include "storage/register_text.h"
#include "storage/shared_folder.h"

namespace {

bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

}  // namespace

bool isRegisterFile(const std::string& path, const std::string& crewFile,
                    const std::string& certFile) {
    const std::vector<std::string> own = {
        crewFile,
        certFile,
        fileBeside(crewFile, "user.txt"),
        journalFileBeside(crewFile),
        // History lines whose append failed wait here for the next save.
        fileBeside(crewFile, "journal.txt.pending"),
        fileBeside(crewFile, "brevinor.lock"),
        fileBeside(crewFile, "brevinor.commit"),
        fileBeside(crewFile, "brevinor.conf"),
        rejectedFileOf(crewFile),
        rejectedFileOf(certFile),
    };
    // The folder is compared as a file too: "./crew.txt", the folder's full path or a link to
    // the folder all name the same entry.
    const std::string name = entryNameOf(path);
    const FileStamp folder = stampOf(directoryOf(path));
    const FileStamp target = stampOf(path);
    for (const std::string& file : own) {
        const std::string ownName = entryNameOf(file);
        const bool named = sameEntryName(name, ownName) || isTempOf(name, ownName);
        if (named && sameFile(folder, stampOf(directoryOf(file)))) return true;
        if (sameFile(target, stampOf(file))) return true;
    }
    return false;
}
