// What a peer's open request costs the running program against a bare IExplorerBrowser host, side by
// side in one run:
//  1. a code-10 request sent from another thread to the program's message window (its real dispatch,
//     the open routines and a temporary workspace that is open, with the spare panes and workspace the
//     idle pass keeps) until the new tab's list view holds items; against a bare SendMessageTimeout
//     round trip plus a plain window with the system's explorer browser listing the same folder;
//  2. what each extra tab of one workspace adds (private bytes, USER and GDI objects) against an extra
//     bare browser in a child window.
// Settings, workspaces and logs go to a folder under the temporary folder; nothing else is written.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/Utils.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/View/Clipboard.h"
#include "Zivuvuru/Program/StartStop.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Program/Main.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "bench/BenchSupport.h"
#include "tests/Support/NullWorkspaceServices.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using BenchSupport::Clock;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::Ratio;

constexpr int Rounds = 15;
constexpr int TabsPerBatch = 10;
constexpr int MemoryBatches = 2;

// --- the message loop

// Time the idle handlers took since the last reset.
double idleMs = 0;

// A condition the message hook tests before every message, so that its moment is known to the
// message rather than to the end of the batch; and the time each kind of message took to dispatch.
std::function<bool()> watch;
Clock::time_point watchHit;
bool watchSeen = false;
bool profiling = false;
struct MessageCost
{
    double ms = 0;
    int count = 0;
};
std::map<std::wstring, MessageCost> messageCosts;
std::wstring lastKey;
Clock::time_point lastStart;

std::wstring MessageKey(const MSG &msg)
{
    wchar_t cls[64] = L"(thread)";
    if (msg.hwnd)
        GetClassNameW(msg.hwnd, cls, 64);
    wchar_t key[128];
    wsprintfW(key, L"%04x %s", msg.message, cls);
    return key;
}

void EndMessage()
{
    if (!lastKey.empty())
    {
        MessageCost &c = messageCosts[lastKey];
        c.ms += Ms(lastStart, Clock::now());
        ++c.count;
        lastKey.clear();
    }
}

void CheckWatch()
{
    if (watch && !watchSeen && watch())
    {
        watchHit = Clock::now();
        watchSeen = true;
    }
}

void InstallHook()
{
    Ui::Application().AddMessageHook([](MSG &msg, bool &) {
        EndMessage();
        CheckWatch();
        if (profiling)
        {
            lastKey = MessageKey(msg);
            lastStart = Clock::now();
        }
    });
}

// One turn of the loop. With idle, as the program's loop runs: the messages, then the idle handlers
// once the queue has emptied, again at once while one of them asks for another pass, and else not
// before the next message (the spare panes and workspace are made there). The bare host has no idle
// work of ours.
bool idleDone = false;

void PumpOnce(bool idle)
{
    Ui::TApplication &app = Ui::Application();
    const bool messages = HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0;
    app.ProcessMessages();
    EndMessage();
    CheckWatch();
    if (idle && (messages || !idleDone))
    {
        const Clock::time_point t = Clock::now();
        idleDone = app.RunIdle();
        idleMs += Ms(t, Clock::now());
    }
    else
        Rtl::CheckSynchronize();
    if (!idle || idleDone)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
}

bool PumpUntil(const std::function<bool()> &done, bool idle, int timeoutMs = 30000)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (Clock::now() >= giveUp)
            return false;
        PumpOnce(idle);
    }
    return true;
}

void PumpFor(double ms, bool idle)
{
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000));
    while (Clock::now() < end)
        PumpOnce(idle);
}

// The program at rest: the idle pass has made its spare workspace and filled the pool.
void Settle()
{
    PumpUntil([] { return PregeneratedTempWorkspace && ZivuvuruPool.size() >= ZivuvuruPoolSize; }, true);
    PumpFor(100, true);
}

// A window of this thread waits for WM_PAINT.
bool PaintPending()
{
    return (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) != 0;
}

