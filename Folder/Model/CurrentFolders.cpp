/*
 * Keeps a snapshot of the open file-manager windows on a worker thread, so the main thread can
 * build a list without calling the shell. TWorker reads through an ICurrentFoldersSource, Publish
 * stores a differing result in TShared and posts one message, and Notice raises Changed on the
 * thread that called Start. Windows and FolderOf go the other way and set the refresh event.
 * TState belongs to the main thread; TShared is held by both sides through a shared_ptr and
 * outlives whichever lets go first. Without Start, Windows reads the list directly and FolderOf
 * returns false.
 */
#include "Folder/Model/CurrentFolders.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Common/Logger.h"
#include "Folder/Model/CurrentFoldersRules.h"
#include "Folder/Targets/WindowType.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/UtilityWindow.h"

namespace
{

constexpr wchar_t Tag[] = L"CurrentFolders";
constexpr UINT NoticeMessage = WM_APP + 1;
// A worker still inside the shell's list at exit is not waited for longer.
constexpr DWORD StopBudget = 2000;

// The list's registration events; anything else it raises is of no interest.
class TWindowEvents final : public Rtl::ComObject<DShellWindowsEvents>
{
  public:
    explicit TWindowEvents(std::function<void()> changed) : changed_(std::move(changed))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // Some lists advise their events as plain dispatch.
        if (out && iid == IID_IDispatch)
        {
            *out = static_cast<IDispatch *>(this);
            // The pointer handed out carries its own reference, which the caller releases.
            AddRef();
            return S_OK;
        }
        return Rtl::ComObject<DShellWindowsEvents>::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        // No type information is offered: the events arrive by fixed DISPID through Invoke, so no
        // names need looking up.
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        // Runs on the worker while it dispatches messages. The callback TWorker passes just sets
        // the refresh event, so the list is not read again from inside its own call.
        if ((id == DISPID_WINDOWREGISTERED || id == DISPID_WINDOWREVOKED) && changed_)
            changed_();
        return S_OK;
    }

  private:
    std::function<void()> changed_;
};

// The shell's own window list, and its events where it raises them.
class TShellWindowsSource final : public ICurrentFoldersSource
{
  public:
    HRESULT Open(std::function<void()> changed) override
    {
        // A failure here reaches TWorker::Open, which leaves open_ false, so the next read tries
        // to make the list again.
        const HRESULT hr = CreateZivuvuruWindowList(list_.Put());
        if (FAILED(hr))
            return hr;
        // Without events the list is read when a menu asks, which is all that also sees a window move
        // to another folder.
        Rtl::ComPtr<IConnectionPointContainer> container;
        if (FAILED(list_->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())) || !container ||
            FAILED(container->FindConnectionPoint(DIID_DShellWindowsEvents, point_.Put())) || !point_)
        {
            // A null point_ keeps Close from calling Unadvise. S_OK still counts as open: the list
            // can be read, it just cannot announce changes.
            point_ = nullptr;
            return S_OK;
        }
        // Advise makes the connection point take its own reference, so the sink lives on after
        // this local pointer goes, until Unadvise.
        Rtl::ComPtr<DShellWindowsEvents> sink = Rtl::MakeComObject<DShellWindowsEvents, TWindowEvents>(changed);
        if (FAILED(point_->Advise(sink.Get(), &cookie_)))
        {
            XLog::Info(Tag, L"No window events");
            point_ = nullptr;
            cookie_ = 0;
        }
        return S_OK;
    }
    HRESULT Read(std::vector<TZivuvuruWindow> &windows) override
    {
        // E_UNEXPECTED is not a code ListGone knows, so AfterRead answers it with NoWindows.
        return list_ ? ReadZivuvuruWindowList(list_.Get(), nullptr, windows) : E_UNEXPECTED;
    }
    void Close() override
    {
        // Unadvise needs both the connection point and the cookie, so it comes before they are
        // cleared. Close leaves the object empty, ready for another Open.
        if (point_ && cookie_)
            point_->Unadvise(cookie_);
        cookie_ = 0;
        point_ = nullptr;
        list_ = nullptr;
    }

  private:
    Rtl::ComPtr<IShellWindows> list_;
    Rtl::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

