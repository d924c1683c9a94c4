/*
 * Starts programs with the wanted rights, shows file and folder pickers, reads paths from the
 * clipboard and translates keys. ShellExecutePlus gathers the process state, lets
 * ChooseLaunchRoute pick a route, and either calls ShellExecuteW itself or has the desktop's shell
 * make the call through a chain of COM objects. The COM helpers on that chain report failure by
 * exception, while the pickers answer with an empty string. The clipboard readers prefer a file
 * list to text and hand over paths only when the read succeeds.
 */
#include "Common/ShellLaunch.h"

#include <windows.h>

#include <commdlg.h>
#include <exdisp.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Common/SpecialFolders.h"
#include "Common/UserRights.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/DataObject.h"

namespace
{

// Owns one VARIANT and clears it on destruction. Copying is deleted because two owners would free
// the same BSTR.
class Variant
{
  public:
    Variant()
    {
        VariantInit(&v_);
    }
    explicit Variant(int value) : Variant()
    {
        v_.vt = VT_I4;
        v_.lVal = value;
    }
    // The delegated constructor has finished before this body runs, so a throw here still runs the
    // destructor, which accepts a null BSTR. The explicit length keeps embedded null characters.
    explicit Variant(const std::wstring &text) : Variant()
    {
        v_.vt = VT_BSTR;
        v_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!v_.bstrVal)
            throw Rtl::Exception(L"Out of memory");
    }
    ~Variant()
    {
        VariantClear(&v_);
    }
    Variant(const Variant &) = delete;
    Variant &operator=(const Variant &) = delete;
    VARIANT &Get()
    {
        return v_;
    }

  private:
    VARIANT v_;
};

// gotObject catches a call that reports success yet leaves its pointer null, which the next step
// would dereference.
void Check(HRESULT hr, const wchar_t *step, bool gotObject = true)
{
    // Some lookups answer S_FALSE with nothing found.
    if (FAILED(hr) || hr == S_FALSE || !gotObject)
        throw Rtl::Exception(std::wstring(step) + L" failed: " + XLog::HResultText(hr));
}

// Walks from the list of shell windows to the desktop window, its service provider, its top-level
// browser and finally its active view. Each step needs the object of the one before, so Check
// stops the chain at the first failure.
Rtl::ComPtr<IShellView> GetDesktopShellView()
{
    Rtl::ComPtr<IShellWindows> windows;
    Check(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, windows.PutVoid()),
          L"ShellWindows");
    Variant location(CSIDL_DESKTOP);
    Variant root;
    long hwnd = 0;
    Rtl::ComPtr<IDispatch> desktop;
    HRESULT hr =
        windows->FindWindowSW(&location.Get(), &root.Get(), SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH, desktop.Put());
    Check(hr, L"FindWindowSW", static_cast<bool>(desktop));
    Rtl::ComPtr<IServiceProvider> provider = desktop.As<IServiceProvider>(&hr);
    Check(hr, L"IServiceProvider", static_cast<bool>(provider));
    Rtl::ComPtr<IShellBrowser> browser;
    hr = provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.PutVoid());
    Check(hr, L"QueryService", static_cast<bool>(browser));
    Rtl::ComPtr<IShellView> view;
    hr = browser->QueryActiveShellView(view.Put());
    Check(hr, L"QueryActiveShellView", static_cast<bool>(view));
    return view;
}

Rtl::ComPtr<IShellFolderViewDual> GetDesktopBackgroundObject(const Rtl::ComPtr<IShellView> &view)
{
    Rtl::ComPtr<IDispatch> background;
    // SVGIO_BACKGROUND asks for the view itself, not its selected items; from this object the
    // shell's Application can be reached.
    HRESULT hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.PutVoid());
    Check(hr, L"GetItemObject", static_cast<bool>(background));
    Rtl::ComPtr<IShellFolderViewDual> folderView = background.As<IShellFolderViewDual>(&hr);
    Check(hr, L"IShellFolderViewDual", static_cast<bool>(folderView));
    return folderView;
}

// The file list on the clipboard, read within the size of its block: another program put it there.
bool ReadDroppedFiles(Rtl::StringList &files)
{
    std::vector<std::wstring> names;
    bool ok = false;
    {
        // Opened with a window of our own: with none, the system may hand us a clipboard another
        // thread holds open, and our close would end its hold.
        Ui::TOpenedClipboard clipboard;
        if (!clipboard)
            return false;
        if (HANDLE drop = GetClipboardData(CF_HDROP))
            if (const void *block = GlobalLock(drop))
            {
                // GlobalSize gives ParseFileList the bound of the block. The clipboard owns the
                // handle, so it is unlocked but not freed.
                ok = Ui::ParseFileList(block, GlobalSize(drop), names);
                GlobalUnlock(drop);
            }
    }
    for (auto &name : names)
        if (!name.empty())
            files.Add(std::move(name));
    return ok;
}

