/*
 * Names the files kept beside a data file and works out the mode, group and owner that files made
 * there get. Where a file already exists its ownership is the starting point; otherwise crew.txt
 * beside it or fixed bits stand in. A result whose known is false carries no bits to apply.
 */
#include "storage/shared_folder.h"

std::string fileBeside(const std::string& dataFile, const char* name) {
    const std::string folder = directoryOf(dataFile);
    // For data/crew.txt the journal is data/journal.txt; in the working directory it is the bare
    // name.
    return folder == "." ? name : folder + "/" + name;
}

std::string journalFileBeside(const std::string& dataFile) {
    return fileBeside(dataFile, "journal.txt");
}

bool lockFolder(FileLock& lock, const std::string& dataFile, bool exclusive) {
    return lockFolder(lock, dataFile, exclusive, besideDataOwnership(dataFile));
}

bool lockFolder(FileLock& lock, const std::string& dataFile, bool exclusive,
                const FileOwnership& created) {
    constexpr int kWaitMilliseconds = 5000;
    return lock.lock(fileBeside(dataFile, "brevinor.lock"), exclusive, kWaitMilliseconds, created);
}

FileOwnership besideDataOwnership(const std::string& dataFile) {
    FileOwnership o = ownershipOf(fileBeside(dataFile, "crew.txt"));
    if (!o.known) return o;
    // Execute and setuid bits are dropped: 0775 becomes 0664.
    o.mode &= 0666;
    o.group = folderGroup(dataFile);
    return o;
}

FileOwnership dataFileOwnership(const std::string& dataFile) {
    const FileOwnership own = ownershipOf(dataFile);
    return own.known ? own : besideDataOwnership(dataFile);
}

FileOwnership accountFileOwnership(const std::string& userFile) {
    FileOwnership o = ownershipOf(userFile);
    if (o.known) {
        o.mode &= 0660;
        return o;
    }
    o = besideDataOwnership(userFile);
    // The group write bit decides: a crew.txt with 0664 gives 0660, while 0644 or no crew.txt
    // gives 0600.
    const bool office = o.known && (o.mode & 0020) != 0;
    // Set even when there was no crew.txt, so that the mode below still counts.
    o.known = true;
    o.mode = office ? 0660 : 0600;
    return o;
}

FileOwnership newRegisterOwnership(const std::string& path, bool accountFile) {
    if (!isGroupFolder(path)) {
        return accountFile ? accountFileOwnership(path) : dataFileOwnership(path);
    }
    FileOwnership o;
    o.known = true;
    o.mode = 0660;
    o.group = folderGroup(path);
    return o;
}

FileOwnership sideFileOwnership(const std::string& dataFile) {
    FileOwnership o = ownershipOf(dataFile);
    if (!o.known) return besideDataOwnership(dataFile);
    o.mode &= 0666;
    o.group = folderGroup(dataFile);
    return o;
}

FileOwnership reportOwnership(const std::string& crewFile, const std::string& certFile) {
    FileOwnership o = ownershipOf(crewFile);
    if (!o.known) return o;
    const FileOwnership cert = ownershipOf(certFile);
    // Only bits both files have survive: 0664 and 0640 give 0640. Without a cert file, crew.txt's
    // bits alone count.
    o.mode &= (cert.known ? cert.mode : 0666) & 0666;
    o.owner = -1;  // a report belongs to whoever exported it
    o.group = folderGroup(crewFile);
    return o;
}
