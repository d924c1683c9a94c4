#include "Autoplay/Main.h"

#include <oleidl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <memory>

#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Common/XFile.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "Platform/Com/ClassFactory.h"
#include "Platform/Com/ServerLifetime.h"
#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/IdListArray.h"

namespace
{

constexpr wchar_t HandlerName[] = L"QuorvelleZivuvuruAutoplay";
constexpr wchar_t ProgId[] = L"QuorvelleZivuvuru.AutoplayEventHandler";
constexpr wchar_t ClassDescription[] = L"Quorvelle Zivuvuru Autoplay COM Server";
constexpr wchar_t AutoplayKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\";
// Where the user-chosen defaults of other handlers wait while ours stand in their place: one value
// per event, named as the event's key below UserChosenExecuteHandlers.
constexpr wchar_t ReplacedChoicesKey[] = L"\\AutoplayReplacedChoices";

constexpr const wchar_t *EventHandlers[] = {
    L"CameraMemoryOnArrival",
    L"HandleBDBurningOnArrival",
    L"HandleCDBurningOnArrival",
    L"HandleDVDBurningOnArrival",
    L"MixedContentOnArrival",
    L"PlayVideoFilesOnArrival",
    L"ShowPicturesOnArrival",
    L"UnknownContentOnArrival",
    L"WPD\\Function\\{23F05BBC-15DE-4C2A-A55B-A9AF5CE412EF}",
    L"WPD\\Source\\{9261B03C-3D78-4519-85E3-02C5E1F50BB9}",
    L"WPD\\Source\\{EF2107D5-A52A-4243-A26B-62D4176D7603}",
};
constexpr const wchar_t *DefaultSelections[] = {
    L"CameraAlternate\\ShowPicturesOnArrival",
    L"CameraMemoryOnArrival",
    L"HandleBDBurningOnArrival",
    L"HandleCDBurningOnArrival",
    L"HandleDVDBurningOnArrival",
    L"StorageOnArrival",
    L"UnknownContentOnArrival",
};
constexpr const wchar_t *UserChosenEvents[] = {
    L"AutorunINFLegacyArrival",   L"CameraAlternate\\ShowPicturesOnArrival",
    L"HandleBDBurningOnArrival",  L"HandleCDBurningOnArrival",
    L"HandleDVDBurningOnArrival", L"StorageOnArrival",
};

std::wstring EventHandlersKey(const wchar_t *event)
{
    return std::wstring(AutoplayKey) + L"EventHandlers\\" + event;
}
std::wstring DefaultSelectionKey(const wchar_t *event)
{
    return std::wstring(AutoplayKey) + L"EventHandlersDefaultSelection\\" + event;
}
std::wstring UserChosenKey(const wchar_t *event)
{
    return std::wstring(AutoplayKey) + L"UserChosenExecuteHandlers\\" + event;
}
std::wstring HandlerKey()
{
    return std::wstring(AutoplayKey) + L"Handlers\\" + HandlerName;
}
std::wstring ReplacedChoicesPath()
{
    return XSettings::GetRegMainPath(ixZivuvuru) + ReplacedChoicesKey;
}

// A string value of an existing key; nothing when the key or the value is missing.
bool ReadString(HKEY root, const std::wstring &key, const wchar_t *name, std::wstring &value)
{
    value.clear();
    Rtl::UniqueRegKey k;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, k.Put()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(k.Get(), name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    buffer.resize(size / sizeof(wchar_t));
    while (!buffer.empty() && buffer.back() == L'\0')
        buffer.pop_back();
    value = std::move(buffer);
    return true;
}

void DeleteValue(HKEY root, const std::wstring &key, const wchar_t *name)
{
    Rtl::UniqueRegKey k;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, k.Put()) == ERROR_SUCCESS)
        RegDeleteValueW(k.Get(), name);
}

// Keeps the other handlers the user had chosen, so that taking ours back can give them back.
void RememberReplacedChoices()
{
    for (const wchar_t *event : UserChosenEvents)
    {
        std::wstring chosen;
        if (ReadString(HKEY_CURRENT_USER, UserChosenKey(event), nullptr, chosen) && !chosen.empty() &&
            chosen != HandlerName)
            Com::WriteRegistryRows(HKEY_CURRENT_USER, {{ReplacedChoicesPath(), event, chosen}});
    }
}

