/*
 * Wraps the Win32 registry calls in an object that holds one root, at most one open key and the
 * access mask for its next open. A key name first goes through ResolveKey, which picks the handle
 * to start from: the open key, the root, or the hive of another local user, looked up by SID and
 * loaded if need be. Typed reads go through QueryValue and fall back to a default, while typed
 * writes go through SetValue, which retries once and then raises. The helpers that walk whole
 * trees work on bare handles and leave the open key alone. Many methods read the root, the open
 * key or the access mask from the object, so these must be set before the call that uses them.
 */
#include "Common/QozRegistry.h"

#include <sddl.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "Common/Logger.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"

namespace
{

// The error code comes in as an argument because registry functions return their status, and a
// retry has run other calls by the time this is raised.
[[noreturn]] void RaiseWriteError(const std::wstring &name, DWORD firstError)
{
    throw ERegistryException(Rtl::Format(L"Failed to set data for '%s'", {name}) + L" " +
                             Rtl::SysErrorMessage(firstError));
}

// An empty key counts as relative, so it stands for the open key itself, or for the root when no
// key is open.
bool IsRelative(const std::wstring &key)
{
    return key.empty() || key[0] != L'\\';
}

// Gives no result: AdjustTokenPrivileges can report success without granting anything, so only the
// operation that needs the privilege shows whether it is there.
void EnablePrivilege(HANDLE token, const wchar_t *name)
{
    TOKEN_PRIVILEGES tp{};
    if (!LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid))
        return;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &tp, sizeof(tp), nullptr, nullptr);
}

// The string form of a local user's SID, cached per user name for the life of the process.
std::wstring SidOfUser(const std::wstring &userName)
{
    // The lock is held through the whole lookup, so two threads never touch the map at once. Keys
    // are lower-cased because account names ignore case. Failed lookups are not stored and are
    // tried again on the next call.
    static std::mutex lock;
    static std::map<std::wstring, std::wstring> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto found = cache.find(Rtl::LowerCase(userName));
    if (found != cache.end())
        return found->second;

    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD computerLen = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(computer, &computerLen))
        return {};
    // The computer name in front ties the lookup to a local account: USER2 on machine PC7 is
    // looked up as PC7\USER2, not as a domain account of the same name.
    std::wstring account = std::wstring(computer) + L"\\" + userName;
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use;
    // This call has no buffers and is expected to fail; it only fills in the two sizes. A SID size
    // still at 0 means the account was not found.
    LookupAccountNameW(nullptr, account.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0)
        return {};
    std::vector<BYTE> sid(sidSize);
    std::vector<wchar_t> domain(domainSize + 1);
    if (!LookupAccountNameW(nullptr, account.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use))
        return {};
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid.data(), &text))
        return {};
    std::wstring result = text;
    // ConvertSidToStringSidW allocates the text, so it is copied into result before being released
    // here.
    LocalFree(text);
    cache[Rtl::LowerCase(userName)] = result;
    return result;
}

// Makes HKEY_USERS\<sid> available, loading the user's hive from the profile folder when the user
// is not logged on.
bool EnsureUserHive(const std::wstring &sid)
{
    // A hive that is already loaded answers here, so the profile lookup and the privileges are
    // needed only for a user whose hive is absent.
    Rtl::UniqueRegKey probe;
    if (RegOpenKeyExW(HKEY_USERS, (sid + L"\\software\\microsoft").c_str(), 0, KEY_READ, probe.Put()) == ERROR_SUCCESS)
        return true;
    // This object is built without a user name, so its own ResolveKey returns before the SID step
    // and cannot lead back into this function.
    TQozRegistry profiles;
    if (!profiles.OpenRegistryKey(false, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid, false,
                                  true))
        return false;
    // ReadStringDef returns REG_EXPAND_SZ text unexpanded, so the type is asked for separately to
    // decide whether variables must be filled in.
    std::wstring folder = profiles.ReadStringDef(L"ProfileImagePath", L"");
    if (profiles.GetDataType(L"ProfileImagePath") == REG_EXPAND_SZ)
    {
        // The returned size counts the terminator. A result of C:\Users\x has 10 characters, so n
        // is 11 and the string is cut back to 10 below; otherwise the embedded null would end the
        // path before \ntuser.dat.
        DWORD n = ExpandEnvironmentStringsW(folder.c_str(), nullptr, 0);
        std::wstring expanded(n, L'\0');
        if (n > 0 && ExpandEnvironmentStringsW(folder.c_str(), expanded.data(), n) > 0)
        {
            expanded.resize(wcslen(expanded.c_str()));
            folder = expanded;
        }
    }
    if (folder.empty())
        return false;
    // RegLoadKeyW needs both the restore and the backup privilege enabled, and a token that holds
    // them usually has them switched off.
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    {
        Rtl::UniqueHandle owner(token);
        EnablePrivilege(token, SE_RESTORE_NAME);
        EnablePrivilege(token, SE_BACKUP_NAME);
    }
    // The hive is mounted under the SID, which is the place ResolveKey then points to and the
    // probe above looks in on the next call.
    return RegLoadKeyW(HKEY_USERS, sid.c_str(), (folder + L"\\ntuser.dat").c_str()) == ERROR_SUCCESS;
}

