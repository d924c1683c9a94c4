#pragma once
// Pieces the benches share. bench/CMakeLists.txt makes every .cpp here an exe of its own, so what
// they share lives in this header.
#include <windows.h>

#include <shlobj.h>

#include <string>

#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"

namespace BenchSupport
{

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