// What the worker shares with the main thread; a worker left behind at exit writes into a living object.
struct TShared
{
    // Guards snapshot alone; the other members are atomics, event handles, or source, which the
    // worker alone uses once it runs.
    std::mutex lock;
    std::vector<TZivuvuruWindow> snapshot;
    Rtl::UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Auto-reset: requests while a read runs make one more read after it.
    Rtl::UniqueHandle refresh{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // Set as the last act of the thread, after an exception too. Stop waits on it because
    // std::thread::join has no time limit.
    Rtl::UniqueHandle finished{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Counted reads, for a caller that waits for one begun after its request: set after each read.
    std::atomic<unsigned> readsBegun{0};
    // Holds the number of the last read completed, taken from readsBegun. It is stored after the
    // snapshot, so whoever sees number n finds the result of read n or a newer one.
    std::atomic<unsigned> readsDone{0};
    Rtl::UniqueHandle readDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HWND> notify{nullptr};
    // One notice on its way at a time: the main thread reads the newest snapshot when it comes.
    std::atomic<bool> noticePending{false};
    // Declared last and so destroyed first, while the refresh event that its callback sets still
    // exists.
    std::unique_ptr<ICurrentFoldersSource> source;
};

struct TState
{
    std::shared_ptr<TShared> shared;
    std::thread worker;
    std::unique_ptr<Ui::TUtilityWindow> window;
    // True while Changed is being raised; Windows then asks for no further read.
    bool raising = false;
    TChangeEvent changed;

    ~TState()
    {
        // A process that never stopped the worker ends it by ending.
        if (worker.joinable())
            worker.detach();
    }
};

TState &State()
{
    static TState state;
    return state;
}

void Publish(TShared &shared, std::vector<TZivuvuruWindow> windows)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        // Compared and replaced under one lock, so a reader gets either the old list or the new
        // one whole.
        changed = CurrentFoldersRules::Differs(shared.snapshot, windows);
        if (changed)
            shared.snapshot = std::move(windows);
    }
    // The order matters: an unchanged read must not set noticePending, since no message would
    // follow to clear it. When a notice is already on its way, the new snapshot is in place before
    // that notice is handled.
    if (!changed || shared.noticePending.exchange(true))
        return;
    // With no window, or a failed post, nothing will reach Notice to clear the flag, so it is
    // cleared here; otherwise later changes would stay silent.
    const HWND notify = shared.notify.load();
    if (!notify || !PostMessageW(notify, NoticeMessage, 0, 0))
        shared.noticePending = false;
}

class TWorker
{
  public:
    // shared_ is declared before source_ and so is initialised first; source_ has to go through
    // the member because the parameter has been moved from.
    explicit TWorker(std::shared_ptr<TShared> shared) : shared_(std::move(shared)), source_(*shared_->source)
    {
    }

    void Run()
    {
        // Declared first so the apartment outlasts the Close at the end of Run, which releases the
        // COM pointers on the thread that made them.
        Rtl::ComApartment apartment;
        // The first read needs no request, so a snapshot is in preparation as soon as the worker
        // starts.
        Read();
        HANDLE events[] = {shared_->stop.Get(), shared_->refresh.Get()};
        for (;;)
        {
            // The apartment's calls (the list's events among them) come as messages.
            const DWORD r = MsgWaitForMultipleObjectsEx(2, events, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            // When several are signalled the lowest index is reported, so stop wins over refresh
            // and refresh over messages. Stop, or a failed wait, falls to the last branch and ends
            // the loop.
            if (r == WAIT_OBJECT_0 + 1)
                Read();
            else if (r == WAIT_OBJECT_0 + 2)
            {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
            }
            else
                break;
        }
        if (open_)
            source_.Close();
        open_ = false;
    }

  private:
    void Read()
    {
        // Numbered before the list is touched: a request made during read 5 sees readsBegun at 5
        // and waits for 6, as read 5 may already have passed its window.
        const unsigned read = ++shared_->readsBegun;
        ReadOnce();
        shared_->readsDone = read;
        SetEvent(shared_->readDone.Get());
    }
    bool Open()
    {
        HANDLE refresh = shared_->refresh.Get();
        // The raw handle is enough, as TShared owns both the event and the source. Capturing the
        // shared_ptr would let TShared hold itself alive through its own source.
        open_ = SUCCEEDED(source_.Open([refresh] { SetEvent(refresh); }));
        return open_;
    }
    void ReadOnce()
    {
        bool reopened = false;
        if (!open_)
        {
            // A list made just now counts as the second chance already, so a failure that says the
            // shell is gone leads to Drop and not to another Reopen.
            reopened = true;
            if (!Open())
                return Publish(*shared_, {});
        }
        // Runs at most twice. With RPC_E_DISCONNECTED on an old list, the first pass reopens and
        // sets reopened; the same code on the second pass gives Drop, which publishes no windows
        // and leaves open_ false for the next request.
        for (;;)
        {
            std::vector<TZivuvuruWindow> windows;
            const HRESULT hr = source_.Read(windows);
            switch (CurrentFoldersRules::AfterRead(hr, reopened))
            {
            case CurrentFoldersRules::TAfterRead::Publish:
                return Publish(*shared_, std::move(windows));
            case CurrentFoldersRules::TAfterRead::NoWindows:
                return Publish(*shared_, {});
            case CurrentFoldersRules::TAfterRead::Drop:
                XLog::Error(Tag, L"Shell windows gone", XLog::HResultText(hr));
                source_.Close();
                open_ = false;
                return Publish(*shared_, {});
            case CurrentFoldersRules::TAfterRead::Reopen:
                XLog::Info(Tag, L"Shell windows made anew");
                source_.Close();
                reopened = true;
                if (!Open())
                    return Publish(*shared_, {});
                break;
            }
        }
    }

    std::shared_ptr<TShared> shared_;
    ICurrentFoldersSource &source_;
    bool open_ = false;
};

void Notice(Rtl::WindowMessage &msg)
{
    TState &state = State();
    if (msg.Msg != NoticeMessage)
    {
        msg.Result = state.window ? state.window->DefaultResult(msg) : 0;
        return;
    }
    if (!state.shared)
        return;
    // Cleared before raising, so a read that differs while the handlers run can post a notice of
    // its own.
    state.shared->noticePending = false;
    state.raising = true;
    try
    {
        state.changed.Raise();
    }
    catch (...)
    {
        state.raising = false;
        throw;
    }
    state.raising = false;
}

} // namespace