int ListCount(HWND list)
{
    return list && IsWindow(list) ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

BOOL CALLBACK FindListView(HWND window, LPARAM found)
{
    wchar_t cls[32];
    if (GetClassNameW(window, cls, 32) && lstrcmpW(cls, WC_LISTVIEWW) == 0)
    {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND ListViewBelow(HWND root)
{
    HWND found = nullptr;
    EnumChildWindows(root, FindListView, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The list's view type (LVS_TYPEMASK: 0 icon, 1 report, 2 small icon, 3 list) and its column count.
std::string ListShape(HWND list)
{
    if (!list)
        return "none";
    const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    const DWORD ex = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    char text[96];
    wsprintfA(text, "type %d, %d columns, style %08lx, ex %08lx", static_cast<int>(style & LVS_TYPEMASK), columns,
              static_cast<unsigned long>(style), static_cast<unsigned long>(ex));
    return text;
}

// The bare host in a view mode of choice (the shared one shows details): a plain window with the
// system's explorer browser and nothing else.
class ModeHost
{
  public:
    explicit ModeHost(UINT viewMode)
    {
        window_ = CreateWindowExW(0, L"BareBrowserHost", L"bare", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 820, 640,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IExplorerBrowser,
                         browser_.PutVoid());
        if (!browser_)
            return;
        const RECT viewRect = {0, 0, 800, 600};
        FOLDERSETTINGS fs{viewMode, FWF_NOWEBVIEW};
        browser_->Initialize(window_, &viewRect, &fs);
    }
    ~ModeHost()
    {
        if (browser_)
            browser_->Destroy();
        browser_.Reset();
        DestroyWindow(window_);
    }
    ModeHost(const ModeHost &) = delete;
    ModeHost &operator=(const ModeHost &) = delete;
    HWND Window() const
    {
        return window_;
    }
    void StartBrowse(PCIDLIST_ABSOLUTE folder)
    {
        if (browser_)
            browser_->BrowseToIDList(folder, SBSP_ABSOLUTE);
    }

  private:
    HWND window_ = nullptr;
    Rtl::ComPtr<IExplorerBrowser> browser_;
};

// Made on request in viewMode: the start to items, and to nothing waiting to paint.
std::pair<double, double> OpenModeHost(PCIDLIST_ABSOLUTE folder, UINT viewMode)
{
    PumpFor(20, false);
    const Clock::time_point start = Clock::now();
    ModeHost host(viewMode);
    host.StartBrowse(folder);
    HWND list = nullptr;
    watchSeen = false;
    watch = [&] {
        if (!list)
            list = ListViewBelow(host.Window());
        return ListCount(list) > 0;
    };
    CheckWatch();
    PumpUntil([] { return watchSeen; }, false);
    watch = nullptr;
    const double items = Ms(start, watchHit);
    PumpUntil([] { return !PaintPending(); }, false);
    return {items, Ms(start, Clock::now())};
}

// --- the peer: another thread that sends as a peer process does and notes when its call returned

class Peer
{
  public:
    Peer()
    {
        go_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { Run(); });
    }
    ~Peer()
    {
        quit_ = true;
        SetEvent(go_);
        thread_.join();
        CloseHandle(go_);
        CloseHandle(done_);
    }
    // Starts a send of message with code and, when text is not empty, an atom of it; answers at once.
    void Send(HWND target, UINT message, WPARAM code, const std::wstring &text)
    {
        target_ = target;
        message_ = message;
        code_ = code;
        text_ = text;
        ResetEvent(done_);
        SetEvent(go_);
    }
    bool Done() const
    {
        return WaitForSingleObject(done_, 0) == WAIT_OBJECT_0;
    }
    Clock::time_point sent, returned;
    bool answered = false;

  private:
    void Run()
    {
        for (;;)
        {
            WaitForSingleObject(go_, INFINITE);
            if (quit_)
                return;
            ATOM atom = text_.empty() ? 0 : GlobalAddAtomW(text_.c_str());
            DWORD_PTR result = 0;
            sent = Clock::now();
            answered = SendMessageTimeoutW(target_, message_, code_, atom, SMTO_NORMAL, 5000, &result) != 0;
            returned = Clock::now();
            SetEvent(done_);
        }
    }
    HANDLE go_ = nullptr, done_ = nullptr;
    std::thread thread_;
    volatile bool quit_ = false;
    HWND target_ = nullptr;
    UINT message_ = 0;
    WPARAM code_ = 0;
    std::wstring text_;
};

LRESULT CALLBACK Echo(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_APP)
        return 1;
    return DefWindowProcW(h, m, w, l);
}

// --- the open routines, timed where a request passes them

class TimedServices : public TestSupport::NullWorkspaceServices
{
  public:
    TimedServices() : NullWorkspaceServices(&RealWorkspaceServices())
    {
    }
    Clock::time_point openStart, openEnd;
    bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &file, bool pending, int monitor,
                                  bool flash) override
    {
        activateStart = Clock::now();
        return NullWorkspaceServices::ActivateExistingZivuvuru(path, file, pending, monitor, flash);
    }
    bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &file, bool pending, int monitor,
                             bool flash) override
    {
        openStart = Clock::now();
        const bool r = NullWorkspaceServices::OpenPathInWorkspace(path, file, pending, monitor, flash);
        openEnd = Clock::now();
        TfrmTabs *tabs = CurrentWorkspace ? CurrentWorkspace->ActiveTabs() : nullptr;
        TZivuvuruInstance *pane = tabs ? tabs->CurrentZivuvuru() : nullptr;
        itemsAtOpenEnd = pane && pane->View()
                             ? static_cast<int>(SendMessageW(pane->View()->ListViewHandle(), LVM_GETITEMCOUNT, 0, 0))
                             : -1;
        return r;
    }
    Clock::time_point activateStart;
    int itemsAtOpenEnd = -1;
};

TimedServices timed;

struct PaneRound
{
    double total = 0;     // send to the new tab's list holding items
    double trip = 0;      // the peer's SendMessageTimeout
    double toOpen = 0;    // send to the open routine's start (the dispatch, its repost and the checks)
    double open = 0;      // the open routine
    double afterOpen = 0; // the open routine's end to the first items
    double populated = 0; // send to the pane's populated state
    double painted = 0;   // send to the items and no window of the thread waiting to paint
    double idle = 0;      // idle handlers run while waiting
    int items = 0;
    int itemsAtOpenEnd = -1; // the new pane's list when the open routine returned
    std::string shape;
    int spareItems = 0; // the most any spare pane's list held before the request
    bool ok = false;
};

TZivuvuruInstance *ActivePane()
{
    TfrmTabs *tabs = CurrentWorkspace ? CurrentWorkspace->ActiveTabs() : nullptr;
    return tabs ? tabs->CurrentZivuvuru() : nullptr;
}

// The request a peer sends for path; the repeat filter drops the same text twice within a second, and
// the rounds alternate their folders.
PaneRound OpenByRequest(Peer &peer, HWND messageWindow, const std::wstring &path, bool profile)
{
    Settle();
    PaneRound r;
    TZivuvuruInstance *before = ActivePane();
    for (TZivuvuruInstance *spare : ZivuvuruPool)
        if (spare && spare->View())
            r.spareItems = std::max(r.spareItems, ListCount(spare->View()->ListViewHandle()));
    timed.openStart = timed.openEnd = {};
    idleMs = 0;
    TZivuvuruInstance *pane = nullptr;
    watchSeen = false;
    watch = [&] {
        if (timed.openEnd == Clock::time_point{})
            return false;
        pane = ActivePane();
        return pane && pane != before && pane->View() && ListCount(pane->View()->ListViewHandle()) > 0;
    };
    profiling = profile;
    peer.Send(messageWindow, WM_ZIVUVURU_FOLDER, pcHookRequest, path);
    r.ok = PumpUntil([] { return watchSeen; }, true);
    watch = nullptr;
    const Clock::time_point items = watchHit;
    PumpUntil([] { return !PaintPending(); }, true);
    const Clock::time_point painted = Clock::now();
    profiling = false;
    PumpUntil([&] { return pane && PaneTestAccess::IsPopulated(pane); }, true);
    const Clock::time_point populated = Clock::now();
    PumpUntil([&] { return peer.Done(); }, true);
    r.total = Ms(peer.sent, items);
    r.trip = Ms(peer.sent, peer.returned);
    r.toOpen = Ms(peer.sent, timed.openStart);
    r.open = Ms(timed.openStart, timed.openEnd);
    r.afterOpen = Ms(timed.openEnd, items);
    r.populated = Ms(peer.sent, populated);
    r.painted = Ms(peer.sent, painted);
    r.idle = idleMs;
    r.itemsAtOpenEnd = timed.itemsAtOpenEnd;
    r.items = pane && pane->View() ? ListCount(pane->View()->ListViewHandle()) : 0;
    r.shape = pane && pane->View() ? ListShape(pane->View()->ListViewHandle()) : "none";
    r.ok = r.ok && peer.answered;
    // The new tab goes again, as the user closes it; its pane is freed 5 s later by the idle pass.
    if (pane && pane->Bridge() && pane->Bridge()->Tab)
        if (TfrmTabs *tabs = CurrentWorkspace->ActiveTabs())
            tabs->RemoveTab(pane->Bridge()->Tab);
    return r;
}

// The open routine's steps for a new tab of the shown workspace, in its order, each timed; then the
// new pane navigating to the other folder, to set against the bare host's navigation.
constexpr int StepCount = 12;
const char *const StepNames[StepCount] = {"ActivateExistingZivuvuru (finds none)",
                                          "workspace/tabs BeginUpdate, ShellUnRegister",
                                          "TfrmTabs::AddZivuvuru (spare pane, path)",
                                          "SetActiveTab",
                                          "list SetFocus",
                                          "tabs EndUpdate (shows the pane)",
                                          "workspace EndUpdate",
                                          "ShellRegisterPending",
                                          "MoveWindowToFront: SetForegroundWindow (already in front)",
                                          "MoveWindowToFront: SetWindowPos HWND_TOP (unless at the top)",
                                          "MoveWindowToFront: the rest",
                                          "existing pane SetPath(other folder)"};

int foregroundBefore = 0;
int atTopBefore = 0;

bool Steps(const std::wstring &path, const std::wstring &other, double (&ms)[StepCount])
{
    Settle();
    TfrmWorkspace *workspace = CurrentWorkspace;
    Clock::time_point t = Clock::now();
    auto lap = [&](int step) {
        const Clock::time_point now = Clock::now();
        ms[step] = Ms(t, now);
        t = now;
    };
    RealWorkspaceServices().ActivateExistingZivuvuru(path, L"", true, -1, false);
    lap(0);
    workspace->BeginUpdate(true);
    workspace->CheckActiveTabs();
    TfrmTabs *tabs = workspace->ActiveTabs();
    tabs->BeginUpdate();
    if (TZivuvuruInstance *current = tabs->CurrentZivuvuru())
        current->ShellUnRegister();
    lap(1);
    TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, true, tabs->ActiveTabIndex() + 1, false);
    lap(2);
    if (!brige || !brige->Tab || !brige->ZivuvuruInstance)
    {
        tabs->EndUpdate();
        workspace->EndUpdate(true);
        return false;
    }
    TZivuvuruInstance *pane = brige->ZivuvuruInstance;
    tabs->SetActiveTab(tabs->tbrTabs->IndexOf(brige->Tab));
    lap(3);
    if (pane->View())
        try
        {
            pane->View()->SetFocus();
        }
        catch (const std::exception &)
        {
        }
    lap(4);
    tabs->EndUpdate();
    lap(5);
    workspace->EndUpdate(true);
    lap(6);
    pane->ShellRegisterPending();
    lap(7);
    // XWindow::MoveWindowToFront's calls, one by one.
    const HWND window = workspace->Handle();
    ms[11] = GetForegroundWindow() == window ? 1 : 0;
    LockSetForegroundWindow(LSFW_UNLOCK);
    SetForegroundWindow(window);
    lap(8);
    const bool atTop = XWindow::IsAtTopOfZOrder(window);
    atTopBefore += atTop ? 1 : 0;
    if (!atTop)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    lap(9);
    if (HWND foreground = GetForegroundWindow())
        FindWindowW((L"QuorvelleFolderHelper" + std::to_wstring(GetWindowThreadProcessId(foreground, nullptr))).c_str(),
                    nullptr);
    lap(10);
    foregroundBefore += static_cast<int>(ms[11]);
    PumpUntil([&] { return PaneTestAccess::IsPopulated(pane); }, true);
    Settle();
    t = Clock::now();
    pane->SetPath(other);
    lap(11);
    PumpUntil([&] { return PaneTestAccess::IsPopulated(pane); }, true);
    if (pane->Bridge() && pane->Bridge()->Tab)
        tabs->RemoveTab(pane->Bridge()->Tab);
    return true;
}

