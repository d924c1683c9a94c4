/*
 * Finds out once per process whether the user is an administrator, whether the process is elevated
 * and whether User Account Control is on, and switches on three privileges. The last two questions
 * gather their facts into TTokenFacts, and DecideElevated and DecideUAC turn them into an answer
 * without any system call. The results sit in function-local statics, so a failed query is logged
 * and the answer it led to stays for the life of the process. IsUAC builds on IsLoggedAsAdminUser.
 */
#include "Common/UserRights.h"

#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"

namespace
{

bool QueryProcessToken(const wchar_t *tag, Rtl::UniqueHandle &token)
{
    HANDLE h = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &h))
    {
        XLog::Error(tag, L"OpenProcessToken fail", {}, GetLastError());
        return false;
    }
    token.Reset(h);
    return true;
}

// Fits only classes whose answer has the fixed size of T; the group list varies in length and goes
// through ReadTokenGroups.
template <typename T>
std::optional<T> QueryTokenValue(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, const wchar_t *tag)
{
    T value{};
    DWORD returned = 0;
    if (!GetTokenInformation(token, infoClass, &value, sizeof(value), &returned))
    {
        XLog::Error(tag, L"GetTokenInformation fail", {}, GetLastError());
        return std::nullopt;
    }
    return value;
}

} // namespace

namespace XSystem
{

std::vector<BYTE> ReadTokenGroups(HANDLE token)
{
    // The size is asked first: a token with many groups needs far more than any fixed buffer, and
    // a cut list would hide the Administrators group.
    std::vector<BYTE> buffer;
    DWORD needed = 0;
    // The first round passes an empty buffer and learns the size, the second reads, and a third
    // covers a list that grew in between.
    for (int round = 0; round < 3; ++round)
    {
        // The SID pointers in the result point into this same buffer, so it must be moved, not
        // copied, and must outlive their use.
        if (GetTokenInformation(token, TokenGroups, buffer.empty() ? nullptr : buffer.data(),
                                static_cast<DWORD>(buffer.size()), &needed))
            return buffer;
        const DWORD error = GetLastError();
        // A size that does not grow would fail the same way again, so that ends the rounds too.
        if (error != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
        {
            XLog::Error(L"XSystem.IsLoggedAsAdminUser", L"GetTokenInformation fail", {}, error);
            return {};
        }
        buffer.assign(needed, 0);
    }
    XLog::Error(L"XSystem.IsLoggedAsAdminUser", L"GetTokenInformation fail", {}, ERROR_INSUFFICIENT_BUFFER);
    return {};
}

bool TokenGroupsHoldAdministrators(const TOKEN_GROUPS &groups)
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // Builds S-1-5-32-544, the Administrators group, which is the same on every machine whatever
    // the group's local name.
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators))
    {
        XLog::Error(L"XSystem.IsLoggedAsAdminUser", L"AllocateAndInitializeSid fail", {}, GetLastError());
        return false;
    }
    bool found = false;
    // Every group counts, enabled or only for deny: a filtered token still belongs to an administrator.
    for (DWORD i = 0; i < groups.GroupCount && !found; ++i)
        found = EqualSid(groups.Groups[i].Sid, administrators) != FALSE;
    FreeSid(administrators);
    return found;
}

bool DecideElevated(const TTokenFacts &facts)
{
    // Token elevation came with version 6; before it there is nothing to elevate.
    if (facts.windowsMajor <= 5)
        return true;
    return facts.elevated.value_or(false);
}

bool DecideUAC(const TTokenFacts &facts)
{
    if (facts.windowsMajor <= 5 || !facts.adminGroup)
        return false;
    // A split token (full or limited) exists only while User Account Control is on.
    if (facts.elevationType && *facts.elevationType != TokenElevationTypeDefault)
        return true;
    // Read as signed: 1 means on, 0 off, and 0xFFFFFFFF becomes -1 and counts as off. A missing
    // value also means off.
    return facts.enableLua && static_cast<int>(*facts.enableLua) > 0;
}