namespace CurrentFolders
{

void Start(std::unique_ptr<ICurrentFoldersSource> source)
{
    TState &state = State();
    if (state.shared)
        return;
    // The thread's lambda copies this pointer, so the events and the snapshot survive a Stop that
    // gives up waiting.
    auto shared = std::make_shared<TShared>();
    if (!shared->stop || !shared->refresh || !shared->finished || !shared->readDone)
    {
        XLog::Error(Tag, L"CreateEvent fail", {}, GetLastError());
        return;
    }
    shared->source = source ? std::move(source) : std::make_unique<TShellWindowsSource>();
    state.window = std::make_unique<Ui::TUtilityWindow>(Notice, Ui::TUtilityWindow::TKind::MessageOnly);
    // Set before the thread starts, so the very first read already has a window to notify.
    shared->notify = state.window->Handle();
    try
    {
        state.worker = std::thread([shared] {
            try
            {
                TWorker(shared).Run();
            }
            catch (...)
            {
                Rtl::HandleThreadException(std::current_exception());
            }
            SetEvent(shared->finished.Get());
        });
    }
    catch (const std::exception &)
    {
        XLog::Error(Tag, L"Thread start fail");
        state.window.reset();
        return;
    }
    // Set only once the thread runs: Running, Windows and FolderOf all take a non-null shared as
    // the sign of a worker.
    state.shared = std::move(shared);
}

void Stop()
{
    TState &state = State();
    if (!state.shared)
        return;
    SetEvent(state.shared->stop.Get());
    if (WaitForSingleObject(state.shared->finished.Get(), StopBudget) == WAIT_OBJECT_0)
        state.worker.join();
    else
    {
        XLog::Error(Tag, L"Worker late at exit");
        state.worker.detach();
    }
    // A worker left behind may still publish; with notify null it posts nothing to the window
    // destroyed below.
    state.shared->notify = nullptr;
    state.shared.reset();
    state.window.reset();
}

bool Running()
{
    return State().shared != nullptr;
}

std::vector<TZivuvuruWindow> Windows()
{
    TState &state = State();
    if (!state.shared)
        return GetZivuvuruWindows(nullptr);
    std::vector<TZivuvuruWindow> windows;
    {
        // The lock covers just the copy, so the worker is not held up while each handle is checked
        // below.
        std::lock_guard<std::mutex> guard(state.shared->lock);
        windows = state.shared->snapshot;
    }
    if (!state.raising)
        SetEvent(state.shared->refresh.Get());
    return CurrentFoldersRules::StillOpen(std::move(windows), [](HWND h) { return IsWindow(h) != FALSE; });
}

bool FolderOf(HWND window, DWORD budget, std::wstring &path)
{
    TState &state = State();
    if (!state.shared)
        return false;
    // Set before waiting, so each later return without a match leaves this marker in path.
    path = NoPathEntered;
    TShared &shared = *state.shared;
    // The window may have moved to another folder since the snapshot, which no event tells: a read
    // begun after this request answers.
    const unsigned wanted = shared.readsBegun.load() + 1;
    SetEvent(shared.refresh.Get());
    const ULONGLONG end = GetTickCount64() + budget;
    for (;;)
    {
        // Reset first, then check, then wait. A read that ends after the check sets the event
        // again and the wait returns at once; resetting after the check could wipe out that
        // signal.
        ResetEvent(shared.readDone.Get());
        // The signed difference keeps the order right when the counter wraps: wanted 0xFFFFFFFF
        // and done 0 give 1, so the read counts as done.
        if (static_cast<int>(shared.readsDone.load() - wanted) >= 0)
            break;
        const ULONGLONG now = GetTickCount64();
        // The wait gets what is left of the budget, as the event may have been set by an earlier
        // read than the one wanted.
        if (now >= end || !WaitAnsweringSent(shared.readDone.Get(), static_cast<DWORD>(end - now)))
        {
            XLog::Info(Tag, L"Shell windows late");
            return true;
        }
    }
    std::lock_guard<std::mutex> guard(shared.lock);
    for (const TZivuvuruWindow &w : shared.snapshot)
        if (w.Handle == window)
        {
            path = w.Path;
            return true;
        }
    XLog::Info(Tag, L"Window not among those read");
    return true;
}

TChangeEvent &Changed()
{
    return State().changed;
}

} // namespace CurrentFolders

namespace CurrentFoldersTesting
{
std::vector<TZivuvuruWindow> Snapshot()
{
    TState &state = State();
    if (!state.shared)
        return {};
    std::lock_guard<std::mutex> guard(state.shared->lock);
    return state.shared->snapshot;
}
} // namespace CurrentFoldersTesting
