// The file-manager windows kept ready by their worker: what it decides after a read, that it reads only
// when the list tells of a change or a list asks (never idle), that nobody waits for it, that it ends at
// once, and the folder menu's recent list filled in when a file-manager window opens while it shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Folder/ListHost.h"
#include "Folder/Model/CurrentFolders.h"
#include "Folder/Model/CurrentFoldersRules.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Targets/WindowType.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Ui/Application.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/MenuFixture.h"
#include "tests/Support/Screenshot.h"

namespace
{

using namespace CurrentFoldersRules;

TZivuvuruWindow Window(HWND handle, const std::wstring &path, const std::wstring &caption = L"")
{
    return {path, caption.empty() ? path : caption, handle, L""};
}

HWND Fake(int n)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + n * 4));
}

TEST(CurrentFoldersRules, WhatFollowsARead)
{
    struct Case
    {
        const char *name;
        HRESULT hr;
        bool reopened;
        TAfterRead expected;
    };
    const Case cases[] = {
        {"read", S_OK, false, TAfterRead::Publish},
        {"read from a list made anew", S_OK, true, TAfterRead::Publish},
        {"the shell ended", HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), false, TAfterRead::Reopen},
        {"the shell restarted", RPC_E_DISCONNECTED, false, TAfterRead::Reopen},
        {"the shell died in the call", RPC_E_SERVER_DIED_DNE, false, TAfterRead::Reopen},
        {"a list made anew gone again", RPC_E_DISCONNECTED, true, TAfterRead::Drop},
        {"a list that cannot count its windows", E_NOTIMPL, false, TAfterRead::NoWindows},
        {"a list that fails otherwise", E_FAIL, true, TAfterRead::NoWindows},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AfterRead(c.hr, c.reopened), c.expected) << c.name;
}

TEST(CurrentFoldersRules, ANewerReadDiffersByItsWindowsTheirOrderFoldersAndNames)
{
    const std::vector<TZivuvuruWindow> shown = {Window(Fake(1), L"C:\\A"), Window(Fake(2), L"C:\\B")};
    struct Case
    {
        const char *name;
        std::vector<TZivuvuruWindow> read;
        bool differs;
    };
    const Case cases[] = {
        {"the same", {Window(Fake(1), L"C:\\A"), Window(Fake(2), L"C:\\B")}, false},
        {"one window more", {Window(Fake(1), L"C:\\A"), Window(Fake(2), L"C:\\B"), Window(Fake(3), L"C:\\C")}, true},
        {"one window gone", {Window(Fake(1), L"C:\\A")}, true},
        {"none", {}, true},
        {"another order", {Window(Fake(2), L"C:\\B"), Window(Fake(1), L"C:\\A")}, true},
        {"a window in another folder", {Window(Fake(1), L"C:\\A"), Window(Fake(2), L"C:\\B2")}, true},
        {"a window renamed", {Window(Fake(1), L"C:\\A"), Window(Fake(2), L"C:\\B", L"Bee")}, true},
        {"the folder in another window", {Window(Fake(1), L"C:\\A"), Window(Fake(4), L"C:\\B")}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Differs(shown, c.read), c.differs) << c.name;
    EXPECT_FALSE(Differs({}, {})) << "a first read of no windows is no news";
}

TEST(CurrentFoldersRules, AWindowClosedSinceTheSnapshotIsLeftOut)
{
    const std::vector<TZivuvuruWindow> snapshot = {Window(Fake(1), L"C:\\A"), Window(Fake(2), L"C:\\B"),
                                                   Window(Fake(3), L"C:\\C")};
    const std::vector<TZivuvuruWindow> open = StillOpen(snapshot, [](HWND h) { return h == Fake(1) || h == Fake(3); });
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].Path, L"C:\\A");
    EXPECT_EQ(open[1].Path, L"C:\\C");
}

