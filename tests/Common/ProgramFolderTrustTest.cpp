/*
 * Checks the decision whether someone without administrator rights could change a program file or
 * folder. The first test feeds hand-made owners and access entries to the decision itself,
 * together with facts about the asking user. The others read the security of real paths and look
 * for the first one in a list that is open to change. Whatever cannot be read counts as
 * changeable.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/ProgramFolderTrust.h"
#include "tests/Support/GrantEveryone.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using XSystem::TAccessEntry;
using XSystem::TObjectSecurity;
using XSystem::TTrustFacts;

namespace
{

// Two invented accounts of one machine that differ in the last number alone, so the decision has
// to compare whole SIDs.
constexpr wchar_t User[] = L"S-1-5-21-1-2-3-1001";
constexpr wchar_t OtherUser[] = L"S-1-5-21-1-2-3-1002";
constexpr wchar_t System[] = L"S-1-5-18";
constexpr wchar_t Administrators[] = L"S-1-5-32-544";
constexpr wchar_t TrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t CreatorOwner[] = L"S-1-3-0";
constexpr wchar_t Everyone[] = L"S-1-1-0";
constexpr wchar_t Users[] = L"S-1-5-32-545";

constexpr ACCESS_MASK FullControl = 0x1f01ff;
constexpr ACCESS_MASK ReadAndExecute = 0x1200a9; // what a world-readable folder maps to
// Differs from full control by the rights to change the permissions and the owner; the right to
// write data is enough to make it dangerous.
constexpr ACCESS_MASK WorldWritable = 0x1301ff;  // and a world-writable one

// A folder as an installer leaves it: owned by Administrators, changeable only by the system's own.
TObjectSecurity InstalledFolder()
{
    TObjectSecurity s;
    // Has to be set: an object with default values stands for security that could not be read.
    s.readable = true;
    s.hasDacl = true;
    s.owner = Administrators;
    s.entries = {{ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, System},
                 {ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, Administrators},
                 {ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, TrustedInstaller},
                 {ACCESS_ALLOWED_ACE_TYPE, 0, ReadAndExecute, Users},
                 {ACCESS_ALLOWED_ACE_TYPE, 0, ReadAndExecute, Everyone}};
    return s;
}

// Takes the object by value, so each case gets its own copy of the base with one entry added, and
// that entry decides the outcome.
TObjectSecurity With(TObjectSecurity s, const TAccessEntry &entry)
{
    s.entries.push_back(entry);
    return s;
}

TObjectSecurity OwnedBy(TObjectSecurity s, const std::wstring &owner)
{
    s.owner = owner;
    return s;
}

} // namespace

TEST(ProgramFolderTrust, DecidesFromOwnerEntriesAndWhoAsks)
{
    // The three askers share one SID. The flags tell whether the user belongs to Administrators
    // and whether UAC is in force.
    const TTrustFacts elevatedAdmin{User, true, false};
    const TTrustFacts adminUnderUac{User, true, true};
    const TTrustFacts plainUser{User, false, false};
    TObjectSecurity nullDacl = InstalledFolder();
    // No DACL at all lets everyone in, whereas a DACL without entries lets nobody in. With the
    // entries cleared, this flag is what tells the two apart.
    nullDacl.hasDacl = false;
    nullDacl.entries.clear();
    TObjectSecurity unreadable;
    TObjectSecurity noOwner = OwnedBy(InstalledFolder(), L"");
    struct Case
    {
        const char *what;
        TObjectSecurity security;
        TTrustFacts facts;
        // The asker matters for rights of the user's own account. With UAC off an administrator's
        // programs hold full rights anyway, so such rights add nothing; under UAC, or for a plain
        // user, ordinary programs of that user could change the folder.
        bool changeable;
    } cases[] = {
        {"as installed", InstalledFolder(), plainUser, false},
        {"null DACL: everyone may", nullDacl, elevatedAdmin, true},
        {"unreadable", unreadable, elevatedAdmin, true},
        {"owner unreadable", noOwner, elevatedAdmin, true},
        {"CREATOR OWNER full control", With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, CreatorOwner}),
         plainUser, false},
        {"Everyone read and execute", With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, ReadAndExecute, Everyone}),
         plainUser, false},
        {"Everyone world-writable", With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, WorldWritable, Everyone}),
         elevatedAdmin, true},
        {"user full, admin with UAC off", With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, User}),
         elevatedAdmin, false},
        {"user full, admin under UAC", With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, User}),
         adminUnderUac, true},
        {"user full, not in Administrators", With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, FullControl, User}),
         plainUser, true},
        {"owned by the user, admin with UAC off", OwnedBy(InstalledFolder(), User), elevatedAdmin, false},
        {"owned by the user under UAC", OwnedBy(InstalledFolder(), User), adminUnderUac, true},
        {"owned by another user", OwnedBy(InstalledFolder(), OtherUser), elevatedAdmin, true},
        {"deny entries take nothing in", With(InstalledFolder(), {ACCESS_DENIED_ACE_TYPE, 0, FullControl, Everyone}),
         plainUser, false},
        {"inherit-only entries speak of the contents",
         With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, FullControl, Users}),
         plainUser, false},
        {"an inherited entry applies",
         With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, FILE_WRITE_DATA, Users}), plainUser, true},
        {"write attributes alone replaces nothing",
         With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, FILE_WRITE_ATTRIBUTES | ReadAndExecute, Users}),
         plainUser, false},
        {"an allow entry whose SID is unreadable",
         With(InstalledFolder(), {ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0, FILE_APPEND_DATA, L""}), elevatedAdmin, true},
    };
    // Each right must be enough by itself. It is joined with read and execute, which the installed
    // folder already grants to Users without being changeable, so the added right is what tips the
    // result.
    for (ACCESS_MASK right : {ACCESS_MASK(FILE_WRITE_DATA), ACCESS_MASK(FILE_APPEND_DATA),
                              ACCESS_MASK(FILE_DELETE_CHILD), ACCESS_MASK(DELETE), ACCESS_MASK(WRITE_DAC),
                              ACCESS_MASK(WRITE_OWNER), ACCESS_MASK(GENERIC_WRITE), ACCESS_MASK(GENERIC_ALL)})
    {
        SCOPED_TRACE(right);
        EXPECT_TRUE(XSystem::IsChangeableByNonAdministrator(
            With(InstalledFolder(), {ACCESS_ALLOWED_ACE_TYPE, 0, right | ReadAndExecute, Users}), plainUser));
    }
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XSystem::IsChangeableByNonAdministrator(c.security, c.facts), c.changeable);
    }
}

TEST(ProgramFolderTrust, ReadsAFolderAndSeesItBecomeWorldWritable)
{
    TestSupport::TempDir dir;
    std::wstring folder = dir.Path();
    // Drops the closing backslash, so that the folder is named the way the functions below get it
    // and return it.
    folder.pop_back();
    const TTrustFacts facts = XSystem::ReadTrustFacts();
    // Searching backwards from position 0 can match at the very start alone, so this tests for the
    // prefix.
    EXPECT_EQ(facts.userSid.rfind(L"S-1-5-", 0), 0u) << facts.userSid;

    const TObjectSecurity before = XSystem::ReadObjectSecurity(folder);
    ASSERT_TRUE(before.readable);
    EXPECT_TRUE(before.hasDacl);
    EXPECT_FALSE(before.owner.empty());
    EXPECT_FALSE(before.entries.empty());
    // Under this test's Wine the user is an administrator without UAC and owns what it makes.
    EXPECT_FALSE(XSystem::IsChangeableByNonAdministrator(before, facts));
    // An empty text means that none of the paths is open to change.
    EXPECT_EQ(XSystem::FirstChangeableByNonAdministrator({folder}), L"");

    ASSERT_TRUE(TestSupport::GrantEveryone(folder, WorldWritable));
    // The earlier result is a snapshot and does not follow the change, so the security is read
    // again.
    const TObjectSecurity after = XSystem::ReadObjectSecurity(folder);
    EXPECT_TRUE(XSystem::IsChangeableByNonAdministrator(after, facts));
    const std::wstring file = dir.File(L"Folder.dll");
    // The file was never created and would be reported as well; getting the folder back shows that
    // the list is taken in order and the first hit wins.
    EXPECT_EQ(XSystem::FirstChangeableByNonAdministrator({folder, file}), folder);
}

TEST(ProgramFolderTrust, AMissingPathIsNotTrusted)
{
    TestSupport::LogCapture log;
    log.Start();
    TestSupport::TempDir dir;
    const std::wstring missing = dir.File(L"Folder.dll");
    EXPECT_FALSE(XSystem::ReadObjectSecurity(missing).readable);
    // A path whose security cannot be read is reported like one that is open to change, so a
    // missing file does not slip through.
    EXPECT_EQ(XSystem::FirstChangeableByNonAdministrator({missing}), missing);
    EXPECT_TRUE(log.Contains(L"GetNamedSecurityInfo fail"));
    log.Stop();
}
