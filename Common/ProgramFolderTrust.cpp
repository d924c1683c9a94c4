/*
 * Decides whether somebody without administrator rights could change a file or folder. The owner
 * and access list of each path are first copied into plain data, and the facts about the current
 * user are read separately; the decision then works on those two alone, without system calls.
 * Doubt counts against the path: an unreadable descriptor or an allowing entry whose SID cannot be
 * told makes it changeable. The list check at the end joins these steps and names the first such
 * path.
 */
#include "Common/ProgramFolderTrust.h"

#include <aclapi.h>
#include <sddl.h>

#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/UserRights.h"
#include "Platform/Runtime/Handles.h"

namespace
{

constexpr wchar_t SystemSid[] = L"S-1-5-18";
constexpr wchar_t AdministratorsSid[] = L"S-1-5-32-544";
constexpr wchar_t TrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t CreatorOwnerSid[] = L"S-1-3-0";

bool IsAdministrative(const std::wstring &sid, const XSystem::TTrustFacts &facts)
{
    if (sid == SystemSid || sid == AdministratorsSid || sid == TrustedInstallerSid || sid == CreatorOwnerSid)
        return true;
    // The user's own account counts only when it is in Administrators and User Account Control is
    // off. With it on, the user's ordinary programs run without those rights and could still use
    // an entry naming the account.
    return !sid.empty() && sid == facts.userSid && facts.userInAdministrators && !facts.enableLua;
}

bool IsAllowEntry(BYTE type)
{
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_OBJECT_ACE_TYPE ||
           type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE;
}

// Gives an empty text for a missing or invalid SID, which IsAdministrative refuses. The converted
// text is allocated by the system and must be released with LocalFree after copying.
std::wstring SidText(PSID sid)
{
    if (!sid || !IsValidSid(sid))
        return {};
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// The SID of an allow or deny entry; object entries carry up to two GUIDs before it. Other kinds of
// entry give no SID.
PSID EntrySid(const ACE_HEADER *header)
{
    switch (header->AceType)
    {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        return const_cast<DWORD *>(&reinterpret_cast<const ACCESS_ALLOWED_ACE *>(header)->SidStart);
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: {
        auto *ace = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE *>(header);
        // The two GUID fields are present only when flagged, so the SID moves: with no flag it
        // starts where ObjectType is declared, with one 16 bytes later, with both 32.
        auto *at = reinterpret_cast<const BYTE *>(&ace->ObjectType);
        if (ace->Flags & ACE_OBJECT_TYPE_PRESENT)
            at += sizeof(GUID);
        if (ace->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT)
            at += sizeof(GUID);
        return const_cast<BYTE *>(at);
    }
    default:
        return nullptr;
    }
}

} // namespace

namespace XSystem
{

bool IsChangeableByNonAdministrator(const TObjectSecurity &security, const TTrustFacts &facts)
{
    // An object without a DACL grants everyone full access, unlike an empty DACL, which grants
    // nothing.
    if (!security.readable || !security.hasDacl)
        return true;
    // An owner can normally rewrite the access list whatever its entries say, so the owner is
    // judged before them.
    if (!IsAdministrative(security.owner, facts))
        return true;
    for (const auto &entry : security.entries)
    {
        // Deny entries only take rights away; inherit-only ones speak of what is made inside.
        if (!IsAllowEntry(entry.type) || (entry.flags & INHERIT_ONLY_ACE))
            continue;
        // One changing right is enough; entries that only allow reading pass for any account.
        if ((entry.mask & ChangingRights) && !IsAdministrative(entry.sid, facts))
            return true;
    }
    return false;
}

TObjectSecurity ReadObjectSecurity(const std::wstring &path)
{
    TObjectSecurity result;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
    {
        XLog::Error(L"XSystem.ReadObjectSecurity", L"GetNamedSecurityInfo fail", path, error);
        return result;
    }
    result.readable = true;
    result.owner = SidText(owner);
    result.hasDacl = dacl != nullptr;
    if (dacl)
        for (DWORD i = 0; i < dacl->AceCount; ++i)
        {
            void *ace = nullptr;
            if (!GetAce(dacl, i, &ace))
            {
                // A partly read list could hide the very entry that matters, so the whole object
                // is marked unreadable and judged changeable.
                result.readable = false;
                break;
            }
            const auto *header = static_cast<const ACE_HEADER *>(ace);
            TAccessEntry entry;
            entry.type = header->AceType;
            entry.flags = header->AceFlags;
            // Every allow and deny layout keeps the mask right after the header.
            entry.mask = reinterpret_cast<const ACCESS_ALLOWED_ACE *>(header)->Mask;
            entry.sid = SidText(EntrySid(header));
            result.entries.push_back(std::move(entry));
        }
    // The owner and the list point into this one block, so it is freed only after everything has
    // been copied out.
    LocalFree(descriptor);
    return result;
}

TTrustFacts ReadTrustFacts()
{
    TTrustFacts facts;
    HANDLE h = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &h))
    {
        Rtl::UniqueHandle token(h);
        DWORD needed = 0;
        // This first call is expected to fail and only reports the size needed, since the SID
        // behind the structure varies in length.
        GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed && GetTokenInformation(token.Get(), TokenUser, buffer.data(), needed, &needed))
            facts.userSid = SidText(reinterpret_cast<const TOKEN_USER *>(buffer.data())->User.Sid);
        const std::vector<BYTE> groups = ReadTokenGroups(token.Get());
        // Groups that could not be read count as no membership, which is the stricter answer.
        facts.userInAdministrators =
            !groups.empty() && TokenGroupsHoldAdministrators(*reinterpret_cast<const TOKEN_GROUPS *>(groups.data()));
    }
    else
        XLog::Error(L"XSystem.ReadTrustFacts", L"OpenProcessToken fail", {}, GetLastError());
    // The policy lives in the machine's native view, which a 32-bit process reaches only through the
    // 64-bit view flag. Missing, it means User Account Control is on.
    TQozRegistry reg;
    if (reg.OpenRegistryKey(false, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", false, true,
                            true) &&
        reg.GetDataType(L"EnableLUA") == REG_DWORD)
        facts.enableLua = reg.ReadIntegerDef(L"EnableLUA", 1) != 0;
    return facts;
}

std::wstring FirstChangeableByNonAdministrator(const std::vector<std::wstring> &paths)
{
    // Read once, so all paths are judged by the same facts. The order of the list decides which
    // path is reported, and an empty result means none was found changeable. A path that does not
    // exist cannot be read and is therefore reported too.
    const TTrustFacts facts = ReadTrustFacts();
    for (const auto &path : paths)
        if (IsChangeableByNonAdministrator(ReadObjectSecurity(path), facts))
            return path;
    return {};
}

} // namespace XSystem
