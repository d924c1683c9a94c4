#pragma once
// Real workspace windows with real tab sets for the split and close tests: bare panes from a pane
// maker that records its calls, a one-monitor screen of a known work area and the Windows version
// the frame allowance follows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/FakeScreen.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/BarePane.h"

namespace TabsWindowTesting
{

// A rectangle as "left,top,right,bottom", for the messages of failed checks.
inline std::wstring RectText(const RECT &r)
{
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
}

class TabsWindow : public testing::Test
{
  protected:
    // The window's normal rectangle before any split.
    static constexpr RECT Start{10, 10, 510, 310};

    void SetUp() override
    {
        log.Start();
        // Workspace files and the list live in a folder of the test's own.
        savedConfigurationFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        WorkspaceListTesting::Reset();
        // Folders of one name seen by earlier tests would change the captions.
        FreeCombinedCaptions();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruCommonTesting::SetWindowsVersion(6, 1);
        SetScreenMonitors(&screen);
        PaneTesting::UseBareTabs(
            [this](std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool createComponents, bool) {
                Made.push_back(path);
                MadeWithComponents.push_back(createComponents);
                return PaneTesting::MakeBarePane(caption, path, brige);
            });
        PreloadPending = false;
        workspace = NewWorkspace();
        tabs = workspace->Tabs();
    }
    void TearDown() override
    {
        for (TfrmWorkspace *&w : workspaces)
            Ui::FreeAndNil(w);
        for (Ui::ComponentRef<TfrmWorkspace> &ref : madeElsewhere)
            if (TfrmWorkspace *w = ref.Get())
                Ui::FreeAndNil(w);
        CurrentWorkspace = nullptr;
        TemporaryWorkspaceCount = 0;
        WorkspaceListTesting::Reset();
        ZivuvuruConfigurationFolder = savedConfigurationFolder;
        while (ZivuvuruPoolTesting::Schedule().Count())
            ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX);
        Ui::SetAskUserHook(nullptr);
        PaneTesting::ClearBareTabs();
        SetScreenMonitors(nullptr);
        ZivuvuruCommonTesting::SetWindowsVersion(0, 0);
        ZivuvuruCommonTesting::ResetSettings();
        PreloadPending = false;
        FreeCombinedCaptions();
        log.Stop();
    }

    // A temporary window with one tab set in the upper-left cell, at Start.
    TfrmWorkspace *NewWorkspace()
    {
        auto *w = Ui::Own<TfrmWorkspace>(&owner);
        Place(w);
        workspaces.push_back(w);
        return w;
    }
    // The window's normal rectangle set to Start.
    static void Place(TfrmWorkspace *w)
    {
        XWindow::SetWindowPlacementQoz(w->Handle(), Start);
    }
    static RECT Normal(TfrmWorkspace *w)
    {
        RECT r{};
        XWindow::GetWindowPlacementQoz(w->Handle(), r);
        return r;
    }
    static TTabZivuvuruBrige *Lazy(TfrmTabs *set, const std::wstring &path)
    {
        return set->AddZivuvuru(L"", path, false, false, 0, false);
    }
    // The tab set with lazy tabs on the paths, its first tab selected (and so with a pane).
    static void Fill(TfrmTabs *set, const std::vector<std::wstring> &paths)
    {
        for (const std::wstring &path : paths)
            Lazy(set, path);
        set->SetActiveTab(0);
    }
    // The tabs' paths in order, a lazy one marked with "~".
    static std::wstring Paths(TfrmTabs *set)
    {
        std::wstring text;
        for (int i = 0; i < set->GetCount(); ++i)
        {
            TTabZivuvuruBrige *brige = set->Brige(i);
            text += (i ? L"," : L"") + std::wstring(brige && !brige->ZivuvuruInstance ? L"~" : L"") +
                    TfrmTabs::TabPath(set->tbrTabs->Tabs(i));
        }
        return text;
    }
    bool Logged(const std::wstring &text)
    {
        return log.Contains(text);
    }

    TestSupport::LogCapture log;
    TestSupport::TempDir configDir;
    std::wstring savedConfigurationFolder;
    Ui::TComponent owner{nullptr};
    // One monitor whose work area holds the grown windows of the tests.
    TestSupport::FakeScreen screen{{{0, 0, 1000, 700}, {0, 0, 1000, 700}}};
    std::vector<std::wstring> Made;
    std::vector<bool> MadeWithComponents;
    std::vector<TfrmWorkspace *> workspaces;
    // Windows the product made (and may free itself), freed at the end when still there.
    std::vector<Ui::ComponentRef<TfrmWorkspace>> madeElsewhere;
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
};

} // namespace TabsWindowTesting