struct BareRound
{
    double made = 0;    // window, CoCreateInstance and Initialize
    double browse = 0;  // BrowseToIDList's call
    double total = 0;   // the start to the list holding items
    double painted = 0; // the start to the items and nothing waiting to paint
    int items = 0;
    bool listVisible = false;
    int listHeight = 0;
    std::string shape;
};

// made: the host exists before the clock starts (as the program's spare panes do).
BareRound OpenBare(PCIDLIST_ABSOLUTE folder, bool made)
{
    BareRound r;
    std::unique_ptr<BenchSupport::BareBrowserHost> host;
    if (made)
    {
        host = std::make_unique<BenchSupport::BareBrowserHost>();
        PumpFor(20, false);
    }
    else
        PumpFor(20, false);
    const Clock::time_point start = Clock::now();
    profiling = !made;
    if (!made)
        host = std::make_unique<BenchSupport::BareBrowserHost>();
    const Clock::time_point built = Clock::now();
    host->StartBrowse(folder);
    const Clock::time_point browsed = Clock::now();
    HWND list = nullptr;
    watchSeen = false;
    watch = [&] {
        if (!list)
            list = ListViewBelow(host->Window());
        return ListCount(list) > 0;
    };
    CheckWatch();
    PumpUntil([] { return watchSeen; }, false);
    watch = nullptr;
    const Clock::time_point items = watchHit;
    PumpUntil([] { return !PaintPending(); }, false);
    r.painted = Ms(start, Clock::now());
    profiling = false;
    EndMessage();
    r.made = Ms(start, built);
    r.browse = Ms(built, browsed);
    r.total = Ms(start, items);
    r.items = ListCount(list);
    RECT rc{};
    GetClientRect(list, &rc);
    r.listVisible = IsWindowVisible(list) != 0;
    r.shape = ListShape(list);
    r.listHeight = rc.bottom;
    return r;
}

