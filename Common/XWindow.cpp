/*
 * Controls how windows paint, come to the front and group on the taskbar, and tests keys. The
 * redraw lock keeps one count per window handle in a shared map without synchronisation, and each
 * lock needs a matching unlock before the window paints again. MoveWindowToFront first tries the
 * direct system calls, then uses FindFolderHelper to find a window in the foreground process that
 * can be asked to help. SetAppID works on its own through the shell's property store.
 */
#include "Common/XWindow.h"

#include <propsys.h>
#include <shlobj.h>

#include <unordered_map>

#include "Common/Logger.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Runtime/Strings.h"

UINT WmSetForeground = 0;

namespace
{

std::unordered_map<HWND, int> &RedrawLocks()
{
    // The 5 is a starting number of buckets, not a limit; the map grows as needed.
    static std::unordered_map<HWND, int> locks(5);
    return locks;
}

// System.AppUserModel.ID
const PROPERTYKEY kAppUserModelId = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

using GetWindowPropertyStoreFn = HRESULT(WINAPI *)(HWND, REFIID, void **);

GetWindowPropertyStoreFn WindowPropertyStoreFunction()
{
    // The lambda runs on the first call only. The shell function exists from Windows 7 on, so a
    // lookup by name lets the program start without it and gives null there.
    static const GetWindowPropertyStoreFn fn = []() -> GetWindowPropertyStoreFn {
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        if (!shell)
            shell = LoadLibraryW(L"shell32.dll");
        return Rtl::ProcAddress<GetWindowPropertyStoreFn>(shell, "SHGetPropertyStoreForWindow");
    }();
    return fn;
}

} // namespace