// A shell window list as the worker meets it: windows opened and closed by the test, events where the
// list raises them, each read's result and how long it takes. Its calls come on the worker.
class FakeSource : public ICurrentFoldersSource
{
  public:
    struct Shared
    {
        std::mutex lock;
        std::vector<TZivuvuruWindow> windows;
        std::vector<HRESULT> results; // the next reads' results, first first; then S_OK
        std::function<void()> changed;
        bool raisesEvents = true;
        HRESULT openResult = S_OK;
        DWORD readDelay = 0;
        HANDLE hangUntil = nullptr; // a read waits for it
        std::atomic<int> opens{0}, reads{0}, closes{0};
        std::atomic<DWORD> thread{0};

        // A window opened or closed, as the shell tells its list.
        void Open(const TZivuvuruWindow &window)
        {
            std::function<void()> tell;
            {
                std::lock_guard<std::mutex> guard(lock);
                windows.push_back(window);
                tell = raisesEvents ? changed : nullptr;
            }
            if (tell)
                tell();
        }
        void Close(HWND handle)
        {
            std::function<void()> tell;
            {
                std::lock_guard<std::mutex> guard(lock);
                std::erase_if(windows, [&](const TZivuvuruWindow &w) { return w.Handle == handle; });
                tell = raisesEvents ? changed : nullptr;
            }
            if (tell)
                tell();
        }
    };

    explicit FakeSource(std::shared_ptr<Shared> shared) : shared_(std::move(shared))
    {
    }
    HRESULT Open(std::function<void()> changed) override
    {
        shared_->thread = GetCurrentThreadId();
        ++shared_->opens;
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (FAILED(shared_->openResult))
            return shared_->openResult;
        shared_->changed = std::move(changed);
        return S_OK;
    }
    HRESULT Read(std::vector<TZivuvuruWindow> &windows) override
    {
        ++shared_->reads;
        if (shared_->hangUntil)
            WaitForSingleObject(shared_->hangUntil, INFINITE);
        if (shared_->readDelay)
            Sleep(shared_->readDelay);
        std::lock_guard<std::mutex> guard(shared_->lock);
        HRESULT hr = S_OK;
        if (!shared_->results.empty())
        {
            hr = shared_->results.front();
            shared_->results.erase(shared_->results.begin());
        }
        windows = SUCCEEDED(hr) ? shared_->windows : std::vector<TZivuvuruWindow>{};
        return hr;
    }
    void Close() override
    {
        ++shared_->closes;
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->changed = nullptr;
    }

  private:
    std::shared_ptr<Shared> shared_;
};

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Pump(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    do
    {
        Ui::Application().ProcessMessages();
        Sleep(5);
    } while (GetTickCount64() < end);
}

bool PumpUntil(const std::function<bool()> &done, DWORD ms = 3000)
{
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;)
    {
        Ui::Application().ProcessMessages();
        if (done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(5);
    }
}

std::vector<std::wstring> Paths(const std::vector<TZivuvuruWindow> &windows)
{
    std::vector<std::wstring> paths;
    for (const TZivuvuruWindow &w : windows)
        paths.push_back(w.Path);
    return paths;
}

HWND MakeWindow()
{
    return CreateWindowExW(0, L"STATIC", L"Folder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

class CurrentFoldersWorker : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        mainThread = GetCurrentThreadId();
        token = CurrentFolders::Changed().Subscribe([this] {
            ++notices;
            noticeOnMain = noticeOnMain && GetCurrentThreadId() == mainThread;
        });
    }
    void TearDown() override
    {
        CurrentFolders::Stop();
        CurrentFolders::Changed().Unsubscribe(token);
        for (HWND w : windows)
            DestroyWindow(w);
    }
    void Start()
    {
        CurrentFolders::Start(std::make_unique<FakeSource>(source));
    }
    HWND Opened()
    {
        windows.push_back(MakeWindow());
        return windows.back();
    }

    std::shared_ptr<FakeSource::Shared> source = std::make_shared<FakeSource::Shared>();
    std::vector<HWND> windows;
    DWORD mainThread = 0;
    TChangeEvent::Token token = 0;
    int notices = 0;
    bool noticeOnMain = true;
};

