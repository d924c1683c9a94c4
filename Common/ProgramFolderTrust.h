#pragma once
// Whether someone other than an administrator could change the program folder or a file in it. Code
// loaded from such a place (a hook library that lands in every program of the desktop, a scheduled
// task's program) would run with the rights of whoever starts it, so it is used only from a folder
// that only administrators and the system can change.
#include <windows.h>

#include <string>
#include <vector>

namespace XSystem
{

// One entry of a DACL as read: the ACE type and flags, its access mask and its SID in string form
// ("S-1-5-18"); an entry whose SID could not be read has an empty SID.
struct TAccessEntry
{
    BYTE type = ACCESS_ALLOWED_ACE_TYPE;
    BYTE flags = 0;
    ACCESS_MASK mask = 0;
    std::wstring sid;
};

// The owner and the DACL of a file or folder. A null DACL (everyone may do everything) has no DACL.
struct TObjectSecurity
{
    bool readable = false;
    bool hasDacl = false;
    std::wstring owner;
    std::vector<TAccessEntry> entries;
};

// Who asks: the user's SID, whether the token holds the Administrators group, and the machine's
// "EnableLUA" policy (true when it is missing or not 0: User Account Control is in force).
struct TTrustFacts
{
    std::wstring userSid;
    bool userInAdministrators = false;
    bool enableLua = true;
};

// The rights that let a holder replace what the object holds or who may change it.
constexpr ACCESS_MASK ChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                       WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// True when the owner or an allow entry with a changing right names anyone but SYSTEM,
// Administrators, TrustedInstaller or CREATOR OWNER, or when nothing (or a null DACL) could be read.
// The user counts as an administrator only while in Administrators with User Account Control off,
// since otherwise the user's own programs run unelevated and could change the object.
bool IsChangeableByNonAdministrator(const TObjectSecurity &security, const TTrustFacts &facts);

// The owner and DACL of a path; readable false when the system would not give them.
TObjectSecurity ReadObjectSecurity(const std::wstring &path);
// The facts of the process token and the machine's policy.
TTrustFacts ReadTrustFacts();

// The first of the paths (a folder, then its files) that a non-administrator could change, or an
// empty string when all are safe.
std::wstring FirstChangeableByNonAdministrator(const std::vector<std::wstring> &paths);

} // namespace XSystem