namespace XWindow
{

void LockWindowUpdate(HWND wnd)
{
    if (!wnd)
    {
        XLog::Error(L"LockWindowUpdate", L"Handle = 0");
        return;
    }
    // An unknown handle is inserted with count 0, so its first lock reaches 1 and sends the
    // message; deeper locks only count.
    int &count = RedrawLocks()[wnd];
    if (++count == 1 && SendMessageW(wnd, WM_SETREDRAW, FALSE, 0) != 0)
        XLog::Error(L"LockWindowUpdate", L"LockWindowUpdate fail", {}, GetLastError());
}

void UnlockWindowUpdate(HWND wnd)
{
    if (!wnd)
    {
        XLog::Error(L"UnlockWindowUpdate", L"Handle = 0");
        return;
    }
    auto &locks = RedrawLocks();
    auto it = locks.find(wnd);
    if (it == locks.end())
    {
        XLog::Error(L"UnlockWindowUpdate", L"not found");
        return;
    }
    // After two locks the first unlock goes from 2 to 1 and leaves here; the second reaches 0 and
    // repaints.
    if (--it->second > 0)
        return;
    if (it->second < 0)
        XLog::Error(L"UnlockWindowUpdate", L"FLockCount < 0");
    // Without the erase, a window that later gets the same handle value could inherit an old
    // count. The iterator is invalid from here on.
    locks.erase(it);
    SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
    // Painting asked for during the lock was dropped, so the whole window is invalidated to catch
    // up.
    RedrawWindow(wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool IsAtTopOfZOrder(HWND wnd)
{
    // The walk goes upward from wnd. A normal window that meets a topmost one has reached the top
    // of its own band; hidden windows in between don't count.
    const bool topmost = (GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    for (HWND above = GetWindow(wnd, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
    {
        // HWND_TOP keeps a window below the topmost band.
        if (!topmost && (GetWindowLongW(above, GWL_EXSTYLE) & WS_EX_TOPMOST))
            return true;
        if (IsWindowVisible(above))
            return false;
    }
    return true;
}

void MoveWindowToFront(HWND wnd, bool /*flag*/)
{
    const wchar_t tag[] = L"XWindow.MoveWindowToFront";
    if (!IsWindowVisible(wnd))
    {
        XLog::Error(tag, L"not IsWindowVisible", {}, GetLastError());
        return;
    }
    if (!LockSetForegroundWindow(LSFW_UNLOCK))
    {
        DWORD err = GetLastError();
        // A denied call is not logged and does not end the attempt; the steps below still run.
        if (err != ERROR_ACCESS_DENIED)
            XLog::Error(tag, L"LockSetForegroundWindow 1 fail", {}, err);
    }
    // The asynchronous form does not wait for the window's thread, so a busy window can't block
    // the caller.
    if (IsIconic(wnd) && !ShowWindowAsync(wnd, SW_RESTORE))
        XLog::Error(tag, L"ShowWindowAsync fail", {}, GetLastError());
    SetForegroundWindow(wnd);
    // A z-order move, even a void one, makes the system erase the whole window's pending
    // invalidations at once; the window at the top already leaves that to its paint.
    if (!IsAtTopOfZOrder(wnd) && !SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE))
    {
        DWORD err = GetLastError();
        if (err != ERROR_ACCESS_DENIED)
            XLog::Error(tag, L"SetWindowPos fail", {}, err);
    }
    // A process may take the foreground only from its holder; the holder's helper window hands it on.
    if (WmSetForeground == 0)
        return;
    // Stays 0 when no window holds the foreground, which can happen while activation changes;
    // there is then no process to ask.
    DWORD pid = 0;
    if (HWND foreground = GetForegroundWindow())
        GetWindowThreadProcessId(foreground, &pid);
    if (pid == 0)
        return;
    if (HWND helper = FindFolderHelper(pid))
        if (!PostMessageW(helper, WmSetForeground, reinterpret_cast<WPARAM>(wnd), 0))
            XLog::Error(tag, L"PostMessage fail", Rtl::IntToStr(pid), GetLastError());
}

HWND FindFolderHelper(DWORD pid)
{
    if (pid == 0)
        return nullptr;
    const std::wstring helperClass = L"QuorvelleFolderHelper" + Rtl::IntToStr(pid);
    HWND helper = nullptr;
    // Passing the previous find back in continues the search after it, and null starts at the
    // first window, so a match from another process doesn't hide the right one.
    while ((helper = FindWindowExW(nullptr, helper, helperClass.c_str(), nullptr)) != nullptr)
    {
        DWORD helperPid = 0;
        GetWindowThreadProcessId(helper, &helperPid);
        if (helperPid == pid)
            return helper;
        XLog::Info(L"XWindow.FindFolderHelper", L"Helper of another process: " + helperClass);
    }
    return nullptr;
}

} // namespace XWindow

bool SetAppID(HWND wnd, const std::wstring &appID)
{
    if (!Rtl::OsVersionAtLeast(6, 1))
        return false;
    GetWindowPropertyStoreFn getStore = WindowPropertyStoreFunction();
    if (!getStore)
        return false;
    Rtl::ComPtr<IPropertyStore> store;
    HRESULT hr = getStore(wnd, IID_IPropertyStore, store.PutVoid());
    if (FAILED(hr) || !store)
    {
        XLog::Error(L"SetAppID", L"SHGetPropertyStoreForWindow fail", XLog::HResultText(hr));
        return false;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    size_t bytes = (appID.size() + 1) * sizeof(wchar_t);
    // PropVariantClear frees the text with the COM task allocator, so it must come from there. vt
    // is set only after the allocation succeeds; until then the value is empty and clearing it
    // frees nothing. The size counts the terminating null: two characters take 6 bytes.
    value.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (value.pwszVal)
    {
        memcpy(value.pwszVal, appID.c_str(), bytes);
        value.vt = VT_LPWSTR;
        hr = store->SetValue(kAppUserModelId, value);
    }
    else
        hr = E_OUTOFMEMORY;
    PropVariantClear(&value);
    if (FAILED(hr))
    {
        XLog::Error(L"SetAppID", L"SetValue fail", XLog::HResultText(hr));
        return false;
    }
    return true;
}

bool IsKeyDown(int vkey)
{
    // The high bit means down. GetAsyncKeyState tells the state right now, GetKeyState the state
    // as of the messages this thread has taken from its queue; either one is enough.
    return (GetAsyncKeyState(vkey) & 0x8000) != 0 || (GetKeyState(vkey) & 0x8000) != 0;
}