TEST_F(CurrentFoldersWorker, ItReadsAheadAndThenOnlyWhenTheListTellsOfAWindowNeverIdle)
{
    const HWND one = Opened(), two = Opened();
    source->windows = {Window(one, L"C:\\One")};
    Start();
    ASSERT_TRUE(CurrentFolders::Running());
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; })) << "the first read is news to the main thread";
    EXPECT_NE(source->thread.load(), mainThread) << "the list is made on the worker";
    EXPECT_EQ(source->reads.load(), 1);

    // Idle: no read, no notice.
    Pump(400);
    EXPECT_EQ(source->reads.load(), 1);
    EXPECT_EQ(notices, 1);

    // A window registered and one revoked: each read once, and told.
    source->Open(Window(two, L"C:\\Two"));
    ASSERT_TRUE(PumpUntil([&] { return notices == 2; }));
    EXPECT_EQ(source->reads.load(), 2);
    source->Close(one);
    ASSERT_TRUE(PumpUntil([&] { return notices == 3; }));
    EXPECT_TRUE(noticeOnMain);
    Pump(100);
    EXPECT_EQ(source->reads.load(), 3);
    EXPECT_EQ(source->opens.load(), 1) << "one list for the worker's life";

    // The list asked for while a notice is raised is that read; it asks for no other.
    const int reads = source->reads.load();
    std::vector<std::wstring> seen;
    const TChangeEvent::Token reader =
        CurrentFolders::Changed().Subscribe([&] { seen = Paths(CurrentFolders::Windows()); });
    source->Open(Window(one, L"C:\\One again"));
    ASSERT_TRUE(PumpUntil([&] { return notices == 4; }));
    Pump(200);
    CurrentFolders::Changed().Unsubscribe(reader);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"C:\\Two", L"C:\\One again"}));
    EXPECT_EQ(source->reads.load(), reads + 1);
}

TEST_F(CurrentFoldersWorker, AListIsMadeFromTheSnapshotAtOnceAndANewerReadFollowsIt)
{
    const HWND one = Opened(), two = Opened();
    // A list without events, whose reads are slow: the menu's list is made without waiting for them,
    // each asks for one newer read, and a window that moved to another folder comes with it.
    source->raisesEvents = false;
    source->readDelay = 300;
    source->windows = {Window(one, L"C:\\One"), Window(two, L"C:\\Two")};
    Start();
    // Before the first read is done: no windows yet, at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CurrentFolders::Windows().empty());
    EXPECT_LT(MsSince(start), 50.0);
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }));
    // The request made meanwhile is one more read, which finds nothing new.
    ASSERT_TRUE(PumpUntil([&] { return source->reads.load() == 2; }));
    Pump(400);
    EXPECT_EQ(notices, 1);

    {
        std::lock_guard<std::mutex> guard(source->lock);
        source->windows[1].Path = L"C:\\Elsewhere";
    }
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Paths(CurrentFolders::Windows()), (std::vector<std::wstring>{L"C:\\One", L"C:\\Two"}));
    EXPECT_LT(MsSince(start), 50.0);
    ASSERT_TRUE(PumpUntil([&] { return notices == 2; }));
    EXPECT_EQ(source->reads.load(), 3);
    // A window closed since the read is left out at once.
    DestroyWindow(one);
    windows.erase(windows.begin());
    EXPECT_EQ(Paths(CurrentFolders::Windows()), (std::vector<std::wstring>{L"C:\\Elsewhere"}));
}

