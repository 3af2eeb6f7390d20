#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

// Well-known accounts and groups, by their security identifiers.
inline constexpr const char* kAdministratorsSid = "S-1-5-32-544";
inline constexpr const char* kSystemSid = "S-1-5-18";
inline constexpr const char* kCreatorOwnerSid = "S-1-3-0";
inline constexpr const char* kOwnerRightsSid = "S-1-3-4";

// Access rights that let an account change a file's content or who may change it: write and
// append, delete, the access list, the owner, and the generic write and all.
inline constexpr unsigned long kWritingRights =
    0x2 | 0x4 | 0x10000 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000;

// One entry of a Windows file's access list.
struct AccessEntry {
    bool allows = true;        // false: a deny entry
    bool inheritOnly = false;  // it applies to what a folder holds, not to the file itself
    std::string sid;           // whom it names, as "S-1-5-32-545"
    unsigned long rights = 0;  // its access mask
};

// Whom a Windows file belongs to and whom it lets in.
struct SecurityDescriptor {
    std::string owner;          // a security identifier, as "S-1-5-21-...-1001"
    bool hasAccessList = true;  // a file without one lets everyone do everything
    std::vector<AccessEntry> entries;
};

// Whether a file that decides whom the run trusts (brevinor.conf) could only have been written
// by those the run trusts: it belongs to the run's account, the owner of its folder,
// Administrators or SYSTEM (else othersOwn), and no entry allows anyone else to write it (else
// othersMayWrite). Deny entries are not counted on: their order against the allow entries
// decides whether they take anything away.
FileTrust trustOfDescriptor(const SecurityDescriptor& file, const std::string& runAccount,
                            const std::string& folderOwner);

// Windows only: the owner and access list of an open file (false when they cannot be read), the
// account this run is, and the owner of the folder a path lies in (empty when unknown).
bool descriptorOfOpenFile(long long handle, SecurityDescriptor& descriptor);
std::string runAccountSid();
std::string folderOwnerSid(const std::string& path);