// Works depth first, because the registry calls used here refuse to delete a key that still has
// subkeys. The result is that of deleting subKey itself, so a child that could not go shows up as
// its parent's failure. When the key cannot be opened for listing, the delete is still tried and
// decides the result.
bool DeleteTree(HKEY base, const std::wstring &subKey, DWORD viewFlag)
{
    Rtl::UniqueRegKey key;
    if (RegOpenKeyExW(base, subKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | viewFlag, key.Put()) ==
        ERROR_SUCCESS)
    {
        DWORD count = 0;
        if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr) == ERROR_SUCCESS)
        {
            // From the last subkey down, so deleting does not shift the ones still to come.
            for (DWORD i = count; i-- > 0;)
            {
                // A key name has at most 255 characters, so 256 leaves room for the terminator.
                wchar_t name[256];
                DWORD len = 256;
                if (RegEnumKeyExW(key.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                    DeleteTree(key.Get(), name, viewFlag);
            }
        }
        // A deleted key stays around until its last handle is closed, so this one is closed before
        // the delete.
        key.Reset();
    }
    // Only RegDeleteKeyExW accepts a view flag. Both calls return their status without setting the
    // last error, so it is set here for callers that ask GetLastError.
    LSTATUS rc = viewFlag ? RegDeleteKeyExW(base, subKey.c_str(), viewFlag, 0) : RegDeleteKeyW(base, subKey.c_str());
    SetLastError(rc);
    return rc == ERROR_SUCCESS;
}

// Collects the names up front, so a caller can work on the subkeys afterwards without shifting the
// enumeration index.
std::vector<std::wstring> SubKeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        // The call takes the buffer size in len and returns the name's length there, so it is set
        // again for each subkey.
        DWORD len = 256;
        LSTATUS rc = RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS)
            break;
        names.emplace_back(name, len);
    }
    return names;
}

// Copies every value (default included, types unchanged) and every subkey of src into dst.
bool CopyTree(HKEY src, HKEY dst, DWORD viewFlag)
{
    bool ok = true;
    std::vector<TRegValue> values;
    const bool read = ReadRegValues(src, values);
    // Gives RegSetValueExW a valid pointer to go with size 0 when a value has no data.
    static const BYTE none = 0;
    for (const TRegValue &v : values)
        if (RegSetValueExW(dst, v.Name.c_str(), 0, v.Type, v.Data.empty() ? &none : v.Data.data(),
                           static_cast<DWORD>(v.Data.size())) != ERROR_SUCCESS)
            ok = false;
    // Values read before the failure have been written by now, but the subkeys are skipped and the
    // caller learns that the copy is incomplete.
    if (!read)
        return false;
    for (const std::wstring &sub : SubKeyNames(src))
    {
        Rtl::UniqueRegKey from, to;
        if (RegOpenKeyExW(src, sub.c_str(), 0, KEY_READ | viewFlag, from.Put()) != ERROR_SUCCESS)
        {
            // One subkey that fails does not stop the others; the false result is what makes
            // MoveKey keep the source.
            ok = false;
            continue;
        }
        // The recursive call stands before && ok, so an earlier failure does not keep this subkey
        // from being copied.
        if (RegCreateKeyExW(dst, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | viewFlag, nullptr,
                            to.Put(), nullptr) == ERROR_SUCCESS)
            ok = CopyTree(from.Get(), to.Get(), viewFlag) && ok;
        else
            ok = false;
    }
    return ok;
}