double BareTrip(Peer &peer, HWND echo)
{
    peer.Send(echo, WM_APP, 0, L"");
    PumpUntil([&] { return peer.Done(); }, false);
    return Ms(peer.sent, peer.returned);
}

// The peer's code-10 call alone, on a request that opens nothing (its folder does not exist), with
// the loop running the idle handlers or not.
double RequestTrip(Peer &peer, HWND messageWindow, bool idle)
{
    Settle();
    peer.Send(messageWindow, WM_ZIVUVURU_FOLDER, pcHookRequest,
              L"C:\\qz-no-such-folder\\" + std::to_wstring(GetTickCount()));
    PumpUntil([&] { return peer.Done(); }, idle);
    const double ms = Ms(peer.sent, peer.returned);
    PumpFor(5, idle);
    return ms;
}

// --- memory

struct Resources
{
    double privateBytes = 0;
    double user = 0;
    double gdi = 0;
    double windows = 0;
};

bool privateUsageCounted = true;

BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int *>(count);
    return TRUE;
}

BOOL CALLBACK CountTop(HWND window, LPARAM count)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId())
    {
        ++*reinterpret_cast<int *>(count);
        EnumChildWindows(window, CountChild, count);
    }
    return TRUE;
}

Resources Measure()
{
    Resources r;
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof(pmc));
    // Wine leaves PrivateUsage at 0 and counts the commit in PagefileUsage, which Windows reports the
    // same as PrivateUsage.
    privateUsageCounted = pmc.PrivateUsage != 0;
    r.privateBytes = static_cast<double>(privateUsageCounted ? pmc.PrivateUsage : pmc.PagefileUsage);
    r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    int windows = 0;
    EnumWindows(CountTop, reinterpret_cast<LPARAM>(&windows));
    // Message-only windows are not enumerated; they do not grow with tabs.
    r.windows = windows;
    return r;
}

