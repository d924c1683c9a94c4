/*
 * Finds out which folders the open file-manager windows show by walking the shell's window list
 * over COM. GetZivuvuruPath asks CurrentFolders first and falls back to GetZivuvuruWindows, which
 * starts a detached worker and waits a limited time for it. The worker opens its own apartment,
 * creates the list, reads each window into a record and signals an event. Result and event live in
 * a block that caller and worker own jointly, so either may finish first. The source of the list
 * can be replaced through a factory guarded by a lock.
 */
#include "Folder/Targets/WinZivuvuru.h"

#include <exdisp.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>
#include <mutex>
#include <thread>

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/Paths.h"
#include "Folder/Targets/WindowType.h"
#include "Common/SpecialFolders.h"
#include "Folder/Model/CurrentFolders.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

namespace
{

std::mutex factoryLock;
WinZivuvuruTesting::ShellWindowsFactory &Factory()
{
    static WinZivuvuruTesting::ShellWindowsFactory factory;
    return factory;
}

// Copies the factory under the lock but calls it after the lock is released, so a slow factory
// does not hold up SetShellWindowsFactory.
HRESULT CreateShellWindows(IShellWindows **windows)
{
    WinZivuvuruTesting::ShellWindowsFactory factory;
    {
        std::lock_guard<std::mutex> guard(factoryLock);
        factory = Factory();
    }
    if (factory)
        return factory(windows);
    return CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                            reinterpret_cast<void **>(windows));
}

// What the worker hands back; shared with it so that a late worker writes into a living object.
struct TWindowsRead
{
    // Guards windows, which the worker fills and the caller takes on different threads.
    std::mutex lock;
    std::vector<TZivuvuruWindow> windows;
    // Manual reset and initially unset: once signalled it stays so, and a worker that finishes
    // before the caller starts waiting is not missed.
    Rtl::UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// One window of the list, on the worker; false skips it.
bool ReadWindow(IDispatch *item, HWND handle, TZivuvuruWindow &record)
{
    const wchar_t tag[] = L"XFolderNavigate.GetZivuvuruWindows";
    Rtl::ComPtr<IWebBrowserApp> browser;
    if (!item || FAILED(item->QueryInterface(IID_IWebBrowserApp, browser.PutVoid())) || !browser)
        return false;
    SHANDLE_PTR hwnd = 0;
    if (FAILED(browser->get_HWND(&hwnd)))
        return false;
    HWND wnd = reinterpret_cast<HWND>(hwnd);
    // Filtering here spares the other windows the longer chain of calls below.
    if (handle && wnd != handle)
        return false;
    // The main program's panes register in the shell's list; they are no file-manager windows.
    if (GetWindowClassName(wnd) == L"TfrmWorkspace")
        return false;
    // From here each object leads to the next: service provider, top-level browser, active view,
    // folder view, folder, and finally its identifier list. A break at any link skips the window.
    Rtl::ComPtr<IServiceProvider> provider;
    if (FAILED(browser->QueryInterface(IID_IServiceProvider, provider.PutVoid())) || !provider)
    {
        XLog::Error(tag, L"not SupportsEx(pwba, IServiceProvider, psp)");
        return false;
    }
    Rtl::ComPtr<IShellBrowser> shellBrowser;
    HRESULT hr = provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, shellBrowser.PutVoid());
    if (FAILED(hr) || !shellBrowser)
    {
        // A window that merely lacks this interface is skipped without a log entry; other failures
        // are logged.
        if (hr != E_NOINTERFACE)
            XLog::Error(tag, L"psp.QueryService(SID_STopLevelBrowser, IID_IShellBrowser, psb)", XLog::HResultText(hr));
        return false;
    }
    Rtl::ComPtr<IShellView> view;
    hr = shellBrowser->QueryActiveShellView(view.Put());
    if (FAILED(hr) || !view)
    {
        XLog::Error(tag, L"psb.QueryActiveShellView(psv)", XLog::HResultText(hr));
        return false;
    }
    Rtl::ComPtr<IFolderView> folderView;
    if (FAILED(view->QueryInterface(IID_IFolderView, folderView.PutVoid())) || !folderView)
        return false;
    Rtl::ComPtr<IPersistFolder2> folder;
    hr = folderView->GetFolder(IID_IPersistFolder2, folder.PutVoid());
    if (FAILED(hr) || !folder)
    {
        XLog::Error(tag, L"pfv.GetFolder(IPersistFolder2, ppf2)", XLog::HResultText(hr));
        return false;
    }
    PIDLIST_ABSOLUTE idList = nullptr;
    hr = folder->GetCurFolder(&idList);
    if (FAILED(hr) || !idList)
    {
        XLog::Error(tag, L"ppf2.GetCurFolder(pidlFolder)", XLog::HResultText(hr));
        return false;
    }
    record.Path = CleanPath(GetPathFromIDList(idList));
    // The identifier list belongs to the caller of GetCurFolder and is freed once the path is
    // taken from it.
    CoTaskMemFree(idList);
    BSTR name = nullptr;
    // The caption is optional: without a name it stays empty and the window is still reported.
    // SysFreeString accepts null.
    if (SUCCEEDED(browser->get_LocationName(&name)) && name)
        record.Caption.assign(name, SysStringLen(name));
    SysFreeString(name);
    record.Handle = wnd;
    return true;
}

