#pragma once
// Registration of a program that serves COM classes: the server switches of its command line, its
// type library, and the registry rows of a local-server class.
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

namespace Com
{

enum class TServerSwitch
{
    None,
    RegServer,          // "REGSERVER": register per machine
    UnregServer,        // "UNREGSERVER"
    RegServerPerUser,   // "REGSERVERPERUSER": register for the current user
    UnregServerPerUser, // "UNREGSERVERPERUSER"
};

// One command-line argument: a switch name after "-" or "/", in any letter case, and nothing else.
TServerSwitch ParseServerSwitch(const std::wstring &argument);
// The first server switch among the arguments (the program's own path not among them).
TServerSwitch FindServerSwitch(const std::vector<std::wstring> &arguments);
inline bool IsRegistering(TServerSwitch s)
{
    return s == TServerSwitch::RegServer || s == TServerSwitch::RegServerPerUser;
}
inline bool IsPerUser(TServerSwitch s)
{
    return s == TServerSwitch::RegServerPerUser || s == TServerSwitch::UnregServerPerUser;
}

// The type library the module carries as its resource TYPELIB 1, registered or removed per machine
// or for the current user. Removing a library that is not registered succeeds.
HRESULT RegisterModuleTypeLib(const std::wstring &modulePath, bool perUser);
HRESULT UnregisterModuleTypeLib(const std::wstring &modulePath, bool perUser);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::wstring GuidText(const GUID &guid);

// One string value: its key (relative to a root), its name (empty: the key's default value), its data.
struct TRegistryRow
{
    std::wstring Key;
    std::wstring Name;
    std::wstring Data;
};

// Writes the rows in order; each opens its key, creating it when missing, writes its value and
// closes the key. A row that cannot be written is skipped: the result is the first failure, or
// ERROR_SUCCESS.
LSTATUS WriteRegistryRows(HKEY root, const std::vector<TRegistryRow> &rows);
// Deletes the keys with everything in them; a key already missing counts as deleted. The result is
// the first failure, or ERROR_SUCCESS.
LSTATUS DeleteRegistryKeys(HKEY root, const std::vector<std::wstring> &keys);

// The rows of a local-server class under root's "Software\Classes": the class with its description,
// its server's path (COM appends "-Embedding" when it starts it) and its ProgID, then the ProgID with
// the description and the class.
std::vector<TRegistryRow> LocalServerClassRows(const CLSID &clsid, const std::wstring &description,
                                               const std::wstring &progId, const std::wstring &serverPath);
// The keys of those rows: the class's and the ProgID's.
std::vector<std::wstring> LocalServerClassKeys(const CLSID &clsid, const std::wstring &progId);

} // namespace Com
