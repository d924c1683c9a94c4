#pragma once
// What the tests of the workspace store and of the idle pass share: the configuration folder in a
// temporary folder, a made-up screen of two monitors, bare panes instead of shell views, and a
// teardown that frees every window the routines made.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/FakeScreen.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/BarePane.h"

namespace WorkspaceStoreTests
{

inline TDateTime Date(WORD y, WORD mo, WORD d, WORD h = 12)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    double v = 0;
    SystemTimeToVariantTime(&t, &v);
    return v;
}

// Makes bare panes that remember the folder they were asked for; no shell view is involved.
struct FakePanes
{
    std::vector<std::wstring> Paths;

    TZivuvuruInstance *Make(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige)
    {
        Paths.push_back(path);
        return PaneTesting::MakeBarePane(caption, path, brige);
    }
};

class StoreFixture : public testing::Test
{
  protected:
    void SetUp() override
    {
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        FavoritesWidth = 222;
        DefaultWidth = 900;
        DefaultHeight = 555;
        WorkspaceListTesting::Reset();
        // Tab captions are made unique across the process; each test starts without the names of others.
        FreeCombinedCaptions();
        WorkspaceFileTesting::SetNow([this] { return today; });
        SetScreenMonitors(&screen);
        PaneTesting::UseBareTabs([this](std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool,
                                        bool) { return panes.Make(caption, path, brige); });
        CurrentWorkspace = nullptr;
        TemporaryWorkspaceCount = 0;
        PreloadPending = false;
        logCapture.Start();
    }
    void TearDown() override
    {
        IsProgramTerminated = false;
        FreeAllWorkspaces();
        for (Ui::ComponentRef<TfrmWorkspace> &ref : extraWindows)
            if (TfrmWorkspace *w = ref.Get())
                Ui::FreeAndNil(w);
        logCapture.Stop();
        FreeCombinedCaptions();
        CurrentWorkspace = nullptr;
        TemporaryWorkspaceCount = 0;
        PreloadPending = false;
        PaneTesting::ClearBareTabs();
        SetScreenMonitors(nullptr);
        WorkspaceFileTesting::SetNow(nullptr);
        WorkspaceListTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
    }

    // A hidden window of the list's kind, freed by the teardown also when no routine registers it.
    TfrmWorkspace *Window(const std::wstring &name, const std::wstring &id)
    {
        TfrmWorkspace *w = CreateWorkspaceForm(name, id);
        extraWindows.emplace_back(w);
        return w;
    }
    // A tab set in a cell, with tabs given as {caption, path, bound}.
    struct Tab
    {
        std::wstring Caption;
        std::wstring Path;
        bool Bound;
    };
    TfrmTabs *Cell(TfrmWorkspace *w, TGridPosition position, int width, const std::vector<Tab> &tabs, int active)
    {
        TfrmTabs *set = CreateTabsForm(position, w);
        for (const Tab &t : tabs)
            set->AddZivuvuru(t.Caption, t.Path, t.Bound, false, -1, false);
        set->SetActiveTab(active);
        w->AddToGrid(position, set, width, false);
        return set;
    }
    std::wstring File(const std::wstring &id) const
    {
        return WorkspaceFileName(id);
    }
    bool Exists(const std::wstring &path) const
    {
        return TestSupport::FileExists(path);
    }

    TDateTime today = Date(2026, 12, 14);
    TestSupport::TempDir dir;
    TestSupport::LogCapture logCapture;
    // A primary monitor of 1920x1080 and a second one to its right.
    TestSupport::FakeScreen screen{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                   {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}}};
    FakePanes panes;
    std::vector<Ui::ComponentRef<TfrmWorkspace>> extraWindows;
    std::wstring savedFolder;
};

// The idle pass on top of the store: an injected tick clock and date, and spare panes (bare ones
// owned by the application) only while a test sets makeSpares.
class IdlePassFixture : public StoreFixture
{
  protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        Rtl::SetTickSource([this] { return tick; });
        ZivuvuruPoolTesting::SetToday([this] { return today; });
        ZivuvuruPoolTesting::SetHooks([this]() -> TZivuvuruInstance * { return makeSpares ? SparePane() : nullptr; },
                                      nullptr);
        ZivuvuruPoolTesting::ResetPasses();
        ZivuvuruPool.clear();
    }
    void TearDown() override
    {
        StoreFixture::TearDown();
        ZivuvuruPool.clear();
        ZivuvuruPoolTesting::SetHooks(nullptr, nullptr);
        ZivuvuruPoolTesting::SetToday(nullptr);
        ZivuvuruPoolTesting::ResetPasses();
        Rtl::SetTickSource(nullptr);
    }
    TZivuvuruInstance *SparePane()
    {
        return Ui::Own<TZivuvuruInstance>(&Ui::Application(), false, nullptr);
    }

    uint64_t tick = 50'000'000;
    bool makeSpares = false;
};

} // namespace WorkspaceStoreTests
