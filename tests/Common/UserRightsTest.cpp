/*
 * Tests how administrator rights, elevation and UAC are derived, first from invented token facts
 * and then from the token of the running process. Hand-built SIDs and group blocks stand in for
 * accounts that the test machine may not have. The tests on the real token cannot know their
 * result beforehand, so they search the token themselves and compare, or skip when there is
 * nothing to check.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "Common/Settings.h"
#include "Common/UserRights.h"

using namespace XSystem;

namespace
{

// A TOKEN_GROUPS block with the given SIDs, laid out as the system lays it out: the header with
// its array, then the SIDs.
class GroupsBlock
{
  public:
    // The SID pointers lead into buffer_ itself, as in a block from the system, so what Groups()
    // returns is valid only while this object lives. The temporaries in the tests last until the
    // end of their statement, which is long enough.
    explicit GroupsBlock(const std::vector<std::vector<BYTE>> &sids, DWORD attributes = SE_GROUP_ENABLED)
    {
        // TOKEN_GROUPS already contains one array element, so one spare entry lies before the
        // SIDs. In a 64-bit build two SIDs give 24 + 2 * 16 = 56 bytes, of which the header and
        // entries use 40.
        const size_t head = sizeof(TOKEN_GROUPS) + sids.size() * sizeof(SID_AND_ATTRIBUTES);
        size_t total = head;
        for (const auto &sid : sids)
            total += sid.size();
        buffer_.assign(total, 0);
        auto *groups = reinterpret_cast<TOKEN_GROUPS *>(buffer_.data());
        groups->GroupCount = static_cast<DWORD>(sids.size());
        size_t offset = head;
        for (size_t i = 0; i < sids.size(); ++i)
        {
            memcpy(buffer_.data() + offset, sids[i].data(), sids[i].size());
            groups->Groups[i].Sid = buffer_.data() + offset;
            groups->Groups[i].Attributes = attributes;
            offset += sids[i].size();
        }
    }
    const TOKEN_GROUPS &Groups() const
    {
        return *reinterpret_cast<const TOKEN_GROUPS *>(buffer_.data());
    }
    size_t Size() const
    {
        return buffer_.size();
    }

  private:
    std::vector<BYTE> buffer_;
};

// Builds a SID under the NT authority: 8 bytes plus 4 for each sub-authority, so the
// administrators group (32, 544) takes 16. InitializeSid leaves the sub-authorities unset, and the
// loop fills them in.
std::vector<BYTE> MakeSid(std::initializer_list<DWORD> subAuthorities)
{
    std::vector<BYTE> sid(GetSidLengthRequired(static_cast<UCHAR>(subAuthorities.size())));
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    InitializeSid(sid.data(), &nt, static_cast<BYTE>(subAuthorities.size()));
    DWORD i = 0;
    for (DWORD sub : subAuthorities)
        *GetSidSubAuthority(sid.data(), i++) = sub;
    return sid;
}

} // namespace

// The facts are, in order, the system's major version, administrator or not, the elevation flag,
// the elevation type and the UAC policy; nullopt means that a value could not be read. UAC needs
// an administrator and a policy above zero read as signed, so 0xFFFFFFFF counts as -1 and off.
// Before Vista an administrator is elevated even without a flag.
TEST(UserRights, DecisionsOverTokenFacts)
{
    constexpr DWORD kDefault = TokenElevationTypeDefault, kFull = TokenElevationTypeFull,
                    kLimited = TokenElevationTypeLimited;
    struct Case
    {
        const char *what;
        TTokenFacts facts;
        bool elevated, uac;
    } cases[] = {
        {"admin, UAC on, not elevated", {10, true, false, kLimited, 1}, false, true},
        {"admin, UAC on, elevated", {10, true, true, kFull, 1}, true, true},
        {"standard user, UAC on for the machine", {10, false, false, kDefault, 1}, false, false},
        {"admin, UAC off", {10, true, true, kDefault, 0}, true, false},
        {"admin, default type, policy on", {6, true, true, kDefault, 1}, true, true},
        {"admin, token queries failed, no policy", {10, true, std::nullopt, std::nullopt, std::nullopt}, false, false},
        {"admin, type unreadable, policy on", {10, true, false, std::nullopt, 1}, false, true},
        {"negative policy value", {10, true, false, kDefault, 0xFFFFFFFF}, false, false},
        {"before Vista", {5, true, std::nullopt, kLimited, 1}, true, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecideElevated(c.facts), c.elevated);
        EXPECT_EQ(DecideUAC(c.facts), c.uac);
    }
}

TEST(UserRights, AdministratorsFoundAmongManyGroupsEnabledOrNot)
{
    const auto admins = MakeSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
    const auto users = MakeSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
    std::vector<std::vector<BYTE>> many;
    // The differing last number makes 120 distinct groups of 28 bytes each, 3360 bytes of SIDs
    // alone. The administrators come last, so a search that stops early would miss them.
    for (DWORD i = 0; i < 120; ++i)
        many.push_back(MakeSid({21, 1000, 2000, 3000, 5000 + i}));
    auto manyThenAdmins = many;
    manyThenAdmins.push_back(admins);

    const GroupsBlock big(manyThenAdmins);
    ASSERT_GT(big.Size(), 1024u) << "more than a fixed 1024-byte buffer holds";
    EXPECT_TRUE(TokenGroupsHoldAdministrators(big.Groups()));
    EXPECT_FALSE(TokenGroupsHoldAdministrators(GroupsBlock(many).Groups()));
    EXPECT_FALSE(TokenGroupsHoldAdministrators(GroupsBlock({users}).Groups()));
    // A filtered token keeps the group for deny only; the user is still an administrator.
    EXPECT_TRUE(TokenGroupsHoldAdministrators(GroupsBlock({users, admins}, SE_GROUP_USE_FOR_DENY_ONLY).Groups()));
}

TEST(UserRights, RealTokenAgreesWithItsGroups)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // The groups are copied into the vector, so the token can be closed at once. The entries point
    // into that vector, which therefore has to outlive block.
    const std::vector<BYTE> groups = ReadTokenGroups(token);
    CloseHandle(token);
    ASSERT_FALSE(groups.empty());
    const auto &block = *reinterpret_cast<const TOKEN_GROUPS *>(groups.data());
    EXPECT_GT(block.GroupCount, 0u);
    // The test's own search of the token's groups, enabled or only for deny, stands beside the answer.
    const auto admins = MakeSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
    bool listed = false;
    for (DWORD i = 0; i < block.GroupCount; ++i)
        listed = listed || EqualSid(block.Groups[i].Sid, const_cast<BYTE *>(admins.data()));
    EXPECT_EQ(IsLoggedAsAdminUser(), listed);
    EXPECT_EQ(TokenGroupsHoldAdministrators(block), listed);
    // Reads as an implication: if UAC is reported, the user must be an administrator. Without UAC
    // the check passes for anyone.
    EXPECT_TRUE(!IsUAC() || IsLoggedAsAdminUser()) << "UAC is in force only for administrators";
}

TEST(UserRights, DebugPrivilegeIsEnabledWhenTheTokenHoldsIt)
{
    // Changes the token of the process itself, so the handle opened afterwards shows the new
    // state.
    XSettings::GetDebugPrivilege();
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    // This first call is expected to fail and serves to learn the size for the buffer.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), needed, &needed));
    CloseHandle(token);
    LUID debug{};
    // The system assigns privilege LUIDs at run time, so the value is looked up by name, and both
    // halves are compared below.
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &debug));
    const auto &privileges = *reinterpret_cast<const TOKEN_PRIVILEGES *>(buffer.data());
    bool held = false;
    for (DWORD i = 0; i < privileges.PrivilegeCount; ++i)
    {
        const auto &p = privileges.Privileges[i];
        if (p.Luid.LowPart == debug.LowPart && p.Luid.HighPart == debug.HighPart)
        {
            held = true;
            EXPECT_TRUE(p.Attributes & SE_PRIVILEGE_ENABLED);
        }
    }
    // An account without the privilege cannot have it enabled, so the test is reported as skipped
    // and not as passed.
    if (!held)
        GTEST_SKIP() << "the token does not hold the debug privilege";
}