int CALLBACK BrowseForFolderCallback(HWND wnd, UINT msg, LPARAM param, LPARAM data)
{
    HWND edit = FindWindowExW(wnd, nullptr, L"Edit", nullptr);
    if (msg == BFFM_INITIALIZED && data)
    {
        // TRUE marks data as a path string instead of an item list.
        SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, data);
        if (edit)
            SetWindowTextW(edit, reinterpret_cast<const wchar_t *>(data));
    }
    else if (msg == BFFM_SELCHANGED && edit)
    {
        wchar_t path[MAX_PATH] = {};
        // Fails for a virtual folder without a file system path, and the edit box then keeps its
        // text.
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(param), path))
            SetWindowTextW(edit, path);
    }
    return 0;
}

std::wstring SelectWithItemDialog(const Rtl::ComPtr<IFileOpenDialog> &dialog, const std::wstring &initialFolder,
                                  bool pickFolder, HWND owner)
{
    if (pickFolder)
    {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS);
    }
    if (!initialFolder.empty())
    {
        Rtl::ComPtr<IShellItem> folder;
        // A folder that cannot be resolved is passed over. SetDefaultFolder takes effect only when
        // the dialog has no recently used folder to open.
        if (SUCCEEDED(SHCreateItemFromParsingName(initialFolder.c_str(), nullptr, IID_IShellItem, folder.PutVoid())))
            dialog->SetDefaultFolder(folder.Get());
    }
    if (dialog->Show(owner) != S_OK)
        return {};
    Rtl::ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(result.Put())) || !result)
        return {};
    wchar_t *path = nullptr;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return {};
    std::wstring out(path);
    CoTaskMemFree(path);
    return out;
}

} // namespace

// The ShellExecute call is carried out by the desktop's shell process, so the new program gets
// that process's rights instead of this one's. Throws when a step fails, which ShellExecutePlus
// uses to fall back.
void ShellExecuteFromZivuvuru(const std::wstring &file, const std::wstring &parameters, const std::wstring &directory,
                              int showCommand, const std::wstring &verb)
{
    Rtl::ComPtr<IShellView> view = GetDesktopShellView();
    Rtl::ComPtr<IShellFolderViewDual> folderView = GetDesktopBackgroundObject(view);
    Rtl::ComPtr<IDispatch> application;
    HRESULT hr = folderView->get_Application(application.Put());
    Check(hr, L"get_Application", static_cast<bool>(application));
    Rtl::ComPtr<IShellDispatch2> shell = application.As<IShellDispatch2>(&hr);
    Check(hr, L"IShellDispatch2", static_cast<bool>(shell));

    // Comes before the launch because another process does the starting and may otherwise not be
    // allowed to bring a window to the front.
    AllowSetForegroundWindow(ASFW_ANY);
    Variant fileText(file);
    Variant args(parameters), dir(directory), operation(verb), show(showCommand);
    Check(shell->ShellExecute(fileText.Get().bstrVal, args.Get(), dir.Get(), operation.Get(), show.Get()),
          L"ShellExecute");
}

// Without UAC the answer is Direct whatever the rest. With it, an elevated process asked for a
// normal start goes ThroughDesktop, and a normal process asked for an elevated one gets Elevate,
// except in the folder program, which starts directly.
TLaunchRoute ChooseLaunchRoute(bool asAdmin, bool uac, bool elevated, bool folderProgram)
{
    if (!asAdmin && uac && elevated)
        return TLaunchRoute::ThroughDesktop;
    if (asAdmin && uac && !elevated && !folderProgram)
        return TLaunchRoute::Elevate;
    return TLaunchRoute::Direct;
}

void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params, std::wstring dir,
                      const std::wstring &verb, int showCmd)
{
    constexpr wchar_t tag[] = L"ShellExecutePlus";
    if (dir.empty())
        dir = Rtl::ExtractFilePath(path);
    bool uac = XSystem::IsUAC();
    bool elevated = XSystem::IsElevated();
    TLaunchRoute route = ChooseLaunchRoute(asAdmin, uac, elevated, CurrentProgramIndex == ixFolder);
    if (route == TLaunchRoute::ThroughDesktop)
    {
        try
        {
            ShellExecuteFromZivuvuru(path, params, dir, showCmd, verb);
            return;
        }
        catch (const std::exception &)
        {
            // Control then leaves the block and reaches ShellExecuteW below, so the start is still
            // tried, with this process's own rights.
            XLog::Error(tag, L"ShellExecuteFromZivuvuru fail", path, GetLastError());
        }
    }
    std::wstring useVerb = route == TLaunchRoute::Elevate ? std::wstring(L"runas") : verb;
    ShellExecuteW(nullptr, useVerb.empty() ? nullptr : useVerb.c_str(), path.c_str(),
                  params.empty() ? nullptr : params.c_str(), dir.empty() ? nullptr : dir.c_str(), showCmd);
}

std::wstring SelectFileOrFolder(const std::wstring &initialFolder, bool pickFolder, HWND owner)
{
    if (!owner)
        owner = GetActiveWindow();
    Rtl::ComPtr<IFileOpenDialog> dialog;
    // Needs COM on the calling thread; if the dialog cannot be created, the older dialogs below
    // are used.
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                   dialog.PutVoid())))
        return SelectWithItemDialog(dialog, initialFolder, pickFolder, owner);

    // Systems without the item dialogs.
    if (pickFolder)
        return BrowseForFolderDialog(owner, initialFolder);
    // Zeroed because GetOpenFileNameW reads the buffer as the initial file name.
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    return GetOpenFileNameW(&ofn) ? std::wstring(file) : std::wstring();
}