std::vector<Com::TRegistryRow> RegistrationRows(const std::wstring &programPath)
{
    std::vector<Com::TRegistryRow> rows = AutoplayClassRows(programPath);
    for (const wchar_t *event : EventHandlers)
        rows.push_back({EventHandlersKey(event), HandlerName, L""});
    for (const wchar_t *event : DefaultSelections)
        rows.push_back({DefaultSelectionKey(event), HandlerName, L""});
    const std::wstring handler = HandlerKey();
    rows.push_back({handler, L"Action", L"Open folder to view files"});
    rows.push_back({handler, L"DefaultIcon", programPath});
    rows.push_back({handler, L"Provider", L"Quorvelle Zivuvuru"});
    rows.push_back({handler, L"ProgID", ProgId});
    rows.push_back({handler, L"InvokeProgId", ProgId});
    rows.push_back({handler, L"InvokeVerb", L"open"});
    for (const wchar_t *event : UserChosenEvents)
        rows.push_back({UserChosenKey(event), L"", HandlerName});
    return rows;
}

// --- the object

bool ShellOpen(const std::wstring &program, const std::wstring &parameters)
{
    const HINSTANCE started =
        ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(started) > 32)
        return true;
    XLog::Error(L"TQuorvelleZivuvuruAutoplay.Drop", L"ShellExecute fail", parameters, GetLastError());
    return false;
}

TAutoplayLauncher &Launcher()
{
    static TAutoplayLauncher launcher;
    return launcher;
}

// The lists of one format of the drop; a data object that offers none is logged.
bool ReadDroppedLists(IDataObject *data, Shl::Pidl &parent, CLIPFORMAT format, Shl::TIDArray &ids)
{
    Shl::TIdListReadFailure failure;
    if (Shl::GetIDListArrayFromDataObject(data, parent, format, ids, failure))
        return true;
    if (failure.Step)
        XLog::Error(L"GetIDListArrayFromDataObject", failure.Step, XLog::HResultText(failure.Result),
                    failure.LastError);
    return false;
}

// The folder a drop names: its first item's, or the parent's when it holds no items; a file gives
// the folder that holds it, with its backslash. Empty when the data object offers no readable list.
std::wstring DroppedFolder(IDataObject *data)
{
    Shl::Pidl parent;
    Shl::TIDArray ids;
    if (!ReadDroppedLists(data, parent, 0, ids))
    {
        static const CLIPFORMAT autoplayFormat =
            static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Autoplay Enumerated IDList Array"));
        if (!ReadDroppedLists(data, parent, autoplayFormat, ids))
            return {};
    }
    std::wstring path = GetPathFromIDList(ids.empty() ? parent.Get() : ids.front().Get());
    if (!path.empty() && XFile::FileExists(path))
        path.resize(path.find_last_of(L"\\:") + 1);
    return path;
}

class TQuorvelleZivuvuruAutoplay final : public Rtl::ComObject<IDropTarget, IHWEventHandler>
{
  public:
    explicit TQuorvelleZivuvuruAutoplay(Com::TServerLifetime *lifetime) : FServerRef(lifetime)
    {
    }

    // IDropTarget: the offered effect stays as the caller set it.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        return S_OK;
    }
    // Opens the first item in the program, through a process of its own like any path on the command
    // line, so that it reaches the running instance. The answer says whether that process started:
    // a drop that names no folder, or one whose start failed, is not taken.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override
    {
        const HRESULT hr = Rtl::ComBoundary("IDropTarget.Drop", [&]() -> HRESULT {
            if (!data)
                return E_INVALIDARG;
            std::wstring folder = DroppedFolder(data);
            // Quoted, the path is one argument: a medium's folder named "x -unregserver" must not
            // reach the new process as a switch. The program reads the quoted text as the path.
            if (folder.empty() || folder.find(L'"') != std::wstring::npos)
                return E_INVALIDARG;
            const std::wstring program = Rtl::ProgramFilePath();
            const std::wstring parameters = L"\"" + folder + L"\"";
            const bool started = Launcher() ? Launcher()(program, parameters) : ShellOpen(program, parameters);
            return started ? S_OK : E_FAIL;
        });
        if (FAILED(hr) && effect)
            *effect = DROPEFFECT_NONE;
        return hr;
    }

    // IHWEventHandler: the shell reaches the handler through its drop target only.
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleEvent(LPCWSTR, LPCWSTR, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleEventWithContent(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, IDataObject *) override
    {
        return S_OK;
    }

  private:
    Com::TServerObjectRef FServerRef;
};