// Writes a default back over a value of the wrong form; a read never raises, so a failed write is
// passed over.
template <typename Write> void WriteBackQuietly(Write write)
{
    try
    {
        write();
    }
    catch (const std::exception &)
    {
        XLog::Error(L"TQozRegistry.WriteBack", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

std::wstring MixedToText(const TMixedValue &item)
{
    if (auto s = std::get_if<std::wstring>(&item))
        return *s;
    if (auto i = std::get_if<long long>(&item))
        return Rtl::IntToStr(*i);
    if (auto b = std::get_if<bool>(&item))
        return *b ? L"True" : L"False";
    // Only double is left of the four variant types here. The number gets up to 15 significant
    // digits and the user's decimal sign: 1.5 becomes 1,5 where that sign is a comma.
    wchar_t text[64];
    swprintf(text, 64, L"%.15G", std::get<double>(item));
    wchar_t sep[8] = L".";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8);
    return Rtl::StringReplace(text, L".", sep);
}

} // namespace

// Sizes the buffers from the key's longest name and largest value, then enumerates by index. The
// index moves on only after a value has been stored, so a retry reads the same value again.
bool ReadRegValues(HKEY key, std::vector<TRegValue> &values)
{
    values.clear();
    DWORD maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // The longest name is reported without its terminator, so a 5-character name gets 7 places.
    // The extra 2 also keep both buffers non-empty for a key whose only name or data is empty.
    std::vector<wchar_t> name(maxName + 2);
    std::vector<BYTE> data(maxData + 2);
    for (DWORD i = 0;;)
    {
        // Both lengths are overwritten by each call, so they are set from the full buffer sizes
        // every time.
        DWORD nameLen = static_cast<DWORD>(name.size());
        DWORD dataLen = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const LSTATUS rc = RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
        if (rc == ERROR_NO_MORE_ITEMS)
            return true;
        if (rc == ERROR_MORE_DATA)
        {
            // A value grew since the sizes were taken: widen the buffers and read the same index again.
            name.resize(std::max<size_t>(name.size() * 2, 16384));
            data.resize(std::max<size_t>(data.size() * 2, dataLen + 2));
            // The name buffer never shrinks, so it also limits the retries for the whole key:
            // starting from 7 it grows to 16384, 32768, 65536 and then 131072, where the fourth
            // retry gives up.
            if (name.size() > 65536)
                return false;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            return false;
        values.push_back(
            {std::wstring(name.data(), nameLen), type, std::vector<BYTE>(data.begin(), data.begin() + dataLen)});
        ++i;
    }
}

// The empty test must come first: CurrentUserName may itself build an object without a name, which
// must not call it again.
TQozRegistry::TQozRegistry(const std::wstring &userName)
{
    if (!userName.empty() && !Rtl::SameText(userName, CurrentUserName()))
        FCurrentUser = userName;
}

TQozRegistry::~TQozRegistry()
{
    CloseKey();
}

// An open key belongs to the old root, and relative names would go on resolving below it, so it is
// closed on a change. Setting the same root again leaves the key open.
void TQozRegistry::SetRootKey(HKEY root)
{
    if (root == rootKey_)
        return;
    rootKey_ = root;
    CloseKey();
}

// The result 0 means the process's default view, which for a 64-bit process is the 64-bit one
// already.
DWORD TQozRegistry::ViewFlag(HKEY root, bool x64Asked, bool underWow64)
{
    // The current user's hive is shared by both views, so the flag has nothing to do there.
    if (!x64Asked || !underWow64 || root == HKEY_CURRENT_USER)
        return 0;
    return KEY_WOW64_64KEY;
}

// Depends on the current root, so SetRootKey must come before this.
DWORD TQozRegistry::View(bool x64Asked) const
{
    return ViewFlag(rootKey_, x64Asked, Rtl::IsWow64());
}

// An empty result is not kept, so the lookup runs again on the next call until a name is found.
std::wstring TQozRegistry::CurrentUserName()
{
    static std::mutex lock;
    static std::wstring cached;
    std::lock_guard<std::mutex> guard(lock);
    if (!cached.empty())
        return cached;
    wchar_t buffer[100];
    DWORD size = 100;
    if (GetUserNameW(buffer, &size))
        cached = buffer;
    else
    {
        // Built without a user name, so the constructor does not come back here. It would
        // otherwise wait on the lock this thread already holds.
        TQozRegistry reg;
        if (reg.OpenRegistryKey(true, L"Software\\Microsoft\\Windows\\CurrentVersion\\AccountPicture", false))
            cached = reg.ReadStringDef(L"DisplayName", L"");
        if (cached.empty() &&
            reg.OpenRegistryKey(true, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", false))
            cached = reg.ReadStringDef(L"Logon User Name", L"");
    }
    return cached;
}

// A relative key with a key open starts from that handle and needs no substitution, since a key
// opened by this object has already had it. Otherwise the root is the start. With another user set
// and HKEY_CURRENT_USER as root, \Software\A becomes HKEY_USERS with <sid>\Software\A.
void TQozRegistry::ResolveKey(const std::wstring &key, HKEY &base, std::wstring &subKey) const
{
    const bool relative = IsRelative(key);
    subKey = relative ? key : key.substr(1);
    if (relative && currentKey_)
    {
        base = currentKey_;
        return;
    }
    base = rootKey_;
    if (FCurrentUser.empty())
        return;
    const std::wstring sid = SidOfUser(FCurrentUser);
    if (sid.empty())
        return;
    // Below HKEY_USERS, a name starting with S- or a dot already names a hive and is left as it
    // is. Roots other than these two are not per user and stay unchanged.
    std::wstring userKey;
    if (base == HKEY_CURRENT_USER)
        userKey = subKey.empty() ? sid : sid + L"\\" + subKey;
    else if (base == HKEY_USERS && !subKey.starts_with(L"S-") && !subKey.starts_with(L"."))
        userKey = subKey.empty() ? sid : sid + L"\\" + subKey;
    else
        return;
    if (!EnsureUserHive(sid))
        return;
    base = HKEY_USERS;
    subKey = userKey;
}

bool TQozRegistry::OpenRegistryKey(bool isCurrentUser, const std::wstring &key, bool create, bool x64Asked,
                                   bool /*notWarn*/)
{
    // The key is always taken from the root: a key left open by an earlier call would otherwise
    // make this one open (or create) a relative key beneath it.
    CloseKey();
    // The root has to be set before the open, because both the view flag and ResolveKey are worked
    // out from it.
    SetRootKey(isCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
    if (isCurrentUser)
        x64Asked = false;
    return create ? OpenKey(key, true, x64Asked) : OpenKeyReadOnly(key, x64Asked);
}

// Must run before the new key replaces the old one, since it builds on the current path: with
// Software\A open, B gives Software\A\B, while \Software\C gives Software\C. A substituted SID
// does not appear in the path.
std::wstring TQozRegistry::PathAfterOpen(const std::wstring &key) const
{
    if (!IsRelative(key))
        return key.substr(1);
    if (!currentKey_ || FCurrentPath.empty())
        return key;
    return key.empty() ? FCurrentPath : FCurrentPath + L"\\" + key;
}

bool TQozRegistry::OpenKey(const std::wstring &key, bool canCreate, bool x64Asked)
{
    const DWORD flag = View(x64Asked);
    // The mask stays in the object after the call, so later GetKey calls use the same access and
    // view.
    FAccess = KEY_ALL_ACCESS | flag;
    HKEY base = nullptr;
    std::wstring subKey;
    ResolveKey(key, base, subKey);
    HKEY opened = nullptr;
    LSTATUS rc;
    // An empty subKey means the base key itself, which exists already, so there is nothing to
    // create and it is simply opened.
    if (canCreate && !subKey.empty())
        rc = RegCreateKeyExW(base, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr, &opened,
                             nullptr);
    else
        rc = RegOpenKeyExW(base, subKey.c_str(), 0, FAccess, &opened);
    // On failure the key that was open before stays open, with its path unchanged.
    if (rc != ERROR_SUCCESS)
    {
        SetLastError(rc);
        return false;
    }
    // The old key is closed only now, because for a relative name it was the handle the new key
    // was opened from.
    ChangeKey(opened, PathAfterOpen(key));
    FKeyIsOpen = true;
    x64 = flag != 0;
    return true;
}

// GetKey takes its access from FAccess, so each mask is passed to it through that field.
// Afterwards the field holds full access again, so Access() does not tell which rights the open
// handle really has.
bool TQozRegistry::OpenKeyReadOnly(const std::wstring &key, bool x64Asked)
{
    const DWORD flag = View(x64Asked);
    // From most to least: the second mask gives up change notification, the third can only query
    // values and cannot list subkeys.
    static const DWORD masks[] = {KEY_READ, STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                                  KEY_QUERY_VALUE};
    bool opened = false;
    DWORD lastError = ERROR_SUCCESS;
    for (DWORD mask : masks)
    {
        FAccess = mask | flag;
        if (HKEY h = GetKey(key))
        {
            ChangeKey(h, PathAfterOpen(key));
            FKeyIsOpen = true;
            x64 = flag != 0;
            opened = true;
            break;
        }
        // Kept at once, and set again at the end, so the caller sees the error of the last
        // attempt.
        lastError = GetLastError();
    }
    // Later GetKey calls of this object ask for full access again.
    FAccess |= KEY_ALL_ACCESS;
    if (!opened)
        SetLastError(lastError);
    return opened;
}

// A key that exists already is no failure, since RegCreateKeyExW then just opens it. The object's
// open key and path do not change, but X64() reflects this call.
bool TQozRegistry::CreateKey(const std::wstring &key, bool x64Asked)
{
    const DWORD flag = View(x64Asked);
    HKEY base = nullptr;
    std::wstring subKey;
    ResolveKey(key, base, subKey);
    Rtl::UniqueRegKey created;
    LSTATUS rc = RegCreateKeyExW(base, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | flag,
                                 nullptr, created.Put(), nullptr);
    if (rc != ERROR_SUCCESS)
        throw ERegistryException(Rtl::Format(L"Failed to create key %s", {key}));
    x64 = flag != 0;
    return true;
}

HKEY TQozRegistry::GetKey(const std::wstring &key)
{
    HKEY base = nullptr;
    std::wstring subKey;
    ResolveKey(key, base, subKey);
    HKEY opened = nullptr;
    // FAccess carries the view flag as well as the rights, so the last open or SetAccess decides
    // both.
    LSTATUS rc = RegOpenKeyExW(base, subKey.c_str(), 0, FAccess, &opened);
    if (rc != ERROR_SUCCESS)
    {
        SetLastError(rc);
        return nullptr;
    }
    return opened;
}

// CloseKey clears FKeyIsOpen, and OpenKey and OpenKeyReadOnly set it again after this call. A
// handle handed in directly is used as the open key but still belongs to the caller.
void TQozRegistry::ChangeKey(HKEY value, const std::wstring &path)
{
    CloseKey();
    currentKey_ = value;
    FCurrentPath = path;
}

void TQozRegistry::CloseKey()
{
    // Only a handle this object opened is closed; one that came in through ChangeKey alone is just
    // forgotten.
    if (FKeyIsOpen && currentKey_)
        RegCloseKey(currentKey_);
    FKeyIsOpen = false;
    currentKey_ = nullptr;
    FCurrentPath.clear();
}

bool TQozRegistry::KeyExists(const std::wstring &key, bool x64Asked)
{
    const DWORD oldAccess = FAccess;
    // GetKey reads the access from the field, so it is swapped for the length of the test and then
    // put back. A key that refuses these rights counts as missing.
    FAccess = READ_CONTROL | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | View(x64Asked);
    Rtl::UniqueRegKey h(GetKey(key));
    FAccess = oldAccess;
    return static_cast<bool>(h);
}

// Works on a local object whose destructor closes the key, so no handle outlives the call. The two
// static methods below do the same.
bool TQozRegistry::CheckRegKeyExist(bool currUser, const std::wstring &key, bool x64Asked)
{
    TQozRegistry reg;
    return reg.OpenRegistryKey(currUser, key, false, x64Asked);
}

bool TQozRegistry::CheckRegValueExist(bool currUser, const std::wstring &key, const std::wstring &value, bool x64Asked)
{
    TQozRegistry reg;
    return reg.OpenRegistryKey(currUser, key, false, x64Asked) && reg.ValueExists(value);
}

bool TQozRegistry::ReadBoolQuick(bool currUser, const std::wstring &key, const std::wstring &value, bool x64Asked,
                                 bool defaultValue)
{
    TQozRegistry reg;
    if (!reg.OpenRegistryKey(currUser, key, false, x64Asked))
        return defaultValue;
    return reg.ReadBoolDef(value, defaultValue);
}

// A value with no data has size 0 and still exists, hence the comparison with 0; only -1 means
// missing. An empty name asks for the key's default value.
bool TQozRegistry::ValueExists(const std::wstring &name) const
{
    return GetDataSize(name) >= 0;
}

DWORD TQozRegistry::GetDataType(const std::wstring &name) const
{
    DWORD type = REG_NONE;
    if (!currentKey_ || RegQueryValueExW(currentKey_, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return REG_NONE;
    return type;
}

int TQozRegistry::GetDataSize(const std::wstring &name) const
{
    DWORD size = 0;
    if (!currentKey_ || RegQueryValueExW(currentKey_, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(size);
}

bool TQozRegistry::GetValueNames(std::vector<std::wstring> &names) const
{
    names.clear();
    if (!currentKey_)
        return false;
    // Value names have at most 16383 characters, so with the terminator each one fits.
    std::vector<wchar_t> name(16384);
    for (DWORD i = 0;; ++i)
    {
        DWORD len = static_cast<DWORD>(name.size());
        LSTATUS rc = RegEnumValueW(currentKey_, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return true;
        if (rc != ERROR_SUCCESS)
            return false;
        names.emplace_back(name.data(), len);
    }
}

bool TQozRegistry::GetKeyNames(std::vector<std::wstring> &names) const
{
    names.clear();
    if (!currentKey_)
        return false;
    names = SubKeyNames(currentKey_);
    return true;
}

bool TQozRegistry::HasSubKeys() const
{
    DWORD count = 0;
    return currentKey_ &&
           RegQueryInfoKeyW(currentKey_, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           count > 0;
}

bool TQozRegistry::DeleteValue(const std::wstring &name)
{
    if (!currentKey_)
        return false;
    LSTATUS rc = RegDeleteValueW(currentKey_, name.c_str());
    SetLastError(rc);
    return rc == ERROR_SUCCESS;
}

// Relies on type and data only when the result is true; after a failure data may hold bytes that
// were never filled.
bool TQozRegistry::QueryValue(const std::wstring &name, DWORD &type, std::vector<BYTE> &data) const
{
    data.clear();
    if (!currentKey_)
        return false;
    // The value may grow between asking for its size and reading it; a few rounds settle that.
    for (int round = 0; round < 4; ++round)
    {
        DWORD size = 0;
        if (RegQueryValueExW(currentKey_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        // For a value without data the second call gets a null pointer and succeeds, so the result
        // is true with data empty.
        data.resize(size);
        LSTATUS rc =
            RegQueryValueExW(currentKey_, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (rc == ERROR_SUCCESS)
        {
            // The value may have shrunk since its size was asked for, so the buffer is cut to what
            // was really read.
            data.resize(size);
            return true;
        }
        if (rc != ERROR_MORE_DATA)
            return false;
    }
    return false;
}

std::wstring TQozRegistry::ReadStringDef(const std::wstring &name, const std::wstring &defaultValue,
                                         bool createIfNotExists)
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!QueryValue(name, type, data) || data.empty())
        return defaultValue;
    if (type == REG_SZ || type == REG_EXPAND_SZ)
    {
        // Stored strings need not end in a null, so the length search is bounded by the data. The
        // 10 bytes of abcd with its terminator give 5 characters, cut to 4; an odd last byte is
        // dropped.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
        text.resize(wcsnlen(text.c_str(), text.size()));
        return text;
    }
    // Reached only for a value of another type, which the write turns into REG_SZ.
    if (createIfNotExists)
        WriteBackQuietly([&] { WriteString(name, defaultValue); });
    return defaultValue;
}

// Type and size must both match before the bytes are copied, so a REG_DWORD holding 2 bytes yields
// the default. Unlike ReadStringDef, a missing value is also written back when createIfNotExists
// is set.
template <typename T, typename WriteBack>
T TQozRegistry::ReadFixedDef(const std::wstring &name, DWORD wantedType, T defaultValue, bool createIfNotExists,
                             WriteBack writeBack)
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (QueryValue(name, type, data) && type == wantedType && data.size() == sizeof(T))
    {
        T value;
        std::memcpy(&value, data.data(), sizeof(value));
        return value;
    }
    if (createIfNotExists)
        WriteBackQuietly(writeBack);
    return defaultValue;
}

int TQozRegistry::ReadIntegerDef(const std::wstring &name, int defaultValue, bool createIfNotExists)
{
    return ReadFixedDef(name, REG_DWORD, defaultValue, createIfNotExists, [&] { WriteInteger(name, defaultValue); });
}

// Read as a number, and anything but 0 is true: a stored 2 gives true.
bool TQozRegistry::ReadBoolDef(const std::wstring &name, bool defaultValue, bool createIfNotExists)
{
    const DWORD stored = defaultValue ? 1 : 0;
    return ReadFixedDef(name, REG_DWORD, stored, createIfNotExists, [&] { WriteBool(name, defaultValue); }) != 0;
}

double TQozRegistry::ReadDateTimeDef(const std::wstring &name, double defaultValue, bool createIfNotExists)
{
    return ReadFixedDef(name, REG_BINARY, defaultValue, createIfNotExists, [&] { WriteDateTime(name, defaultValue); });
}

double TQozRegistry::ReadFloatDef(const std::wstring &name, double defaultValue, bool createIfNotExists)
{
    return ReadFixedDef(name, REG_BINARY, defaultValue, createIfNotExists, [&] { WriteFloat(name, defaultValue); });
}

void TQozRegistry::ReadMultiStringDef(const std::wstring &name, std::vector<std::wstring> &strings)
{
    strings.clear();
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // The whole value is read, whatever its length; a fixed buffer would cut long lists short.
    if (!QueryValue(name, type, data) || type != REG_MULTI_SZ)
        return;
    const size_t count = data.size() / sizeof(wchar_t);
    std::wstring text(count, L'\0');
    std::memcpy(text.data(), data.data(), count * sizeof(wchar_t));
    size_t pos = 0;
    // An empty string ends the list. The characters a, null, b, c, null, null give a and bc, and
    // the search then stops at position 5. If the last terminator is missing, the rest of the data
    // counts as the last string.
    while (pos < count)
    {
        size_t end = text.find(L'\0', pos);
        if (end == std::wstring::npos)
            end = count;
        if (end == pos)
            break;
        strings.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

bool TQozRegistry::ReadBinaryDataDef(const std::wstring &name, void *buffer, DWORD bufSize)
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!QueryValue(name, type, data) || type != REG_BINARY || data.empty() || data.size() > bufSize)
        return false;
    // Only the value's own bytes are copied; the rest of a larger buffer keeps its contents, and
    // GetDataSize tells how many bytes there were.
    std::memcpy(buffer, data.data(), data.size());
    return true;
}

LSTATUS TQozRegistry::SetValue(const std::wstring &name, DWORD type, const void *data, DWORD size, bool slowRetry)
{
    if (!currentKey_)
        RaiseWriteError(name, ERROR_INVALID_HANDLE);
    LSTATUS first = RegSetValueExW(currentKey_, name.c_str(), 0, type, static_cast<const BYTE *>(data), size);
    if (first == ERROR_SUCCESS)
        return first;
    if (first == ERROR_ACCESS_DENIED)
    {
        // Strings hand this back to their caller; every other write raises at once.
        if (slowRetry)
            return first;
        RaiseWriteError(name, first);
    }
    // The retry flushes the key and removes the old value before setting it again. For strings the
    // pauses hold up the calling thread for 150 ms.
    if (slowRetry)
    {
        Sleep(50);
        RegFlushKey(currentKey_);
        Sleep(50);
        RegDeleteValueW(currentKey_, name.c_str());
        Sleep(50);
    }
    else
    {
        RegFlushKey(currentKey_);
        RegDeleteValueW(currentKey_, name.c_str());
    }
    // Raises with the error of the first attempt, not that of the retry.
    if (RegSetValueExW(currentKey_, name.c_str(), 0, type, static_cast<const BYTE *>(data), size) != ERROR_SUCCESS)
        RaiseWriteError(name, first);
    return ERROR_SUCCESS;
}

bool TQozRegistry::SetStringValue(const std::wstring &name, DWORD type, const std::wstring &value)
{
    // The size is in bytes and includes the terminator: ab takes (2 + 1) * 2 = 6.
    const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (SetValue(name, type, value.c_str(), size, true) == ERROR_SUCCESS)
        return true;
    // A refused string write must not pass for a stored value.
    XLog::Error(L"TQozRegistry.WriteString", L"RegSetValueEx fail", FCurrentPath + L"\\" + name, ERROR_ACCESS_DENIED);
    // Set after logging, so that calls made while logging cannot overwrite it.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

bool TQozRegistry::WriteString(const std::wstring &name, const std::wstring &value)
{
    return SetStringValue(name, REG_SZ, value);
}

bool TQozRegistry::WriteExpandString(const std::wstring &name, const std::wstring &value)
{
    return SetStringValue(name, REG_EXPAND_SZ, value);
}

// The 32 bits are stored as they are, so -1 goes in as 0xFFFFFFFF and ReadIntegerDef gives -1
// back.
void TQozRegistry::WriteInteger(const std::wstring &name, int value)
{
    SetValue(name, REG_DWORD, &value, sizeof(value), false);
}

void TQozRegistry::WriteBool(const std::wstring &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TQozRegistry::WriteFloat(const std::wstring &name, double value)
{
    SetValue(name, REG_BINARY, &value, sizeof(value), false);
}

void TQozRegistry::WriteCurrency(const std::wstring &name, double value)
{
    // 12.34567 becomes 123456.7 and is rounded to 123457. The result has the same type and size as
    // a stored double, so ReadFloatDef cannot tell the two apart; a reader has to know which was
    // written.
    const long long scaled = std::llround(value * 10000.0);
    SetValue(name, REG_BINARY, &scaled, sizeof(scaled), false);
}

void TQozRegistry::WriteDateTime(const std::wstring &name, double value)
{
    SetValue(name, REG_BINARY, &value, sizeof(value), false);
}

void TQozRegistry::WriteDate(const std::wstring &name, double value)
{
    SetValue(name, REG_BINARY, &value, sizeof(value), false);
}

// The result is always true, because a failed write raises instead.
bool TQozRegistry::WriteBinaryDataDef(const std::wstring &name, const void *buffer, DWORD bufSize)
{
    SetValue(name, REG_BINARY, buffer, bufSize, false);
    return true;
}

bool TQozRegistry::WriteMixed(const std::wstring &name, const std::vector<TMixedValue> &data)
{
    // The items a, 5 and true give a, 5 and True, each followed by the separator, the last one
    // too. An empty list stores an empty string.
    std::wstring text;
    for (const TMixedValue &item : data)
    {
        text += MixedToText(item);
        text += L'\x01';
    }
    return WriteString(name, text);
}

bool TQozRegistry::DeleteKey(const std::wstring &key, bool x64Asked, bool ignoreOpenError)
{
    // With no key open, Temp is refused while \Temp and Foo\Bar are accepted and taken from the
    // root.
    if (!ignoreOpenError && (key.empty() || (key.find(L'\\') == std::wstring::npos && !currentKey_)))
        return false;
    HKEY base = nullptr;
    std::wstring subKey;
    ResolveKey(key, base, subKey);
    return DeleteTree(base, subKey, View(x64Asked));
}

bool TQozRegistry::EraseKey()
{
    // The names are collected first, because deleting during the enumeration would shift the
    // indexes. Each value is tried even after a failure, and subkeys are not touched.
    std::vector<std::wstring> names;
    if (!GetValueNames(names))
        return false;
    bool ok = true;
    for (const std::wstring &name : names)
        ok = DeleteValue(name) && ok;
    return ok;
}

// Both names are resolved against the same open key or root. The test for a target inside the
// source adds a backslash, so moving A to A\B is refused while A to AB is allowed.
bool TQozRegistry::MoveKey(const std::wstring &oldName, const std::wstring &newName, bool deleteOld, bool x64Asked)
{
    const DWORD flag = View(x64Asked);
    HKEY oldBase = nullptr, newBase = nullptr;
    std::wstring oldSub, newSub;
    ResolveKey(oldName, oldBase, oldSub);
    ResolveKey(newName, newBase, newSub);
    // A target inside the source would be copied into itself without end.
    if (oldBase == newBase && (Rtl::SameText(oldSub, newSub) || Rtl::StartsText(oldSub + L"\\", newSub)))
        return false;

    Rtl::UniqueRegKey src;
    if (RegOpenKeyExW(oldBase, oldSub.c_str(), 0, KEY_READ | flag, src.Put()) != ERROR_SUCCESS)
        return false;
    // A target that can be opened already exists, so the move stops before anything could be
    // merged into it.
    Rtl::UniqueRegKey probe;
    if (RegOpenKeyExW(newBase, newSub.c_str(), 0, KEY_QUERY_VALUE | flag, probe.Put()) == ERROR_SUCCESS)
        return false;
    Rtl::UniqueRegKey dst;
    if (RegCreateKeyExW(newBase, newSub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | flag, nullptr,
                        dst.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    const bool copied = CopyTree(src.Get(), dst.Get(), flag);
    // Both handles are closed before the delete, since an open one would keep the old key from
    // going away at once.
    dst.Reset();
    src.Reset();
    // The old key goes only when everything arrived, so a failed copy loses nothing.
    if (copied && deleteOld)
        DeleteTree(oldBase, oldSub, flag);
    // Reports the copy alone; whether the old key could be deleted does not enter into it.
    return copied;
}

bool TQozRegistry::SaveKey(const std::wstring &key, const std::wstring &fileName)
{
    Rtl::UniqueRegKey h(GetKey(key));
    if (!h)
        return false;
    // RegSaveKeyW needs the backup privilege enabled in the caller's token and fails when the file
    // already exists.
    LSTATUS rc = RegSaveKeyW(h.Get(), fileName.c_str(), nullptr);
    SetLastError(rc);
    return rc == ERROR_SUCCESS;
}
