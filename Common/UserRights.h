#pragma once
// Who runs the program and how: administrator membership, elevation and User Account Control.
#include <windows.h>

#include <optional>
#include <vector>

namespace XSystem
{

// The user's token holds BUILTIN\Administrators, enabled or not (a filtered token under User
// Account Control counts). Cached; false on any failure.
bool IsLoggedAsAdminUser();
// The process runs elevated; always true before Windows Vista. Cached.
bool IsElevated();
// User Account Control is in force for this user. Cached.
bool IsUAC();

// What the token and the system say, as far as it could be read (empty where a query failed).
struct TTokenFacts
{
    DWORD windowsMajor = 0;
    bool adminGroup = false;            // BUILTIN\Administrators is among the token's groups
    std::optional<bool> elevated;       // TokenElevation
    std::optional<DWORD> elevationType; // TokenElevationType: 1 default, 2 full, 3 limited
    std::optional<DWORD> enableLua;     // the machine's "EnableLUA" policy value
};

// The decisions over the facts, kept apart from the token so they can be checked case by case.
bool DecideElevated(const TTokenFacts &facts);
bool DecideUAC(const TTokenFacts &facts);

// True when a TOKEN_GROUPS block lists the built-in Administrators group.
bool TokenGroupsHoldAdministrators(const TOKEN_GROUPS &groups);
// The token's groups as a TOKEN_GROUPS block, sized as the token needs; empty on failure.
std::vector<BYTE> ReadTokenGroups(HANDLE token);

} // namespace XSystem