// The server's idle time asked for under the program's key; the lifetime keeps the minute unless
// the value is a shorter one it takes.
uint64_t AskedIdleTimeout()
{
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, XSettings::GetRegMainPath(ixZivuvuru).c_str(), AutoplayIdleTimeoutValue,
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return Com::TServerLifetime::IdleTimeoutMs;
    return value;
}

// --- the unit's server state

Com::TClassFactory *factory = nullptr;
std::unique_ptr<Com::TServerLifetime> lifetime;

} // namespace

std::vector<Com::TRegistryRow> AutoplayClassRows(const std::wstring &programPath)
{
    std::vector<Com::TRegistryRow> rows =
        Com::LocalServerClassRows(CLSID_QuorvelleZivuvuruAutoplay, ClassDescription, ProgId, programPath);
    rows.push_back({std::wstring(L"Software\\Classes\\") + ProgId + L"\\shell\\open\\DropTarget", L"CLSID",
                    Com::GuidText(CLSID_QuorvelleZivuvuruAutoplay)});
    return rows;
}

std::vector<std::wstring> AutoplayClassKeys()
{
    return Com::LocalServerClassKeys(CLSID_QuorvelleZivuvuruAutoplay, ProgId);
}

void RegisterAutoplayHandler()
{
    RememberReplacedChoices();
    // Keys that cannot be written are skipped: the rest of the registration still serves.
    Com::WriteRegistryRows(HKEY_CURRENT_USER, RegistrationRows(Rtl::ProgramFilePath()));
}

void RemoveUserChosenHandlers()
{
    const std::wstring replaced = ReplacedChoicesPath();
    for (const wchar_t *event : UserChosenEvents)
    {
        const std::wstring key = UserChosenKey(event);
        std::wstring chosen;
        if (ReadString(HKEY_CURRENT_USER, key, nullptr, chosen) && chosen == HandlerName)
        {
            RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
            std::wstring previous;
            if (ReadString(HKEY_CURRENT_USER, replaced, event, previous) && !previous.empty())
                Com::WriteRegistryRows(HKEY_CURRENT_USER, {{key, L"", previous}});
        }
        // Given back, or outdated by a choice the user made since.
        DeleteValue(HKEY_CURRENT_USER, replaced, event);
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, replaced.c_str()); // only when nothing is left in it
}

void UnregisterAutoplayHandler()
{
    std::vector<std::wstring> keys{HandlerKey()};
    for (const std::wstring &k : AutoplayClassKeys())
        keys.push_back(k);
    Com::DeleteRegistryKeys(HKEY_CURRENT_USER, keys);
    for (const wchar_t *event : EventHandlers)
        DeleteValue(HKEY_CURRENT_USER, EventHandlersKey(event), HandlerName);
    for (const wchar_t *event : DefaultSelections)
        DeleteValue(HKEY_CURRENT_USER, DefaultSelectionKey(event), HandlerName);
    RemoveUserChosenHandlers();
}

HRESULT CreateAutoplayObject(Com::TServerLifetime *serverLifetime, REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    auto *created = new (std::nothrow) TQuorvelleZivuvuruAutoplay(serverLifetime);
    if (!created)
        return E_OUTOFMEMORY;
    HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

void InitAutoplay(const std::wstring &firstArgument)
{
    if (firstArgument != L"-Embedding" || factory)
        return;
    lifetime = std::make_unique<Com::TServerLifetime>(AskedIdleTimeout());
    factory = new (std::nothrow) Com::TClassFactory(lifetime.get(), &CreateAutoplayObject);
    if (!factory)
        lifetime.reset();
}

void InitAutoplay()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    InitAutoplay(argv && argc > 1 ? argv[1] : L"");
    if (argv)
        LocalFree(argv);
}

void DoneAutoplay()
{
    if (factory)
        factory->Release();
    factory = nullptr;
    lifetime.reset();
}

IClassFactory *AutoplayClassFactory()
{
    return factory;
}

Com::TServerLifetime *AutoplayServerLifetime()
{
    return lifetime.get();
}

void SetAutoplayLauncher(TAutoplayLauncher launcher)
{
    Launcher() = std::move(launcher);
}
