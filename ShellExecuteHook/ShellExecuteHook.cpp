// The shell-execute hook: an in-process server the shell loads into every process that opens
// things through it. It hands folder openings to a running main program and otherwise lets the
// shell go on. It keeps no thread, writes no file, and lets nothing escape a COM entry.
#include <windows.h>

#include <olectl.h>
#include <shlobj.h>

#include <new>
#include <string>
#include <vector>

#include "ShellExecuteHook/HookDecision.h"

namespace
{

// {81C01F94-8569-4923-94A6-5C5D12195759}
constexpr CLSID ClsidHook = {0x81C01F94, 0x8569, 0x4923, {0x94, 0xA6, 0x5C, 0x5D, 0x12, 0x19, 0x57, 0x59}};
// {23182E52-03E6-4E67-8D82-0A257ADDD324}
constexpr GUID LibidHook = {0x23182E52, 0x03E6, 0x4E67, {0x8D, 0x82, 0x0A, 0x25, 0x7A, 0xDD, 0xD3, 0x24}};
constexpr wchar_t ClsidText[] = L"{81C01F94-8569-4923-94A6-5C5D12195759}";
constexpr wchar_t Description[] = L"Quorvelle Zivuvuru ShellExecuteHook";
constexpr wchar_t HooksKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks";
constexpr wchar_t PoliciesKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr wchar_t MappingName[] = L"QuorvelleZivuvuruSRV3";
constexpr wchar_t MessageName[] = L"WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru";
constexpr wchar_t ProgramName[] = L"QuorvelleZivuvuru.exe";
constexpr WPARAM CodeOpenFolder = 10;
constexpr UINT SendTimeoutMs = 5000;

HINSTANCE g_module = nullptr;
LONG g_locks = 0;

std::wstring ModulePath()
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(g_module, buffer, ARRAYSIZE(buffer));
    if (length == 0 || length >= ARRAYSIZE(buffer))
        return {};
    return std::wstring(buffer, length);
}

// The main program this library belongs to: the one in the library's own folder.
std::wstring ProgramPath()
{
    std::wstring path = ModulePath();
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    return path.substr(0, slash + 1) + ProgramName;
}

bool RunsOurProgram(HWND window)
{
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(window, &processId) || processId == 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    wchar_t image[MAX_PATH * 2];
    DWORD size = ARRAYSIZE(image);
    const bool named = QueryFullProcessImageNameW(process, 0, image, &size) != 0;
    CloseHandle(process);
    const std::wstring expected = ProgramPath();
    return named && !expected.empty() &&
           CompareStringOrdinal(image, static_cast<int>(size), expected.c_str(), static_cast<int>(expected.size()),
                                TRUE) == CSTR_EQUAL;
}

// The main program's message window as it publishes it. The mapping is only opened: a hook that
// created it would make a later main program believe another instance runs.
HWND ProgramWindow()
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, MappingName);
    if (!mapping)
        return nullptr;
    HWND window = nullptr;
    if (const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD)))
    {
        DWORD handle = 0;
        CopyMemory(&handle, view, sizeof(handle));
        UnmapViewOfFile(view);
        window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(handle));
    }
    CloseHandle(mapping);
    if (!window || !IsWindow(window) || !RunsOurProgram(window))
        return nullptr;
    return window;
}

HookPathKind ProbePath(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return HookPathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HookPathKind::Directory : HookPathKind::File;
}

// True when the main program took the folder; the atom is then its to delete.
bool HandOver(const std::wstring &target)
{
    HWND window = ProgramWindow();
    if (!window)
        return false;
    const UINT message = RegisterWindowMessageW(MessageName);
    if (message == 0)
        return false;
    const ATOM atom = GlobalAddAtomW(target.c_str());
    if (atom == 0)
        return false;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, message, CodeOpenFolder, atom, SMTO_NORMAL, SendTimeoutMs, &answer))
        return true;
    GlobalDeleteAtom(atom);
    return false;
}

