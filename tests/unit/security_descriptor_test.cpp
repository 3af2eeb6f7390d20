/*
 * Feeds hand-built owners and access lists to trustOfDescriptor and compares its verdict, so no
 * real file or account is needed. Each case is judged for a run by kClerk in a folder of
 * kFolderOwner. The table appends its own entries to a usual list that passes by itself, so a
 * different verdict comes from the owner, the added entries or the absence of a list. The last
 * test covers a folder owner that is empty.
 */
#include "platform/security_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two clerks differ only in the last number, 1001 against 1002, so a comparison of anything
// less than the whole SID would take one for the other.
const std::string kClerk = "S-1-5-21-1004336348-1177238915-682003330-1001";
const std::string kOtherClerk = "S-1-5-21-1004336348-1177238915-682003330-1002";
const std::string kFolderOwner = "S-1-5-21-1004336348-1177238915-682003330-1100";
const std::string kEveryone = "S-1-1-0";
const std::string kUsers = "S-1-5-32-545";
const std::string kAuthenticatedUsers = "S-1-5-11";

// Masks as icacls grants them.
constexpr unsigned long kFull = 0x1f01ff;    // (F)
// Holds the bits of kWriteOnly (0x2) and kAppend (0x4) but not kWriteDac; kRead, 0x1200a9, holds
// none of the three, which is why read entries for Everyone pass.
constexpr unsigned long kModify = 0x1301bf;  // (M)
constexpr unsigned long kRead = 0x1200a9;    // (RX)
constexpr unsigned long kWriteOnly = 0x2;    // (WD)
constexpr unsigned long kAppend = 0x4;       // (AD)
// Writes no data itself, but whoever holds it can rewrite the access list and grant themselves the
// rest, so it counts as writing.
constexpr unsigned long kWriteDac = 0x40000;
// A generic right is a bit of its own and overlaps none of the masks above: a test for 0x2 or 0x4
// alone would miss it.
constexpr unsigned long kGenericWrite = 0x40000000;

// The two flags are easy to swap: the first is false for a deny entry, the second true for an
// entry that applies only to what a folder holds.
AccessEntry allow(const std::string& sid, unsigned long rights) {
    return {true, false, sid, rights};
}

}  // namespace

TEST(SecurityDescriptor, TrustsOnlyFilesThatNoOneElseOwnsOrMayWrite) {
    // The usual entries of a file in an office's folder, to which each case adds its own.
    const std::vector<AccessEntry> usual = {allow(kAdministratorsSid, kFull),
                                            allow(kSystemSid, kFull), allow(kClerk, kFull)};
    const struct {
        const char* what;
        std::string owner;
        std::vector<AccessEntry> more;
        FileTrust expected;
        // Last and defaulted, so that rows can leave it out. Windows lets everyone in when a file
        // has no access list, the opposite of a list without entries.
        bool hasAccessList = true;
    } cases[] = {
        {"the run's own file", kClerk, {}, FileTrust::trusted},
        {"owned by the folder's owner",
         kFolderOwner,
         {allow(kFolderOwner, kFull)},
         FileTrust::trusted},
        {"owned by Administrators", kAdministratorsSid, {}, FileTrust::trusted},
        {"owned by SYSTEM", kSystemSid, {}, FileTrust::trusted},
        {"owned by another clerk", kOtherClerk, {}, FileTrust::othersOwn},
        {"owned by Everyone", kEveryone, {}, FileTrust::othersOwn},
        {"owned by no one named", "", {}, FileTrust::othersOwn},
        {"Users may read", kClerk, {allow(kUsers, kRead)}, FileTrust::trusted},
        {"Everyone may read", kClerk, {allow(kEveryone, kRead)}, FileTrust::trusted},
        {"Everyone may modify", kClerk, {allow(kEveryone, kModify)}, FileTrust::othersMayWrite},
        {"Users may write", kClerk, {allow(kUsers, kWriteOnly)}, FileTrust::othersMayWrite},
        {"Authenticated Users may append",
         kClerk,
         {allow(kAuthenticatedUsers, kAppend)},
         FileTrust::othersMayWrite},
        {"another clerk may change the access list",
         kClerk,
         {allow(kOtherClerk, kWriteDac)},
         FileTrust::othersMayWrite},
        {"another clerk has generic write",
         kClerk,
         {allow(kOtherClerk, kGenericWrite)},
         FileTrust::othersMayWrite},
        {"a share's inherited Modify",
         kClerk,
         {{true, false, kUsers, kModify}},
         FileTrust::othersMayWrite},
        {"the folder's owner may write",
         kClerk,
         {allow(kFolderOwner, kModify)},
         FileTrust::trusted},
        {"a deny entry is not counted on",
         kClerk,
         {{false, false, kEveryone, kModify}, allow(kEveryone, kModify)},
         FileTrust::othersMayWrite},
        {"a deny entry alone", kClerk, {{false, false, kEveryone, kFull}}, FileTrust::trusted},
        {"an entry only for what a folder holds",
         kClerk,
         {{true, true, kUsers, kFull}},
         FileTrust::trusted},
        {"OWNER RIGHTS and CREATOR OWNER",
         kClerk,
         {allow(kOwnerRightsSid, kFull), allow(kCreatorOwnerSid, kFull)},
         FileTrust::trusted},
        {"no access list at all", kClerk, {}, FileTrust::othersMayWrite, false},
        {"another's file that Everyone may write",
         kOtherClerk,
         {allow(kEveryone, kFull)},
         FileTrust::othersOwn},
    };
    for (const auto& c : cases) {
        SecurityDescriptor file;
        file.owner = c.owner;
        file.hasAccessList = c.hasAccessList;
        file.entries = usual;
        file.entries.insert(file.entries.end(), c.more.begin(), c.more.end());
        // The owner outranks the entries: the last row, another clerk's file that Everyone may
        // write, expects othersOwn and not othersMayWrite.
        EXPECT_EQ(trustOfDescriptor(file, kClerk, kFolderOwner), c.expected) << c.what;
    }
}

TEST(SecurityDescriptor, AnEmptyFolderOwnerTrustsNoOneUnnamed) {
    // A folder whose owner could not be read names no one: an entry without a name is then
    // not the folder owner's.
    SecurityDescriptor file;
    file.owner = kClerk;
    // The clerk owns the file, so ownership is no ground for refusal here. Comparing the entry's
    // empty name with the empty folder owner would find them equal and let a full grant pass.
    file.entries = {allow("", kFull)};
    EXPECT_EQ(trustOfDescriptor(file, kClerk, ""), FileTrust::othersMayWrite);
}