TEST_F(CurrentFoldersWorker, AFileManagerWindowsFolderIsReadAfreshOnTheKeptWorker)
{
    const HWND one = Opened(), two = Opened();
    // A list without events: a window that moved to another folder is seen only by a newer read.
    source->raisesEvents = false;
    source->windows = {Window(one, L"C:\\One"), Window(two, L"C:\\Two")};
    Start();
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }));
    {
        std::lock_guard<std::mutex> guard(source->lock);
        source->windows[1].Path = L"C:\\Elsewhere";
    }
    const int reads = source->reads.load();
    std::wstring path;
    GetZivuvuruPath(two, path);
    EXPECT_EQ(path, L"C:\\Elsewhere");
    EXPECT_EQ(source->reads.load(), reads + 1);
    EXPECT_EQ(source->opens.load(), 1) << "the worker's own list, no list made for the call";
    GetZivuvuruPath(Opened(), path);
    EXPECT_EQ(path, NoPathEntered) << "a window the list does not hold";

    // A read held up in the shell holds the caller no longer than its budget.
    Rtl::UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    source->hangUntil = release.Get();
    const auto start = std::chrono::steady_clock::now();
    GetZivuvuruPath(one, path);
    EXPECT_EQ(path, NoPathEntered);
    EXPECT_LT(MsSince(start), WinZivuvuruTesting::Budget + 300.0);
    SetEvent(release.Get());
}

TEST_F(CurrentFoldersWorker, AListGoneWithItsShellIsMadeAnewAndOneThatCannotBeReadShowsNoWindows)
{
    const HWND one = Opened();
    source->windows = {Window(one, L"C:\\One")};
    Start();
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }));

    struct Step
    {
        const char *name;
        std::vector<HRESULT> results;
        int opens; // after the request
        int reads;
        bool windowsShown; // the snapshot after it
    };
    const Step steps[] = {
        {"the shell restarted: the list made anew and read", {RPC_E_DISCONNECTED}, 2, 2, true},
        {"gone twice: no windows, no list", {RPC_E_DISCONNECTED, RPC_E_DISCONNECTED}, 3, 2, false},
        {"the next request makes the list anew", {}, 4, 1, true},
        {"a list that cannot count: no windows, the list kept", {E_NOTIMPL}, 4, 1, false},
        {"it counts again", {}, 4, 1, true},
    };
    for (const Step &step : steps)
    {
        const int reads = source->reads.load();
        {
            std::lock_guard<std::mutex> guard(source->lock);
            source->results = step.results;
        }
        CurrentFolders::Windows();
        ASSERT_TRUE(PumpUntil([&] { return source->reads.load() == reads + step.reads; })) << step.name;
        Pump(100);
        EXPECT_EQ(source->opens.load(), step.opens) << step.name;
        EXPECT_EQ(source->reads.load(), reads + step.reads) << step.name;
        EXPECT_EQ(!CurrentFoldersTesting::Snapshot().empty(), step.windowsShown) << step.name;
    }
}

TEST_F(CurrentFoldersWorker, ItEndsAtOnceAndOneHeldUpInTheShellDoesNotHoldTheExit)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return source->reads.load() == 1; }));
    Pump(50);
    auto start = std::chrono::steady_clock::now();
    CurrentFolders::Stop();
    EXPECT_LT(MsSince(start), 200.0);
    EXPECT_FALSE(CurrentFolders::Running());
    EXPECT_EQ(source->closes.load(), 1) << "the list let go on the worker";

    // A shell that does not answer: the exit waits its bound only, and the worker ends once it answers.
    Rtl::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    source = std::make_shared<FakeSource::Shared>();
    source->hangUntil = release.Get();
    Start();
    ASSERT_TRUE(PumpUntil([&] { return source->reads.load() == 1; }));
    start = std::chrono::steady_clock::now();
    CurrentFolders::Stop();
    const double took = MsSince(start);
    EXPECT_LT(took, 3000.0);
    EXPECT_FALSE(CurrentFolders::Running());
    // Without the worker a list is read as before; with a new one the snapshot is the new worker's.
    SetEvent(release.Get());
    EXPECT_TRUE(PumpUntil([&] { return source->closes.load() == 1; }, 5000));
    EXPECT_EQ(notices, 0) << "a worker left behind tells nobody";
}