class TQuorvelleExecuteHook final : public IShellExecuteHookW
{
  public:
    TQuorvelleExecuteHook()
    {
        InterlockedIncrement(&g_locks);
    }
    ~TQuorvelleExecuteHook()
    {
        InterlockedDecrement(&g_locks);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellExecuteHookW))
        {
            *object = static_cast<IShellExecuteHookW *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return InterlockedIncrement(&m_refs);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return refs;
    }

    STDMETHODIMP Execute(SHELLEXECUTEINFOW *info) override
    {
        try
        {
            if (!info)
                return S_FALSE;
            const HookRequest request{info->lpVerb ? info->lpVerb : L"", info->lpFile ? info->lpFile : L"",
                                      info->lpParameters ? info->lpParameters : L""};
            const std::wstring target = HookTarget(request, ProbePath);
            if (target.empty() || !HandOver(target))
                return S_FALSE;
            info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
            return S_OK;
        }
        catch (...)
        {
            // Inside another program, which keeps no log of ours: the shell opens the file itself.
            return S_FALSE;
        }
    }

  private:
    LONG m_refs = 1;
};

class HookFactory final : public IClassFactory
{
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory))
        {
            *object = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        return 1;
    }

    STDMETHODIMP CreateInstance(IUnknown *outer, REFIID riid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto *hook = new (std::nothrow) TQuorvelleExecuteHook;
        if (!hook)
            return E_OUTOFMEMORY;
        const HRESULT hr = hook->QueryInterface(riid, object);
        hook->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

HookFactory g_factory;

// The library writes its keys in its own bitness' view, so each build registers itself only.
constexpr REGSAM OwnView = sizeof(void *) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;

LSTATUS SetString(HKEY root, const std::wstring &path, const wchar_t *name, const std::wstring &value)
{
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_SET_VALUE | OwnView, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

bool IsVistaOrLater()
{
    // GetVersion is the documented way to learn the major version without a manifest dependency.
    return LOBYTE(LOWORD(GetVersion())) >= 6;
}

constexpr wchar_t PolicyValue[] = L"EnableShellExecuteHooks";
// Beside the class: how the policy switch stood before the first registration. "PolicyBefore" holds
// 1 when the switch was there (its value and type in "PolicyBeforeValue"), 2 when it was not.
constexpr wchar_t PolicyBefore[] = L"PolicyBefore";
constexpr wchar_t PolicyBeforeValue[] = L"PolicyBeforeValue";
constexpr DWORD PolicyWasSet = 1;
constexpr DWORD PolicyWasAbsent = 2;

// The switch is the user's or another program's: what it was before this library set it is kept,
// so that removing the library puts it back. A second registration keeps the first one's record.
void RememberPolicy(HKEY policies, const std::wstring &clsidKey)
{
    HKEY memory = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, clsidKey.c_str(), 0, KEY_READ | KEY_SET_VALUE | OwnView, &memory) !=
        ERROR_SUCCESS)
        return;
    DWORD state = 0;
    DWORD size = sizeof(state);
    if (RegQueryValueExW(memory, PolicyBefore, nullptr, nullptr, reinterpret_cast<BYTE *>(&state), &size) !=
        ERROR_SUCCESS)
    {
        DWORD type = 0;
        DWORD length = 0;
        LSTATUS status = RegQueryValueExW(policies, PolicyValue, nullptr, &type, nullptr, &length);
        std::vector<BYTE> data(length);
        if (status == ERROR_SUCCESS)
            status = RegQueryValueExW(policies, PolicyValue, nullptr, &type, data.data(), &length);
        if (status == ERROR_SUCCESS)
        {
            state = PolicyWasSet;
            status = RegSetValueExW(memory, PolicyBeforeValue, 0, type, data.data(), length);
        }
        else if (status == ERROR_FILE_NOT_FOUND)
        {
            state = PolicyWasAbsent;
            status = ERROR_SUCCESS;
        }
        if (status == ERROR_SUCCESS)
            RegSetValueExW(memory, PolicyBefore, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&state), sizeof(state));
    }
    RegCloseKey(memory);
}