std::wstring BrowseForFolderDialog(HWND owner, const std::wstring &initialFolder)
{
    // BIF_NEWDIALOGSTYLE needs OLE on this thread. Declared first, so it is destroyed after chosen
    // and the rest.
    Rtl::OleApartment ole;
    // lParam carries a pointer into this string to the callback, so it must live and stay
    // unchanged until SHBrowseForFolderW returns.
    std::wstring start = XFile::WithTrailingBackslash(initialFolder);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_SHAREABLE;
    info.lpfn = BrowseForFolderCallback;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    Shl::Pidl chosen(SHBrowseForFolderW(&info));
    std::wstring result;
    wchar_t path[MAX_PATH] = {};
    if (chosen && SHGetPathFromIDListW(chosen.Get(), path))
        result = path;
    return result;
}

bool PathsFromClipboardText(std::wstring_view text, bool testOnly, Rtl::StringList &paths)
{
    Rtl::StringList lines;
    lines.SetText(text);
    int removed = 0;
    // Going backwards, Delete shifts only lines already visited. The test-then-decrement visits 2,
    // 1, 0 for three lines and ends before the unsigned index could be used wrapped.
    for (size_t i = lines.Count(); i-- > 0;)
    {
        std::wstring path = CleanPath(lines[i]);
        if (!path.empty() && path[0] == L'%')
            path = XFile::ExpandPath(path);
        // The shape is tested before IsFolderPath and IsFilePath are asked: "C:", "C:\a" and
        // "\\srv\a" qualify, while "notes.txt" does not unless it names a special folder.
        bool candidate =
            !path.empty() && ((path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.starts_with(L"\\\\") ||
                              IsSpecialFolderName(path) || (path.size() == 2 && path[1] == L':'));
        if (candidate && (IsFolderPath(path) || IsFilePath(path)))
        {
            // One existing path, counted from the end, settles a test.
            if (testOnly)
                return true;
            lines[i] = path;
            continue;
        }
        // Five rejected lines are tolerated; the sixth ends the scan with false, leaving paths
        // untouched.
        lines.Delete(i);
        // Prose is no path list, however many paths it mentions.
        if (++removed > 5)
            return false;
    }
    if (lines.Empty())
        return false;
    if (!testOnly)
        paths = std::move(lines);
    return true;
}

// list stays null for a false answer and for a test, so it may be used only after a full read that
// returned true.
bool GetPathsFromClipboard(std::unique_ptr<Rtl::StringList> &list, bool testOnly)
{
    list.reset();
    try
    {
        if (IsClipboardFormatAvailable(CF_HDROP))
        {
            auto files = std::make_unique<Rtl::StringList>();
            // A file list that cannot be read ends the call; text on the same clipboard is not
            // tried instead.
            if (!ReadDroppedFiles(*files) || files->Empty())
                return false;
            if (!testOnly)
                list = std::move(files);
            return true;
        }
        if (IsClipboardFormatAvailable(CF_UNICODETEXT))
        {
            std::wstring text = Ui::ClipboardText();
            auto paths = std::make_unique<Rtl::StringList>();
            if (!PathsFromClipboardText(text, testOnly, *paths))
                return false;
            if (!testOnly)
                list = std::move(paths);
            return true;
        }
    }
    catch (const std::exception &)
    {
        XLog::Error(L"GetPathsFromClipboard", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
        list.reset();
    }
    return false;
}

std::wstring GetCharFromVirtualKey(UINT virtualKey)
{
    BYTE state[256] = {};
    if (!GetKeyboardState(state))
        return {};
    // The high bit means the key is down. With Alt or Ctrl held the press is a shortcut, not
    // typing; AltGr sets both and so yields nothing either.
    for (int key : {VK_MENU, VK_CONTROL, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (state[key] & 0x80)
            return {};
    wchar_t buf[256] = {};
    int count = ToUnicode(virtualKey, MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC), state, buf, 256, 0);
    if (count > 0)
        return std::wstring(buf, std::min(count, 256));
    // -1 reports a dead key: buf holds the accent on its own, and wcsnlen has to find the length
    // because count does not give it.
    if (count == -1)
        return std::wstring(buf, wcsnlen(buf, 256));
    return {};
}

// Splits the packed value into a key code, the low 12 bits, and the separate MOD_ flags that
// RegisterHotKey takes; scCtrl with 0x74 gives key 0x74 and MOD_CONTROL.
void ShortCutToHotKey(TShortCut shortCut, UINT &key, UINT &modifiers)
{
    key = shortCut & 0x0FFF;
    modifiers = 0;
    if (shortCut & scShift)
        modifiers |= MOD_SHIFT;
    if (shortCut & scAlt)
        modifiers |= MOD_ALT;
    if (shortCut & scCtrl)
        modifiers |= MOD_CONTROL;
}
