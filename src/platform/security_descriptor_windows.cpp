/*
 * Gathers the facts that trustOfDescriptor judges: an opened file's owner and access list, the
 * account of the running process, and the owner of the folder a path lies in. Identifiers pass
 * through sidText, so they are compared as plain strings; one that cannot be read becomes empty,
 * which trustedAccount never accepts. InputFile::openIfTrusted asks for the account first, then
 * the descriptor of its open handle, then the folder's owner.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// Needs windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <vector>

#include "platform/security_descriptor.h"

namespace {

std::string sidText(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return "";
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The entries of an access list, as the trust decision reads them.
bool entriesOf(PACL list, std::vector<AccessEntry>& entries) {
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(list, &size, sizeof size, AclSizeInformation)) return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(list, i, &raw)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        AccessEntry entry;
        entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        switch (header->AceType) {
            case ACCESS_ALLOWED_ACE_TYPE:
            // A callback entry may carry a condition, which is not evaluated here: it counts as if
            // it always allowed.
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
                // The callback entry begins as the plain one does.
                auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
                entry.allows = true;
                entry.rights = allowed->Mask;
                // SidStart is only the first four bytes of the identifier, which runs on past the
                // struct.
                entry.sid = sidText(&allowed->SidStart);
                break;
            }
            case ACCESS_DENIED_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_ACE_TYPE: {
                auto* denied = static_cast<ACCESS_DENIED_ACE*>(raw);
                entry.allows = false;
                entry.rights = denied->Mask;
                entry.sid = sidText(&denied->SidStart);
                break;
            }
            default:
                // Any other allowing kind is not one a file carries: refused as unreadable.
                if (header->AceType <= ACCESS_MAX_MS_V5_ACE_TYPE &&
                    (header->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE ||
                     header->AceType == ACCESS_ALLOWED_COMPOUND_ACE_TYPE ||
                     header->AceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE)) {
                    return false;
                }
                // An object deny entry is dropped here; trustOfDescriptor passes over deny entries
                // anyway.
                continue;
        }
        entries.push_back(entry);
    }
    return true;
}

}  // namespace

bool descriptorOfOpenFile(long long handle, SecurityDescriptor& descriptor) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR whole = nullptr;
    const HANDLE file = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
    if (GetSecurityInfo(file, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &whole) != ERROR_SUCCESS) {
        return false;
    }
    descriptor = SecurityDescriptor();
    descriptor.owner = sidText(owner);
    // A null list and an empty one are opposites: null lets everyone in, while a list of zero
    // entries grants nothing and leaves entries empty with read true.
    descriptor.hasAccessList = list != nullptr;
    const bool read = list == nullptr || entriesOf(list, descriptor.entries);
    // owner and list point into this block, so it is freed only after both have been copied out.
    LocalFree(whole);
    return read;
}

std::string runAccountSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
    DWORD size = 0;
    // This call is expected to fail: with no buffer it only stores the size the second call needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::string sid;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        sid = sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    }
    CloseHandle(token);
    return sid;
}

std::string folderOwnerSid(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    // The slash is kept: "C:\brevinor.conf" gives "C:\", the root, where "C:" alone would mean the
    // current folder on that drive.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR whole = nullptr;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &whole) != ERROR_SUCCESS) {
        return "";
    }
    std::string sid = sidText(owner);
    LocalFree(whole);
    return sid;
}
