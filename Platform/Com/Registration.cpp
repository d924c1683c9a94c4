/*
 * Recognises the server switches and carries out the parts of a registration: the type library
 * through OLE Automation, the class entries through plain registry writes. Both type library
 * operations first load the library from the module, one to hand it over, the other to read its
 * identity. The class rows are built on the same two keys that a removal is given, so deleting
 * those keys takes every row with them. Row and key functions work under whatever root the caller
 * passes.
 */
#include "Platform/Com/Registration.h"

#include <objbase.h>

#include "Platform/Runtime/RegKey.h"

// The system exports the per-user forms, but the toolchain's header does not declare them.
extern "C"
{
    __declspec(dllimport) HRESULT WINAPI RegisterTypeLibForUser(ITypeLib *typeLib, OLECHAR *fullPath, OLECHAR *helpDir);
    __declspec(dllimport) HRESULT WINAPI
        UnRegisterTypeLibForUser(REFGUID libId, WORD majorVersion, WORD minorVersion, LCID lcid, SYSKIND sysKind);
}

namespace Com
{

namespace
{

constexpr wchar_t ClassesKey[] = L"Software\\Classes\\";

// Releases the library and its attributes together.
struct LoadedTypeLib
{
    ITypeLib *Lib = nullptr;
    TLIBATTR *Attr = nullptr;
    // The attributes belong to the library and are given back through it, so they go before its
    // last reference. Either pointer may still be null when loading stopped halfway.
    ~LoadedTypeLib()
    {
        if (Lib && Attr)
            Lib->ReleaseTLibAttr(Attr);
        if (Lib)
            Lib->Release();
    }
};

HRESULT LoadModuleTypeLib(const std::wstring &modulePath, LoadedTypeLib &loaded)
{
    // REGKIND_NONE only loads: the default kind could register the library as a side effect, even
    // on the way to removing it.
    HRESULT hr = LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, &loaded.Lib);
    if (FAILED(hr))
        return hr;
    return loaded.Lib->GetLibAttr(&loaded.Attr);
}

} // namespace

TServerSwitch ParseServerSwitch(const std::wstring &argument)
{
    if (argument.size() < 2 || (argument[0] != L'-' && argument[0] != L'/'))
        return TServerSwitch::None;
    const wchar_t *name = argument.c_str() + 1;
    struct Entry
    {
        const wchar_t *Name;
        TServerSwitch Switch;
    };
    static constexpr Entry entries[] = {{L"REGSERVER", TServerSwitch::RegServer},
                                        {L"UNREGSERVER", TServerSwitch::UnregServer},
                                        {L"REGSERVERPERUSER", TServerSwitch::RegServerPerUser},
                                        {L"UNREGSERVERPERUSER", TServerSwitch::UnregServerPerUser}};
    // The whole name is compared, so "-RegServerPerUser" passes over REGSERVER and matches the
    // third entry. The ordinal comparison ignores case without depending on the user's locale.
    for (const Entry &e : entries)
        if (CompareStringOrdinal(name, -1, e.Name, -1, TRUE) == CSTR_EQUAL)
            return e.Switch;
    return TServerSwitch::None;
}

TServerSwitch FindServerSwitch(const std::vector<std::wstring> &arguments)
{
    for (const std::wstring &a : arguments)
        if (TServerSwitch s = ParseServerSwitch(a); s != TServerSwitch::None)
            return s;
    return TServerSwitch::None;
}

HRESULT RegisterModuleTypeLib(const std::wstring &modulePath, bool perUser)
{
    LoadedTypeLib loaded;
    HRESULT hr = LoadModuleTypeLib(modulePath, loaded);
    if (FAILED(hr))
        return hr;
    // The registration calls take a non-const path, so they get a writable copy.
    std::wstring path = modulePath;
    return perUser ? RegisterTypeLibForUser(loaded.Lib, path.data(), nullptr)
                   : RegisterTypeLib(loaded.Lib, path.data(), nullptr);
}

HRESULT UnregisterModuleTypeLib(const std::wstring &modulePath, bool perUser)
{
    LoadedTypeLib loaded;
    HRESULT hr = LoadModuleTypeLib(modulePath, loaded);
    if (FAILED(hr))
        return hr;
    // The identity to remove comes from the module itself, so it must still be loadable and carry
    // the same library id, version, language and system kind as when it was registered.
    const TLIBATTR &a = *loaded.Attr;
    hr = perUser ? UnRegisterTypeLibForUser(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind)
                 : UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
    // Nothing registered is nothing to remove.
    return hr == TYPE_E_REGISTRYACCESS ? S_OK : hr;
}

std::wstring GuidText(const GUID &guid)
{
    // The text takes 38 characters and a terminator, 39 in all.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

LSTATUS WriteRegistryRows(HKEY root, const std::vector<TRegistryRow> &rows)
{
    LSTATUS first = ERROR_SUCCESS;
    for (const TRegistryRow &row : rows)
    {
        Rtl::UniqueRegKey key;
        LSTATUS rc = RegCreateKeyExW(root, row.Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr);
        // A null name addresses the key's default value. The size is in bytes and includes the
        // terminator: "abc" is written as (3 + 1) * 2 = 8 bytes.
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExW(key.Get(), row.Name.empty() ? nullptr : row.Name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(row.Data.c_str()),
                                static_cast<DWORD>((row.Data.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS && first == ERROR_SUCCESS)
            first = rc;
    }
    return first;
}

LSTATUS DeleteRegistryKeys(HKEY root, const std::vector<std::wstring> &keys)
{
    LSTATUS first = ERROR_SUCCESS;
    for (const std::wstring &k : keys)
    {
        LSTATUS rc = RegDeleteTreeW(root, k.c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && first == ERROR_SUCCESS)
            first = rc;
    }
    return first;
}

std::vector<TRegistryRow> LocalServerClassRows(const CLSID &clsid, const std::wstring &description,
                                               const std::wstring &progId, const std::wstring &serverPath)
{
    // The order matters: the class's key comes first, the ProgID's second.
    const std::vector<std::wstring> keys = LocalServerClassKeys(clsid, progId);
    const std::wstring &classKey = keys[0];
    const std::wstring &progIdKey = keys[1];
    return {{classKey, L"", description},
            {classKey + L"\\LocalServer32", L"", serverPath},
            {classKey + L"\\ProgID", L"", progId},
            {progIdKey, L"", description},
            {progIdKey + L"\\CLSID", L"", GuidText(clsid)}};
}

std::vector<std::wstring> LocalServerClassKeys(const CLSID &clsid, const std::wstring &progId)
{
    return {std::wstring(ClassesKey) + L"CLSID\\" + GuidText(clsid), std::wstring(ClassesKey) + progId};
}

} // namespace Com
