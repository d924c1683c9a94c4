// Cost of listing a large folder in our shell list view, against a bare IExplorerBrowser in a plain
// window on the same folder, and of deciding admission through a list of masks, against no
// admission test. Every round lists the folder anew in each host, side by side; the medians count.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Masks.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/ShellListView.h"
#include "Platform/Ui/Form.h"
#include "bench/BenchSupport.h"

namespace
{

using BenchSupport::Clock;
using BenchSupport::Median;

constexpr int Rounds = 9;

void PumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps until the navigation reported completion, the queue ran dry and the count held still for a
// few turns; answers the time from start to the last turn that changed anything.
double WaitListed(Clock::time_point start, const std::function<bool()> &completed, const std::function<int()> &count,
                  int &items)
{
    Clock::time_point settled = Clock::now();
    int last = -1;
    int stillTurns = 0;
    const Clock::time_point giveUp = start + std::chrono::seconds(30);
    while (Clock::now() < giveUp)
    {
        PumpPending();
        const int now = count();
        if (!completed() || now != last)
        {
            last = now;
            settled = Clock::now();
            stillTurns = 0;
        }
        else if (++stillTurns >= 20)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    items = last;
    return std::chrono::duration<double, std::milli>(settled - start).count();
}

// The bare host: a plain window with the browser and nothing else of ours.
class BareHost : public BenchSupport::BareBrowserHost
{
  public:
    double List(PCIDLIST_ABSOLUTE folder, int &items)
    {
        const Clock::time_point start = Clock::now();
        StartBrowse(folder);
        return WaitListed(
            start, [&] { return Completed(); }, [&] { return Count(); }, items);
    }
};

// Our host on a form of its own.
class OurHost
{
  public:
    OurHost()
    {
        form_ = std::make_unique<Ui::TForm>(nullptr);
        form_->SetBounds(0, 0, 820, 640);
        view_ = Ui::CreateControl<Shl::TShellListView>(form_.get(), form_.get());
        view_->SetAlign(Ui::TAlign::alClient);
        view_->OnPathChanged = [this](Ui::TComponent *) { completed_ = true; };
        form_->Show();
    }
    Shl::TShellListView &View()
    {
        return *view_;
    }
    double List(PCIDLIST_ABSOLUTE folder, int &items)
    {
        completed_ = false;
        const Clock::time_point start = Clock::now();
        view_->BrowseTo(folder);
        return WaitListed(
            start, [&] { return completed_; }, [&] { return view_->ItemCount(); }, items);
    }

  private:
    std::unique_ptr<Ui::TForm> form_;
    Shl::TShellListView *view_ = nullptr;
    bool completed_ = false;
};

std::wstring FileNameOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

BOOL CALLBACK TakeFirstList(HWND wnd, LPARAM data)
{
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    if (std::wstring(name) != L"SysListView32")
        return TRUE;
    *reinterpret_cast<HWND *>(data) = wnd;
    return FALSE;
}

HWND FindListIn(HWND top)
{
    HWND found = nullptr;
    EnumChildWindows(top, &TakeFirstList, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The mean cost of one item-count query sent to list, in microseconds.
double MessageMicroseconds(HWND list)
{
    constexpr int Messages = 2000;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < Messages; ++i)
        SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / Messages;
}

} // namespace

int main()
{
    Rtl::InitMainThread();
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    Shl::Pidl folder, away;
    if (FAILED(SHParseDisplayName(system, nullptr, folder.Put(), 0, nullptr)) ||
        FAILED(SHParseDisplayName(windows, nullptr, away.Put(), 0, nullptr)))
    {
        std::printf("cannot name the folders\n");
        return 1;
    }

    // Fifteen masks, some of which match files of system32.
    const TMasks masks(L"*.txt;*.log;*.tmp;*.bak;*.old;*.nls;*.tlb;*.ax;*.acm;*.cpl;*.drv;*.msstyles;*.mui;*.sys;"
                       L"*.ocx");
    long long admitCalls = 0;
    const Shl::TAdmitEvent admitThroughMasks = [&](const Shl::TAdmitItem &item) {
        ++admitCalls;
        return !masks.Matches(FileNameOf(item.Path()));
    };

    {
        BareHost bare;
        OurHost ours;
        OurHost admitting;
        admitting.View().OnAdmit = admitThroughMasks;
        if (!bare.Valid())
        {
            std::printf("no explorer browser\n");
            return 1;
        }

        std::vector<double> bareMs, oursMs, admitMs;
        int bareItems = 0, ourItems = 0, admittedItems = 0, ignored = 0;
        // One untimed listing each first, so that every timed one finds the folder in the caches.
        bare.List(folder.Get(), bareItems);
        ours.List(folder.Get(), ourItems);
        admitting.List(folder.Get(), admittedItems);
        for (int r = 0; r < Rounds; ++r)
        {
            // Each host leaves the folder first, so that it lists it anew; the order turns each round.
            bare.List(away.Get(), ignored);
            ours.List(away.Get(), ignored);
            admitting.List(away.Get(), ignored);
            admitCalls = 0;
            const int turn = r % 3;
            for (int k = 0; k < 3; ++k)
                switch ((turn + k) % 3)
                {
                case 0:
                    bareMs.push_back(bare.List(folder.Get(), bareItems));
                    break;
                case 1:
                    oursMs.push_back(ours.List(folder.Get(), ourItems));
                    break;
                default:
                    admitMs.push_back(admitting.List(folder.Get(), admittedItems));
                    break;
                }
        }

        const double bareMedian = Median(bareMs), oursMedian = Median(oursMs), admitMedian = Median(admitMs);
        std::printf("folder: %ls, rounds: %d (medians)\n", system, Rounds);
        std::printf("bare IExplorerBrowser host      : %8.1f ms, %d items\n", bareMedian, bareItems);
        std::printf("TShellListView, no admission     : %8.1f ms, %d items\n", oursMedian, ourItems);
        std::printf("TShellListView, 15-mask admission: %8.1f ms, %d items (%lld asked in the last round)\n",
                    admitMedian, admittedItems, admitCalls);
        std::printf("ratio host / bare               : %8.2f (goal <= 1.2)\n",
                    bareMedian > 0 ? oursMedian / bareMedian : 0.0);
        std::printf("ratio admission / none          : %8.2f (goal <= 1.3)\n",
                    oursMedian > 0 ? admitMedian / oursMedian : 0.0);

        // One message to the list: ours passes the view's subclasses first, the bare list none.
        HWND ourList = ours.View().ListViewHandle();
        HWND bareList = FindListIn(bare.Window());
        if (ourList && bareList)
        {
            std::vector<double> ourUs, bareUs;
            for (int r = 0; r < Rounds; ++r)
            {
                bareUs.push_back(MessageMicroseconds(bareList));
                ourUs.push_back(MessageMicroseconds(ourList));
            }
            const double ourMsg = Median(ourUs), bareMsg = Median(bareUs);
            std::printf("one message to the list, bare    : %8.2f us\n", bareMsg);
            std::printf("one message to the list, ours    : %8.2f us\n", ourMsg);
            std::printf("ratio message ours / bare       : %8.2f\n", bareMsg > 0 ? ourMsg / bareMsg : 0.0);
        }
        if (ourItems != bareItems || admittedItems >= ourItems || admittedItems <= 0)
        {
            std::printf("MISMATCH: the hosts list different items\n");
            return 1;
        }
    }
    OleUninitialize();
    return 0;
}
