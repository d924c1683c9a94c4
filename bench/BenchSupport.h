#pragma once
// Pieces the benches share. bench/CMakeLists.txt makes every .cpp here an exe of its own, so what
// they share lives in this header.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Folder/Model/Settings.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Hints/Hints.h"
#include "Zivuvuru/Program/StartStop.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace BenchSupport
{

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

// One turn of the main thread's loop: synchronized calls, the queued messages, then a short wait.
inline void PumpOnce()
{
    Rtl::CheckSynchronize();
    Ui::Application().ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
}

inline void PumpFor(double ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000));
    while (Clock::now() < end)
        PumpOnce();
}

// Pumps until done holds or the time runs out; false on time-out.
inline bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (Clock::now() >= giveUp)
            return false;
        PumpOnce();
    }
    return true;
}

// The pane as the program opens it: a tab of a shown tab set in a plain window, as a workspace
// cell holds it.
class PaneHost
{
  public:
    PaneHost(int width, int height)
    {
        form_ = std::make_unique<Ui::TForm>(nullptr);
        form_->SetBounds(0, 0, width, height);
        tabs_ = Ui::Own<TfrmTabs>(form_.get(), nullptr);
        tabs_->SetParent(form_.get());
        tabs_->SetAlign(Ui::TAlign::alClient);
        form_->Show();
        tabs_->Show();
    }
    ~PaneHost()
    {
        // A pane taken from the pool belongs to the application: each goes first, as when its tab closes.
        for (TZivuvuruInstance *pane : panes_)
            Ui::FreeAndNil(pane);
        form_.reset();
    }
    // Adds and shows a tab on path; the pane comes from the pool when it holds one.
    TZivuvuruInstance *Open(const std::wstring &path)
    {
        tabs_->AddZivuvuru(L"", path, true, false, 0, false);
        tabs_->SetActiveTab(tabs_->GetCount() - 1);
        TZivuvuruInstance *pane = tabs_->CurrentZivuvuru();
        if (pane)
            panes_.push_back(pane);
        return pane;
    }

  private:
    std::unique_ptr<Ui::TForm> form_;
    TfrmTabs *tabs_ = nullptr;
    std::vector<TZivuvuruInstance *> panes_;
};

// The main thread, OLE and the common controls, as the program sets them up.
inline void StartBenchProgram()
{
    Rtl::InitMainThread();
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
}

// A folder of this run in the temp folder ("<name>-<process id>\"), created.
inline std::wstring RunFolder(const std::wstring &name)
{
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    const std::wstring folder = std::wstring(tmp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A one-time hint is a modal window: a bench that opens panes or workspaces would stop on it. Marks
// every hint as shown (and saves the settings where they are kept now).
inline void TurnHintsOff()
{
    ZivuvuruHints::DisableAllHints();
}

// Settings, folder states and logs stay in folder; the settings the program starts with (none saved:
// the defaults).
inline void KeepProgramDataIn(const std::wstring &folder)
{
    ZivuvuruConfigurationFolder = folder;
    FolderConfigurationFolder = folder;
    LinksFolder = folder;
    StartLogger(folder);
    LoadSettings();
    TurnHintsOff();
}

// A program started as a process of its own keeps its data in dataFolder (the suite key's "SaveDir"
// names it): its settings are written there first, with the one-time hints off. Uses this process's
// settings to write them; call before KeepProgramDataIn, or without it.
inline void PrepareProgramData(const std::wstring &dataFolder)
{
    const std::wstring settings = dataFolder + ZivuvuruConfigurationFolderName;
    CreateDirectoryW(dataFolder.c_str(), nullptr);
    CreateDirectoryW(settings.c_str(), nullptr);
    ZivuvuruConfigurationFolder = settings;
    LoadSettings();
    TurnHintsOff();
}

// Copies a file that other processes may hold open or mapped (a program's hook library is loaded
// into other processes); false on failure, with the system's error left for GetLastError.
inline bool CopyOpenFile(const std::wstring &from, const std::wstring &to)
{
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE;
    char buffer[65536];
    DWORD read = 0;
    while (ok && ReadFile(in, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    {
        DWORD written = 0;
        ok = WriteFile(out, buffer, read, &written, nullptr) && written == read;
    }
    const DWORD error = GetLastError();
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    CloseHandle(in);
    SetLastError(error);
    return ok;
}

// Removes a folder with everything in it (a bench's scratch folder).
inline void RemoveFolder(const std::wstring &folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(folder + name + L"\\");
            else
                DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
}

// Notes when the bare host's navigation has ended, well or not.
class BareEvents : public Rtl::ComObject<IExplorerBrowserEvents>
{
  public:
    bool completed = false;
    HRESULT STDMETHODCALLTYPE OnNavigationPending(PCIDLIST_ABSOLUTE) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnViewCreated(IShellView *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnNavigationComplete(PCIDLIST_ABSOLUTE) override
    {
        completed = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnNavigationFailed(PCIDLIST_ABSOLUTE) override
    {
        completed = true;
        return S_OK;
    }
};

// The bare host the benches measure against: a plain window with the system's explorer browser in
// details view and nothing else of ours. Each bench waits for the listing in its own way.
class BareBrowserHost
{
  public:
    // parent: a child window of it (as panes are children of one workspace); else a window of its own.
    explicit BareBrowserHost(HWND parent = nullptr)
    {
        static bool registered = false;
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BareBrowserHost";
        if (!registered)
            registered = RegisterClassW(&wc) != 0;
        const DWORD style =
            parent ? WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
        window_ = CreateWindowExW(0, wc.lpszClassName, L"bare", style, 0, 0, 820, 640, parent, nullptr, wc.hInstance,
                                  nullptr);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IExplorerBrowser,
                         browser_.PutVoid());
        if (!browser_)
            return;
        const RECT viewRect = {0, 0, 800, 600};
        FOLDERSETTINGS fs{FVM_DETAILS, FWF_NOWEBVIEW};
        browser_->Initialize(window_, &viewRect, &fs);
        events_ = new BareEvents;
        browser_->Advise(events_, &cookie_);
    }
    ~BareBrowserHost()
    {
        if (browser_)
        {
            browser_->Unadvise(cookie_);
            browser_->Destroy();
            browser_.Reset();
        }
        if (events_)
            events_->Release();
        DestroyWindow(window_);
    }
    BareBrowserHost(const BareBrowserHost &) = delete;
    BareBrowserHost &operator=(const BareBrowserHost &) = delete;

    bool Valid() const
    {
        return browser_ && events_;
    }
    HWND Window() const
    {
        return window_;
    }
    // Starts browsing to folder; Completed tells when the navigation has ended.
    void StartBrowse(PCIDLIST_ABSOLUTE folder)
    {
        events_->completed = false;
        browser_->BrowseToIDList(folder, SBSP_ABSOLUTE);
    }
    bool Completed() const
    {
        return events_->completed;
    }
    // The items the view lists now.
    int Count() const
    {
        Rtl::ComPtr<IFolderView> view;
        int n = 0;
        if (SUCCEEDED(browser_->GetCurrentView(IID_IFolderView, view.PutVoid())) && view)
            view->ItemCount(SVGIO_ALLVIEW, &n);
        return n;
    }

  private:
    HWND window_ = nullptr;
    Rtl::ComPtr<IExplorerBrowser> browser_;
    BareEvents *events_ = nullptr;
    DWORD cookie_ = 0;
};

} // namespace BenchSupport