// Only what a file manager can show as its place: a drive, a path on one, a share, a special folder.
bool IsShownPath(const std::wstring &path)
{
    // An empty path passes, so a window whose folder has no readable name stays in the list.
    if (path.empty())
        return true;
    if (path.size() == 2 && path[1] == L':')
        return true;
    // "C:\Docs" matches because characters 1 and 2 are ":\"; the first character is not checked. A
    // bare "C:" is caught by the test above, "\\server\share" by the one below.
    if (path.size() >= 3 && path.compare(1, 2, L":\\") == 0)
        return true;
    if (path.compare(0, 2, L"\\\\") == 0)
        return true;
    return IsSpecialFolderName(path);
}

} // namespace

bool WaitAnsweringSent(HANDLE event, DWORD budget)
{
    // A fixed end time keeps the sent messages from restarting the budget: with 500 ms, a message
    // answered at 200 ms leaves 300 for the next wait.
    const ULONGLONG end = GetTickCount64() + budget;
    for (;;)
    {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
        DWORD r = MsgWaitForMultipleObjectsEx(1, &event, left, QS_SENDMESSAGE, 0);
        if (r == WAIT_OBJECT_0)
            return true;
        // With one handle, WAIT_OBJECT_0 + 1 means that a sent message is pending. A timeout or a
        // failed wait ends here.
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        // The peek itself delivers pending sent messages to their window procedures; the flags
        // leave posted ones in the queue.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

HRESULT CreateZivuvuruWindowList(IShellWindows **list)
{
    *list = nullptr;
    const HRESULT hr = CreateShellWindows(list);
    if (FAILED(hr) || !*list)
    {
        XLog::Error(L"XFolderNavigate.GetZivuvuruWindows", L"CoCreateInstance fail",
                    Rtl::IntToStr(static_cast<long long>(hr)));
        if (*list)
            (*list)->Release();
        *list = nullptr;
        // A success code without a list becomes E_NOINTERFACE, so a caller that sees success can
        // use the pointer unchecked.
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT ReadZivuvuruWindowList(IShellWindows *list, HWND handle, std::vector<TZivuvuruWindow> &windows)
{
    windows.clear();
    long count = 0;
    const HRESULT hr = list->get_Count(&count);
    if (FAILED(hr))
        return hr;
    for (long i = 0; i < count; ++i)
    {
        // The try sits inside the loop so that an exception costs one window and not the rest.
        try
        {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            Rtl::ComPtr<IDispatch> item;
            // Item can succeed and still give no object, for instance when the window has closed
            // since the count was taken, so both are tested.
            if (FAILED(list->Item(index, item.Put())) || !item)
                continue;
            TZivuvuruWindow record;
            if (ReadWindow(item.Get(), handle, record) && IsShownPath(record.Path))
                windows.push_back(std::move(record));
        }
        catch (...)
        {
            // A window that breaks is left out, as one the shell no longer lists.
        }
    }
    return S_OK;
}

std::vector<TZivuvuruWindow> GetZivuvuruWindows(HWND handle)
{
    const wchar_t tag[] = L"XFolderNavigate.GetZivuvuruWindows";
    // The worker's lambda copies this pointer, so the block outlives a caller that gave up
    // waiting.
    auto read = std::make_shared<TWindowsRead>();
    if (!read->done)
    {
        XLog::Error(tag, L"CreateEvent fail", {}, GetLastError());
        return {};
    }
    try
    {
        // Detached: a shell that hangs keeps its worker, never the caller.
        std::thread([read, handle] {
            std::vector<TZivuvuruWindow> windows;
            try
            {
                // Declared before the list, so it is destroyed after it: the list must be released
                // while COM is still initialized on this thread.
                Rtl::ComApartment apartment;
                Rtl::ComPtr<IShellWindows> list;
                if (SUCCEEDED(CreateZivuvuruWindowList(list.Put())))
                    ReadZivuvuruWindowList(list.Get(), handle, windows);
            }
            catch (...)
            {
                // Drops what was read before the exception, so the caller gets no partial list.
                windows.clear();
            }
            {
                std::lock_guard<std::mutex> guard(read->lock);
                read->windows = std::move(windows);
            }
            // Signalled after the result is stored, and also after a failure, so the caller gets
            // an empty list at once instead of waiting out the budget.
            SetEvent(read->done.Get());
        }).detach();
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Thread start fail");
        return {};
    }
    // Whatever a late worker still stores is freed with the last reference to the block.
    if (!WaitAnsweringSent(read->done.Get(), WinZivuvuruTesting::Budget))
    {
        XLog::Info(tag, L"Shell windows late");
        return {};
    }
    std::lock_guard<std::mutex> guard(read->lock);
    // The explicit move is needed: windows is a member of the shared block, not a local, and would
    // otherwise be copied.
    return std::move(read->windows);
}

void GetZivuvuruPath(HWND window, std::wstring &path)
{
    // The kept worker answers without a thread, an apartment and a window list made for this one call.
    if (CurrentFolders::FolderOf(window, WinZivuvuruTesting::Budget, path))
        return;
    path = NoPathEntered;
    std::vector<TZivuvuruWindow> windows = GetZivuvuruWindows(window);
    // Exactly one entry gives a clear answer. With none, or with several entries for the same
    // window handle, the path stays NoPathEntered.
    if (windows.size() == 1)
        path = windows.front().Path;
    else
        XLog::Info(L"XFolderNavigate.GetZivuvuruPath",
                   L"Count <> 1 " + Rtl::IntToStr(static_cast<long long>(windows.size())));
}

std::wstring GetPathFromIDList(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl)
        return {};
    wchar_t buffer[MAX_PATH + 1] = {};
    // An item that is not part of the file system fails here or yields an empty buffer, and its
    // parsing name is used instead.
    if (SHGetPathFromIDListW(pidl, buffer) && buffer[0])
        return buffer;
    PWSTR name = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetNameFromIDList(pidl, SIGDN_DESKTOPABSOLUTEPARSING, &name)) && name)
        result = name;
    CoTaskMemFree(name);
    return result;
}

namespace WinZivuvuruTesting
{
void SetShellWindowsFactory(ShellWindowsFactory factory)
{
    // The same lock as in CreateShellWindows: a call that has already copied the old factory
    // finishes with it, and later calls get the new one.
    std::lock_guard<std::mutex> guard(factoryLock);
    Factory() = std::move(factory);
}
} // namespace WinZivuvuruTesting