// Puts the switch back as the first registration found it. Without a record (a registration by an
// older build) it stays: other hooks may rely on it.
void RestorePolicy(const std::wstring &clsidKey)
{
    HKEY memory = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, clsidKey.c_str(), 0, KEY_READ | OwnView, &memory) != ERROR_SUCCESS)
        return;
    DWORD state = 0;
    DWORD size = sizeof(state);
    DWORD type = 0;
    DWORD length = 0;
    std::vector<BYTE> data;
    if (RegQueryValueExW(memory, PolicyBefore, nullptr, nullptr, reinterpret_cast<BYTE *>(&state), &size) !=
        ERROR_SUCCESS)
        state = 0;
    if (state == PolicyWasSet)
    {
        LSTATUS status = RegQueryValueExW(memory, PolicyBeforeValue, nullptr, &type, nullptr, &length);
        data.resize(length);
        if (status == ERROR_SUCCESS)
            status = RegQueryValueExW(memory, PolicyBeforeValue, nullptr, &type, data.data(), &length);
        if (status != ERROR_SUCCESS)
            state = 0;
    }
    RegCloseKey(memory);
    if (state != PolicyWasSet && state != PolicyWasAbsent)
        return;
    HKEY policies = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PoliciesKey, 0, KEY_SET_VALUE | OwnView, &policies) != ERROR_SUCCESS)
        return;
    if (state == PolicyWasSet)
        RegSetValueExW(policies, PolicyValue, 0, type, data.data(), length);
    else
        RegDeleteValueW(policies, PolicyValue);
    RegCloseKey(policies);
}

HRESULT Register()
{
    const std::wstring module = ModulePath();
    if (module.empty())
        return SELFREG_E_CLASS;
    const std::wstring clsidKey = std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + ClsidText;
    if (SetString(HKEY_LOCAL_MACHINE, clsidKey, nullptr, Description) != ERROR_SUCCESS ||
        SetString(HKEY_LOCAL_MACHINE, clsidKey + L"\\InprocServer32", nullptr, module) != ERROR_SUCCESS ||
        SetString(HKEY_LOCAL_MACHINE, clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // The type library, the hook list and the policy switch are best effort: the class is
    // registered either way.
    ITypeLib *library = nullptr;
    if (SUCCEEDED(LoadTypeLibEx(module.c_str(), REGKIND_REGISTER, &library)) && library)
        library->Release();
    SetString(HKEY_LOCAL_MACHINE, HooksKey, ClsidText, Description);
    if (IsVistaOrLater())
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, PoliciesKey, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE | OwnView, nullptr,
                            &key, nullptr) == ERROR_SUCCESS)
        {
            RememberPolicy(key, clsidKey);
            const DWORD one = 1;
            RegSetValueExW(key, PolicyValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof(one));
            RegCloseKey(key);
        }
    }
    return S_OK;
}

HRESULT Unregister()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, HooksKey, 0, KEY_SET_VALUE | OwnView, &key) == ERROR_SUCCESS)
    {
        RegDeleteValueW(key, ClsidText);
        RegCloseKey(key);
    }
    UnRegisterTypeLib(LibidHook, 1, 0, 1033, sizeof(void *) == 8 ? SYS_WIN64 : SYS_WIN32);
    const std::wstring clsidKey = std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + ClsidText;
    RestorePolicy(clsidKey);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (clsidKey + L"\\InprocServer32").c_str(), OwnView, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, clsidKey.c_str(), OwnView, 0);
    return S_OK;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, ClsidHook))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, object);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    try
    {
        return Register();
    }
    catch (...)
    {
        // The library keeps no log; regsvr32 reports the failure code.
        return SELFREG_E_CLASS;
    }
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    try
    {
        return Unregister();
    }
    catch (...)
    {
        // The library keeps no log; regsvr32 reports the failure code.
        return SELFREG_E_CLASS;
    }
}