Resources PerUnit(const Resources &before, const Resources &after, int n)
{
    return {(after.privateBytes - before.privateBytes) / n, (after.user - before.user) / n,
            (after.gdi - before.gdi) / n, (after.windows - before.windows) / n};
}

// Adds TabsPerBatch tabs on path to the current workspace through the open routine, each populated
// and the program at rest after it.
Resources AddTabs(const std::wstring &path)
{
    Settle();
    PumpFor(200, true);
    const Resources before = Measure();
    for (int i = 0; i < TabsPerBatch; ++i)
    {
        RealWorkspaceServices().OpenPathInWorkspace(path, L"", false, -1, false);
        TZivuvuruInstance *pane = ActivePane();
        PumpUntil([&] { return pane && PaneTestAccess::IsPopulated(pane); }, true);
        Settle();
    }
    PumpFor(200, true);
    return PerUnit(before, Measure(), TabsPerBatch);
}

Resources AddBares(std::vector<std::unique_ptr<BenchSupport::BareBrowserHost>> &hosts, HWND parent,
                   PCIDLIST_ABSOLUTE folder)
{
    PumpFor(200, false);
    const Resources before = Measure();
    for (int i = 0; i < TabsPerBatch; ++i)
    {
        hosts.push_back(std::make_unique<BenchSupport::BareBrowserHost>(parent));
        BenchSupport::BareBrowserHost *host = hosts.back().get();
        host->StartBrowse(folder);
        HWND list = nullptr;
        PumpUntil(
            [&] {
                if (!list)
                    list = ListViewBelow(host->Window());
                return host->Completed() && ListCount(list) > 0;
            },
            false);
    }
    PumpFor(200, false);
    return PerUnit(before, Measure(), TabsPerBatch);
}

Resources Mean(const std::vector<Resources> &v)
{
    Resources m;
    for (const Resources &r : v)
    {
        m.privateBytes += r.privateBytes / v.size();
        m.user += r.user / v.size();
        m.gdi += r.gdi / v.size();
        m.windows += r.windows / v.size();
    }
    return m;
}

} // namespace

