#include "platform/security_descriptor.h"

namespace {

bool trustedAccount(const std::string& sid, const std::string& runAccount,
                    const std::string& folderOwner) {
    return (!sid.empty() && (sid == runAccount || sid == folderOwner)) ||
           sid == kAdministratorsSid || sid == kSystemSid;
}

}  // namespace

FileTrust trustOfDescriptor(const SecurityDescriptor& file, const std::string& runAccount,
                            const std::string& folderOwner) {
    if (!trustedAccount(file.owner, runAccount, folderOwner)) return FileTrust::othersOwn;
    if (!file.hasAccessList) return FileTrust::othersMayWrite;
    for (const AccessEntry& entry : file.entries) {
        if (!entry.allows || entry.inheritOnly || (entry.rights & kWritingRights) == 0) continue;
        // OWNER RIGHTS names the file's owner, who is trusted by now; CREATOR OWNER is only a
        // pattern for what a folder makes, and grants no one anything on the file.
        if (entry.sid == kOwnerRightsSid || entry.sid == kCreatorOwnerSid) continue;
        if (!trustedAccount(entry.sid, runAccount, folderOwner)) return FileTrust::othersMayWrite;
    }
    return FileTrust::trusted;
}