bool IsLoggedAsAdminUser()
{
    static const bool result = [] {
        HANDLE h = nullptr;
        // A thread without a token of its own fails with ERROR_NO_TOKEN, the one failure that
        // leads on to the process token. The first caller's thread decides the answer for all
        // later ones.
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &h))
        {
            // Kept because OpenProcessToken overwrites the last error; the log then gets the code
            // of the call that failed.
            const DWORD error = GetLastError();
            if (error != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &h))
            {
                XLog::Error(L"XSystem.IsLoggedAsAdminUser", L"Open***Token fail", {},
                            error != ERROR_NO_TOKEN ? error : GetLastError());
                return false;
            }
        }
        Rtl::UniqueHandle token(h);
        std::vector<BYTE> groups = ReadTokenGroups(token.Get());
        return !groups.empty() && TokenGroupsHoldAdministrators(*reinterpret_cast<const TOKEN_GROUPS *>(groups.data()));
    }();
    return result;
}

bool IsElevated()
{
    static const bool result = [] {
        TTokenFacts facts;
        facts.windowsMajor = Rtl::OsVersion().major;
        Rtl::UniqueHandle token;
        if (facts.windowsMajor > 5 && QueryProcessToken(L"XSystem.IsElevated", token))
        {
            if (auto elevation = QueryTokenValue<TOKEN_ELEVATION>(token.Get(), TokenElevation, L"XSystem.IsElevated"))
                facts.elevated = elevation->TokenIsElevated != 0;
        }
        return DecideElevated(facts);
    }();
    return result;
}

bool IsUAC()
{
    static const bool result = [] {
        TTokenFacts facts;
        facts.windowsMajor = Rtl::OsVersion().major;
        if (facts.windowsMajor <= 5)
            return false;
        facts.adminGroup = IsLoggedAsAdminUser();
        // DecideUAC would say no anyway; leaving here saves the token query.
        if (!facts.adminGroup)
            return false;
        Rtl::UniqueHandle token;
        if (QueryProcessToken(L"XSystem.IsUAC", token))
        {
            if (auto type = QueryTokenValue<TOKEN_ELEVATION_TYPE>(token.Get(), TokenElevationType, L"XSystem.IsUAC"))
                facts.elevationType = static_cast<DWORD>(*type);
        }
        // The registry is read only when the token does not settle it. With the default elevation
        // type and EnableLUA 1, the first decision is false and the second true.
        if (!DecideUAC(facts))
        {
            // The policy lives in the machine's native view, which a 32-bit process reaches only
            // through the 64-bit view flag.
            TQozRegistry reg;
            if (reg.OpenRegistryKey(false, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", false,
                                    true) &&
                reg.GetDataType(L"EnableLUA") == REG_DWORD)
                facts.enableLua = static_cast<DWORD>(reg.ReadIntegerDef(L"EnableLUA", 0));
        }
        return DecideUAC(facts);
    }();
    return result;
}

} // namespace XSystem

void XSettings::GetDebugPrivilege()
{
    const wchar_t *tag = L"XSettings.GetDebugPrivilege";
    HANDLE h = nullptr;
    // Adjusting needs the first right; getting the previous state back needs TOKEN_QUERY.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &h))
    {
        XLog::Error(tag, L"OpenProcessToken fail", {}, GetLastError());
        return;
    }
    Rtl::UniqueHandle token(h);
    static const wchar_t *const privileges[] = {SE_DEBUG_NAME, SE_INCREASE_QUOTA_NAME, SE_IMPERSONATE_NAME};
    static const wchar_t *const lookupFail[] = {L"LookupPrivilegeValue fail", L"LookupPrivilegeValue 2 fail",
                                                L"LookupPrivilegeValue 3 fail"};
    // Each privilege is tried by itself, so one failure does not stop the others. The two arrays
    // run in parallel, and "2.1" in the log means the call failed for the second privilege, "2.2"
    // that it returned success but left an error code.
    for (int i = 0; i < 3; ++i)
    {
        TOKEN_PRIVILEGES wanted{};
        if (!LookupPrivilegeValueW(nullptr, privileges[i], &wanted.Privileges[0].Luid))
        {
            XLog::Error(tag, lookupFail[i], {}, GetLastError());
            continue;
        }
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // One privilege with its attributes: 16 bytes, room for the previous state of this one.
        TOKEN_PRIVILEGES previous{};
        DWORD returned = 0;
        if (!AdjustTokenPrivileges(token.Get(), FALSE, &wanted, sizeof(previous), &previous, &returned))
        {
            XLog::Error(tag, Rtl::Format(L"AdjustTokenPrivileges %d.1 fail", {i + 1}), {}, GetLastError());
            continue;
        }
        // Success with ERROR_NOT_ALL_ASSIGNED: the token does not hold the privilege, nothing changed.
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS)
            XLog::Error(tag, Rtl::Format(L"AdjustTokenPrivileges %d.2 fail", {i + 1}), {}, error);
    }
}