int main()
{
    // The program's own start: its unit set-ups, then what its main routine does before the loop.
    Rtl::InitMainThread();
    InitCommonUtils();
    InitClipboardFormats();
    InstallExPopupList();
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    const std::wstring folder = BenchSupport::RunFolder(L"qz-workspace-bench");
    BenchSupport::KeepProgramDataIn(folder);
    RegisterZivuvuruMessage();

    Ui::TApplication &app = Ui::Application();
    Zivuvuru::TExceptClassEx handler;
    const HWND messageWindow = app.AllocateHWnd([&handler](Rtl::WindowMessage &msg) { handler.HandleMessage(msg); });
    MessageWindowHandle = messageWindow;
    SetWorkspaceServices(&timed);

    WNDCLASSW wc{};
    wc.lpfnWndProc = Echo;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QzWorkspaceBenchEcho";
    RegisterClassW(&wc);
    const HWND echo =
        CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);

    wchar_t windowsDir[MAX_PATH];
    GetWindowsDirectoryW(windowsDir, MAX_PATH);
    const std::wstring folders[] = {std::wstring(windowsDir) + L"\\system32", windowsDir};
    Shl::Pidl pidls[2];
    for (int i = 0; i < 2; ++i)
        if (FAILED(SHParseDisplayName(folders[i].c_str(), nullptr, pidls[i].Put(), 0, nullptr)))
        {
            std::printf("cannot name %ls\n", folders[i].c_str());
            return 1;
        }

    int rc = 0;
    {
        Peer peer;
        // A temporary workspace is open on a folder no request names, and the idle pass has run.
        WorkspaceServices().OpenNewTempWorkspace(folder, -1, false);
        InstallPreloadIdleHandler();
        InstallHook();
        Settle();
        if (!CurrentWorkspace)
        {
            std::printf("no workspace\n");
            return 1;
        }

        // Memory first, before the timed rounds free panes whose memory later ones would reuse. Every
        // instance stays until all are counted. One of each first, uncounted, loads what both need.
        std::vector<Resources> tabPer, barePer;
        BenchSupport::BareBrowserHost bareParent;
        std::vector<std::unique_ptr<BenchSupport::BareBrowserHost>> bareHosts;
        {
            const std::wstring &path = folders[1];
            RealWorkspaceServices().OpenPathInWorkspace(path, L"", false, -1, false);
            TZivuvuruInstance *first = ActivePane();
            PumpUntil([&] { return first && PaneTestAccess::IsPopulated(first); }, true);
            bareHosts.push_back(std::make_unique<BenchSupport::BareBrowserHost>(bareParent.Window()));
            bareHosts.back()->StartBrowse(pidls[1].Get());
            PumpUntil([&] { return bareHosts.back()->Completed(); }, false);
            for (int b = 0; b < MemoryBatches; ++b)
                if (b % 2 == 0)
                {
                    tabPer.push_back(AddTabs(path));
                    barePer.push_back(AddBares(bareHosts, bareParent.Window(), pidls[1].Get()));
                }
                else
                {
                    barePer.push_back(AddBares(bareHosts, bareParent.Window(), pidls[1].Get()));
                    tabPer.push_back(AddTabs(path));
                }
            // The tabs go, to leave the workspace as it was.
            if (TfrmTabs *tabs = CurrentWorkspace->ActiveTabs())
                while (tabs->GetCount() > 1)
                    tabs->RemoveTab(tabs->tbrTabs->Tabs(tabs->GetCount() - 1));
            bareHosts.clear();
            Settle();
        }

        // One untimed round each first: the folders are in the caches and the code is loaded.
        for (int i = 0; i < 2; ++i)
        {
            OpenByRequest(peer, messageWindow, folders[i], false);
            OpenBare(pidls[i].Get(), false);
            OpenBare(pidls[i].Get(), true);
        }
        BareTrip(peer, echo);

        struct Figures
        {
            std::vector<double> total, trip, toOpen, open, afterOpen, populated, idle;
            std::vector<double> bareTrip, bareNew, bareNewMade, bareNewBrowse, bareMade, bareMadeBrowse;
            std::vector<double> steps[StepCount];
            std::vector<double> atOpenEnd, tripIdle, tripNoIdle, painted, bareNewPainted, bareMadePainted, bareList,
                bareListPainted;
            std::map<std::wstring, MessageCost> costs, bareCosts;
            int items = 0, bareItems = 0, spare = 0, bareListShown = 0;
            std::string shape, bareShape;
            int failed = 0;
        } fig[2];
        for (int r = 0; r < Rounds; ++r)
            for (int i = 0; i < 2; ++i)
                for (int k = 0; k < 4; ++k)
                {
                    Figures &f = fig[i];
                    if (k == 0)
                    {
                        double ms[StepCount];
                        if (Steps(folders[i], folders[1 - i], ms))
                            for (int st = 0; st < StepCount; ++st)
                                f.steps[st].push_back(ms[st]);
                    }
                    switch ((r + k) % 4)
                    {
                    case 0: {
                        messageCosts.clear();
                        PaneRound p = OpenByRequest(peer, messageWindow, folders[i], true);
                        for (const auto &[key, cost] : messageCosts)
                        {
                            f.costs[key].ms += cost.ms;
                            f.costs[key].count += cost.count;
                        }
                        if (!p.ok)
                        {
                            ++f.failed;
                            break;
                        }
                        f.total.push_back(p.total);
                        f.trip.push_back(p.trip);
                        f.toOpen.push_back(p.toOpen);
                        f.open.push_back(p.open);
                        f.afterOpen.push_back(p.afterOpen);
                        f.populated.push_back(p.populated);
                        f.painted.push_back(p.painted);
                        f.idle.push_back(p.idle);
                        f.items = p.items;
                        f.atOpenEnd.push_back(p.itemsAtOpenEnd);
                        f.spare = std::max(f.spare, p.spareItems);
                        f.shape = p.shape;
                        break;
                    }
                    case 1: {
                        const auto [items, painted] = OpenModeHost(pidls[i].Get(), FVM_LIST);
                        f.bareList.push_back(items);
                        f.bareListPainted.push_back(painted);
                    }
                        f.bareTrip.push_back(BareTrip(peer, echo));
                        f.tripIdle.push_back(RequestTrip(peer, messageWindow, true));
                        f.tripNoIdle.push_back(RequestTrip(peer, messageWindow, false));
                        break;
                    case 2: {
                        messageCosts.clear();
                        BareRound b = OpenBare(pidls[i].Get(), false);
                        for (const auto &[key, cost] : messageCosts)
                        {
                            f.bareCosts[key].ms += cost.ms;
                            f.bareCosts[key].count += cost.count;
                        }
                        f.bareNew.push_back(b.total);
                        f.bareNewPainted.push_back(b.painted);
                        f.bareNewMade.push_back(b.made);
                        f.bareNewBrowse.push_back(b.browse);
                        f.bareItems = b.items;
                        f.bareListShown = b.listVisible ? b.listHeight : -1;
                        f.bareShape = b.shape;
                        break;
                    }
                    default: {
                        BareRound b = OpenBare(pidls[i].Get(), true);
                        f.bareMade.push_back(b.total);
                        f.bareMadePainted.push_back(b.painted);
                        f.bareMadeBrowse.push_back(b.browse);
                        break;
                    }
                    }
                }

        // What one idle pass costs with the program at rest (a workspace of one tab, the spares ready).
        Settle();
        std::vector<double> actionsMs, preloadMs;
        for (int n = 0; n < 21; ++n)
        {
            Clock::time_point t = Clock::now();
            Ui::TActionList::UpdateAllActions();
            actionsMs.push_back(Ms(t, Clock::now()));
            t = Clock::now();
            PreloadWorkspaces();
            preloadMs.push_back(Ms(t, Clock::now()));
            PumpFor(2, false);
        }

        // Raising a window that is in front already: the workspace against the bare host's window.
        std::vector<double> raiseWorkspace, raiseBare, raiseWorkspaceNoRedraw;
        {
            BenchSupport::BareBrowserHost host;
            host.StartBrowse(pidls[1].Get());
            PumpUntil([&] { return host.Completed(); }, false);
            const HWND windows[] = {CurrentWorkspace->Handle(), host.Window()};
            for (int n = 0; n < 11; ++n)
                for (int w = 0; w < 2; ++w)
                    for (UINT extra : {0u, static_cast<UINT>(SWP_NOREDRAW)})
                    {
                        if (w == 1 && extra)
                            continue;
                        SetForegroundWindow(windows[w]);
                        PumpFor(5, w == 0);
                        const Clock::time_point t = Clock::now();
                        SetWindowPos(windows[w], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | extra);
                        (w == 1  ? raiseBare
                         : extra ? raiseWorkspaceNoRedraw
                                 : raiseWorkspace)
                            .push_back(Ms(t, Clock::now()));
                        PumpFor(5, w == 0);
                    }
        }

        std::printf("1. code 10 -> new tab's list holds items, %d rounds (medians, ms)\n", Rounds);
        std::printf("   SetWindowPos HWND_TOP on a window in front: workspace %.3f (with SWP_NOREDRAW %.3f), bare "
                    "host %.3f\n",
                    Median(raiseWorkspace), Median(raiseWorkspaceNoRedraw), Median(raiseBare));
        std::printf("   one idle pass at rest: action updates %.3f, PreloadWorkspaces %.3f\n", Median(actionsMs),
                    Median(preloadMs));
        for (int i = 0; i < 2; ++i)
        {
            const Figures &f = fig[i];
            const double pane = Median(f.total);
            const double bareNew = Median(f.bareTrip) + Median(f.bareNew);
            const double bareMade = Median(f.bareTrip) + Median(f.bareMade);
            std::printf("   %ls (%d items in the pane at first sight of items, %d in the bare list)\n",
                        folders[i].c_str(), f.items, f.bareItems);
            std::printf("   program: send -> items                 : %8.2f\n", pane);
            std::printf("      the peer's SendMessageTimeout       : %8.3f\n", Median(f.trip));
            std::printf("      (code 10 opening nothing: %.3f with the idle handlers in the loop, %.3f without)\n",
                        Median(f.tripIdle), Median(f.tripNoIdle));
            std::printf("      send -> open routine starts         : %8.3f\n", Median(f.toOpen));
            std::printf("      open routine (new tab, SetPath)     : %8.2f\n", Median(f.open));
            std::printf("      open routine's end -> items         : %8.2f\n", Median(f.afterOpen));
            std::printf("      idle handlers run meanwhile         : %8.2f\n", Median(f.idle));
            std::printf("      send -> pane populated              : %8.2f\n", Median(f.populated));
            std::printf("   bare SendMessageTimeout round trip     : %8.3f\n", Median(f.bareTrip));
            std::printf("   bare host made on request -> items     : %8.2f (made %.2f, browse call %.2f)\n",
                        Median(f.bareNew), Median(f.bareNewMade), Median(f.bareNewBrowse));
            std::printf("   bare host made beforehand -> items     : %8.2f (browse call %.2f)\n", Median(f.bareMade),
                        Median(f.bareMadeBrowse));
            std::printf("   ratio program / (trip + bare made on request): %6.2f (goal <= 1.2)\n",
                        Ratio(pane, bareNew));
            std::printf("   ratio program / (trip + bare made beforehand): %6.2f\n", Ratio(pane, bareMade));
            std::printf("   up to the items painted (nothing of the thread waiting for WM_PAINT):\n");
            std::printf("      program %.2f, bare made on request %.2f, made beforehand %.2f (+ trip)\n",
                        Median(f.painted), Median(f.bareNewPainted), Median(f.bareMadePainted));
            std::printf(
                "      bare made on request in the pane's list mode (FVM_LIST): items %.2f, painted %.2f; ratios "
                "%.2f (items), %.2f (painted)\n",
                Median(f.bareList), Median(f.bareListPainted), Ratio(pane, Median(f.bareTrip) + Median(f.bareList)),
                Ratio(Median(f.painted), Median(f.bareTrip) + Median(f.bareListPainted)));
            std::printf("      ratios %.2f and %.2f\n",
                        Ratio(Median(f.painted), Median(f.bareTrip) + Median(f.bareNewPainted)),
                        Ratio(Median(f.painted), Median(f.bareTrip) + Median(f.bareMadePainted)));
            std::printf("   the new list's items when the open routine returned: %.0f (median); the spare panes' lists "
                        "held at most %d before\n",
                        Median(f.atOpenEnd), f.spare);
            std::printf("   the open routine's steps, replayed with timers (medians, ms; the last on %ls):\n",
                        folders[1 - i].c_str());
            for (int st = 0; st < StepCount; ++st)
                std::printf("      %8.2f  %s\n", Median(f.steps[st]), StepNames[st]);
            std::printf("      (the workspace was the foreground window before the request in %d of %d rounds of both "
                        "folders, at the top of the z-order in %d)\n",
                        foregroundBefore, static_cast<int>(fig[0].steps[0].size() + fig[1].steps[0].size()),
                        atTopBefore);
            std::vector<std::pair<double, std::wstring>> top;
            for (const auto &[key, cost] : f.costs)
                top.push_back({cost.ms, key + L" x" + std::to_wstring(cost.count)});
            std::sort(top.rbegin(), top.rend());
            std::printf(
                "   the costliest messages from send to painted (ms per round; message, window class, count):\n");
            for (size_t t = 0; t < top.size() && t < 12; ++t)
                std::printf("      %8.2f  %ls\n", top[t].first / std::max<size_t>(1, f.total.size()),
                            top[t].second.c_str());
            if (f.failed)
            {
                std::printf("   FAILED rounds: %d\n", f.failed);
                rc = 1;
            }
            std::printf("   the bare list: %s, %d px high\n", f.bareListShown >= 0 ? "visible" : "NOT visible",
                        f.bareListShown);
            std::printf("   the lists: pane %s; bare %s\n", f.shape.c_str(), f.bareShape.c_str());
            std::vector<std::pair<double, std::wstring>> bareTop;
            for (const auto &[key, cost] : f.bareCosts)
                bareTop.push_back({cost.ms, key + L" x" + std::to_wstring(cost.count)});
            std::sort(bareTop.rbegin(), bareTop.rend());
            std::printf("   the bare host made on request: its costliest messages to painted (ms per round; "
                        "message, window class, count):\n");
            for (size_t t = 0; t < bareTop.size() && t < 5; ++t)
                std::printf("      %8.2f  %ls\n", bareTop[t].first / std::max<size_t>(1, f.bareNew.size()),
                            bareTop[t].second.c_str());
        }

        const Resources tab = Mean(tabPer), bare = Mean(barePer);
        std::printf("2. per extra unit on %ls, %d per batch, %d batches of each (means)\n", folders[1].c_str(),
                    TabsPerBatch, MemoryBatches);
        std::printf("                          %14s %14s %8s\n", "tab of a wksp", "bare browser", "ratio");
        std::printf("   private bytes (KB)%s : %14.0f %14.0f %8.2f\n", privateUsageCounted ? "     " : " [1] ",
                    tab.privateBytes / 1024, bare.privateBytes / 1024, Ratio(tab.privateBytes, bare.privateBytes));
        std::printf("   USER objects            : %14.1f %14.1f %8.2f\n", tab.user, bare.user,
                    Ratio(tab.user, bare.user));
        std::printf("   GDI objects             : %14.1f %14.1f %8.2f\n", tab.gdi, bare.gdi, Ratio(tab.gdi, bare.gdi));
        std::printf("   windows                 : %14.1f %14.1f %8.2f\n", tab.windows, bare.windows,
                    Ratio(tab.windows, bare.windows));
        if (!privateUsageCounted)
            std::printf("   [1] PrivateUsage reads 0 here: PagefileUsage, the same figure on Windows\n");
        if (tab.user == 0 && bare.user == 0 && tab.gdi == 0 && bare.gdi == 0)
            std::printf("   GetGuiResources counts nothing here: windows are the USER objects counted\n");

        SetWorkspaceServices(nullptr);
    }

    FreeAllWorkspaces();
    ClearZivuvuruPool();
    PumpFor(100, false);
    DestroyWindow(echo);
    // The message window stays to the end of the process: its destruction is the program's shutdown.
    XLog::CloseAllLogs();
    LoggerTesting::WaitForThreadEnd(10000);
    BenchSupport::RemoveFolder(folder);
    OleUninitialize();
    return rc;
}