// The folder menu over an open dialog lists the file-manager windows: one opened while the menu shows
// fills in its recent list, without a new showing.
class CurrentFoldersMenu : public FolderTesting::MenuFixture
{
  protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ExternalDialogsTesting::Reset();
        dialog = CreateWindowExW(0, L"#32770", L"Open", WS_POPUP | WS_VISIBLE, 200, 200, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override
    {
        FolderMenuTesting::FreeMenus();
        CurrentFolders::Stop();
        for (HWND w : {dialog, first, second})
            if (w)
                DestroyWindow(w);
        Ui::Application().ProcessMessages();
        ExternalDialogsTesting::Reset();
        MenuFixture::TearDown();
    }
    TfrmFolderMenu *Show()
    {
        TFolderMenuRequest request;
        request.Window = dialog;
        request.WindowType = wtOpenSaveDialog;
        request.Point = POINT{300, 300};
        request.StatusRequest = 786;
        TfrmFolderMenu::ShowMain(request);
        Pump(50);
        return TfrmFolderMenu::Main();
    }
    // The captions of the entries the menu shows.
    static std::vector<std::wstring> Entries(HWND menu)
    {
        std::vector<std::wstring> texts;
        EnumChildWindows(menu, AddEntry, reinterpret_cast<LPARAM>(&texts));
        return texts;
    }
    static BOOL CALLBACK AddEntry(HWND h, LPARAM l)
    {
        wchar_t cls[32] = {}, text[256] = {};
        GetClassNameW(h, cls, 32);
        if (IsWindowVisible(h) && std::wstring(cls) == L"TFolderItem")
        {
            InternalGetWindowText(h, text, 256);
            reinterpret_cast<std::vector<std::wstring> *>(l)->push_back(text);
        }
        return TRUE;
    }
    static bool Lists(HWND menu, const std::wstring &caption)
    {
        for (const std::wstring &text : Entries(menu))
            if (text == caption)
                return true;
        return false;
    }

    std::shared_ptr<FakeSource::Shared> source = std::make_shared<FakeSource::Shared>();
    HWND dialog = nullptr, first = nullptr, second = nullptr;
};

TEST_F(CurrentFoldersMenu, AFileManagerWindowOpenedWhileTheMenuShowsFillsInItsRecentList)
{
    FolderTesting::AddFavorite(L"Documents", Folder(L"Documents"));
    const std::wstring one = Folder(L"Reports"), two = Folder(L"Invoices");
    first = MakeWindow();
    second = MakeWindow();
    source->windows = {Window(first, one, L"Reports")};
    CurrentFolders::Start(std::make_unique<FakeSource>(source));
    ASSERT_TRUE(PumpUntil([&] { return source->reads.load() == 1; }));
    Pump(50);

    TfrmFolderMenu *menu = Show();
    ASSERT_TRUE(menu && menu->Visible());
    EXPECT_TRUE(Lists(menu->Handle(), L"Documents"));
    EXPECT_TRUE(Lists(menu->Handle(), L"Reports"));
    EXPECT_FALSE(Lists(menu->Handle(), L"Invoices"));
    const int widthBefore = menu->Width();
    TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuCurrentBefore");

    source->Open(Window(second, two, L"Invoices"));
    ASSERT_TRUE(PumpUntil([&] { return Lists(menu->Handle(), L"Invoices"); }))
        << "the shown menu's recent list takes the window opened";
    EXPECT_TRUE(menu->Visible());
    EXPECT_TRUE(Lists(menu->Handle(), L"Reports"));
    EXPECT_TRUE(Lists(menu->Handle(), L"Documents"));
    EXPECT_GE(menu->Width(), widthBefore);
    TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuCurrentFilledIn");

    // Both closed while it shows: the recent list goes and the favourites stay, in a narrower menu.
    source->Close(first);
    source->Close(second);
    ASSERT_TRUE(PumpUntil([&] { return !Lists(menu->Handle(), L"Invoices") && !Lists(menu->Handle(), L"Reports"); }));
    EXPECT_TRUE(Lists(menu->Handle(), L"Documents"));
    EXPECT_LT(menu->Width(), widthBefore);

    // A hidden menu is not filled in; the next showing has the window.
    menu->Hide();
    source->Open(Window(second, two, L"Invoices"));
    Pump(200);
    EXPECT_FALSE(menu->Visible());
    menu = Show();
    EXPECT_TRUE(Lists(menu->Handle(), L"Invoices"));
    menu->Hide();
}

} // namespace
