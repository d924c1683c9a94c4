#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/ShellListView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/View/JamBreadCrumbBar.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

constexpr LPARAM AltHeld = 0x20000000;

class Lifecycle : public testing::Test
{
  protected:
    void SetUp() override
    {
        sandbox.Enter();
        log.Start();
        PreloadPending = false;
        TfrmWorkspace::FreeDelayMs = 60;
        TfrmWorkspace::ShutDownHook = [this] { ++shutDowns; };
        Rtl::SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        IsProgramTerminated = false;
        Rtl::SetTickSource(nullptr);
        for (Ui::ComponentRef<TfrmWorkspace> &ref : windows)
            if (TfrmWorkspace *w = ref.Get())
                Ui::FreeAndNil(w);
        TfrmWorkspace::FreeDelayMs = 15000;
        TfrmWorkspace::ShutDownHook = nullptr;
        Ui::Application().SetActiveForm(nullptr);
        log.Stop();
        sandbox.Leave();
    }
    // A shown window: temporary, or regular under ID 001.
    TfrmWorkspace *Window(bool temporary)
    {
        auto *w = Ui::Own<TfrmWorkspace>(&owner);
        if (!temporary)
            w->SetWorkspaceID(L"001");
        windows.emplace_back(w);
        w->SetBounds(0, 0, 800, 500);
        w->Show(-1);
        return w;
    }
    TZivuvuruInstance *Open(TfrmWorkspace *w, const std::wstring &path)
    {
        TfrmTabs *tabs = w->Tabs();
        tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        return tabs->CurrentZivuvuru();
    }
    static bool Key(TfrmWorkspace *w, UINT message, WORD key, LPARAM lParam = 0)
    {
        MSG msg{w->Handle(), message, key, lParam, 0, {0, 0}};
        return w->PreTranslateMessage(msg);
    }

    TestSupport::PaneSandbox sandbox;
    TestSupport::LogCapture log;
    TestSupport::TempDir dataDir;
    Ui::TComponent owner{nullptr};
    std::vector<Ui::ComponentRef<TfrmWorkspace>> windows;
    uint64_t now = 100000;
    int shutDowns = 0;
};

TEST_F(Lifecycle, ClosingHidesAndStampsAndFreesLaterWhatIsNotKept)
{
    struct Case
    {
        const char *name;
        bool temporary, removing, saveChanges, terminated;
        bool freed;
    } cases[] = {
        {"temporary", true, false, false, false, true},
        {"temporary at shutdown", true, false, false, true, false},
        {"removed", false, true, false, false, true},
        {"removed, saving changes", false, true, true, false, true},
        {"removed at shutdown", false, true, false, true, false},
        {"saving changes", false, false, true, false, false},
        {"saving changes at shutdown", false, false, true, true, false},
        {"regular", false, false, false, false, true},
        {"regular at shutdown", false, false, false, true, false},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Window(c.temporary);
        w->IsRemoving = c.removing;
        w->SaveChanges = c.saveChanges;
        HWND handle = w->Handle();
        ASSERT_TRUE(IsWindowVisible(handle)) << c.name;
        now += 1000;
        LastZivuvuruActivation = 0;
        IsProgramTerminated = c.terminated;
        w->Close();
        IsProgramTerminated = false;

        EXPECT_FALSE(IsWindowVisible(handle)) << c.name;
        EXPECT_EQ(LastZivuvuruActivation, static_cast<uint32_t>(now)) << c.name;
        Ui::ComponentRef<TfrmWorkspace> ref(w);
        if (c.freed)
        {
            EXPECT_NE(ref.Get(), nullptr) << c.name << ": freed before its time";
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return !ref; }, 3000)) << c.name;
        }
        else
            EXPECT_FALSE(TestSupport::WaitUntil([&] { return !ref; }, 300)) << c.name;
    }
}

TEST_F(Lifecycle, AWindowShownAgainBeforeItsFreeIsKept)
{
    TfrmWorkspace *w = Window(true);
    Ui::ComponentRef<TfrmWorkspace> ref(w);
    w->Close();
    w->Show(-1);
    EXPECT_FALSE(TestSupport::WaitUntil([&] { return !ref; }, 300));
}

TEST_F(Lifecycle, TheEndOfTheSessionIsAllowedAndShutsTheProgramDown)
{
    TfrmWorkspace *w = Window(false);
    w->SaveChanges = true;
    EXPECT_EQ(SendMessageW(w->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
    EXPECT_EQ(shutDowns, 1);
    TfrmWorkspace *temporary = Window(true);
    EXPECT_EQ(SendMessageW(temporary->Handle(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(shutDowns, 2);
}

TEST_F(Lifecycle, ActivationStampsTheWindowAndItsPaneAndChecksTheFocusLater)
{
    TfrmWorkspace *w = Window(true);
    TZivuvuruInstance *pane = Open(w, dataDir.Path());
    ASSERT_NE(pane, nullptr);
    now = 200000;
    pane->LastActive = 0;
    SendMessageW(w->Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_NE(w->LastWindowActivated, now);
    w->tmrFocusChecker->SetEnabled(false);
    SendMessageW(w->Handle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(w->LastWindowActivated, now);
    EXPECT_NE(pane->LastActive, 0u);
    EXPECT_TRUE(w->tmrFocusChecker->Enabled());
    EXPECT_EQ(w->tmrFocusChecker->Interval(), 250u);
}

TEST_F(Lifecycle, AltAloneCountsOnlyWellAfterTheActivationAndAltCombinationsAreTheWindows)
{
    TfrmWorkspace *w = Window(true);
    w->LastWindowActivated = now;
    now += 50;
    EXPECT_FALSE(Key(w, WM_SYSKEYDOWN, VK_MENU, AltHeld));
    EXPECT_TRUE(w->IsAltMode);
    EXPECT_FALSE(w->IsPureAltMode) << "an Alt held from the activation";
    now += 100;
    Key(w, WM_SYSKEYDOWN, VK_MENU, AltHeld);
    EXPECT_TRUE(w->IsPureAltMode);
    // Alt with another key: nobody else acts on it, and Alt is no longer alone.
    EXPECT_TRUE(Key(w, WM_SYSKEYDOWN, 'X', AltHeld));
    EXPECT_FALSE(w->IsPureAltMode);
    Key(w, WM_KEYDOWN, 'X');
    EXPECT_FALSE(w->IsAltMode);
}

TEST_F(Lifecycle, AltF4ClosesOnlyWhenItsAltWasPressedHereWellAfterTheActivation)
{
    struct Case
    {
        const char *name;
        bool altPressedHere;
        uint64_t afterActivation;
        bool closes;
    } cases[] = {
        {"pressed here", true, 1000, true},
        {"released here after a press elsewhere", false, 1000, false},
        {"right after the activation", true, 200, false},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Window(false);
        w->SaveChanges = true; // kept loaded when closed
        w->LastWindowActivated = now;
        now += c.afterActivation;
        if (c.altPressedHere)
            Key(w, WM_SYSKEYDOWN, VK_MENU, AltHeld);
        EXPECT_TRUE(Key(w, WM_SYSKEYDOWN, VK_F4, AltHeld)) << c.name << ": the system must not close it";
        EXPECT_TRUE(IsWindowVisible(w->Handle())) << c.name;
        Key(w, WM_SYSKEYUP, VK_F4, AltHeld);
        EXPECT_EQ(!IsWindowVisible(w->Handle()), c.closes) << c.name;
        EXPECT_FALSE(w->IsAltMode) << c.name;
    }
}

TEST_F(Lifecycle, F1SwitchesHelpModeAndLeavingTheInitialOneHidesTheBanner)
{
    TfrmWorkspace *w = Window(true);
    w->IsInitialHelpMode = true;
    w->IsHelpMode = true;
    if (w->pnlBanner)
        w->pnlBanner->SetVisible(true);
    EXPECT_TRUE(Key(w, WM_KEYUP, VK_F1));
    EXPECT_FALSE(w->IsHelpMode);
    EXPECT_FALSE(w->IsInitialHelpMode);
    if (w->pnlBanner)
    {
        EXPECT_FALSE(w->pnlBanner->Visible());
    }
    Key(w, WM_KEYUP, VK_F1);
    EXPECT_TRUE(w->IsHelpMode);
    EXPECT_FALSE(w->IsInitialHelpMode);
}

TEST_F(Lifecycle, TheIdlePassPreparesTheEmptyCellsOnceAndHidden)
{
    TfrmWorkspace *w = Window(true);
    Open(w, dataDir.Path());
    w->UpdateVisibility();
    const std::string occupancy = w->VisibilityString;
    w->IdleMaintain();
    EXPECT_TRUE(w->IsPreGenerated);
    std::vector<TfrmTabs *> made;
    for (TGridPosition position : {gpLeftBottom, gpRightBottom, gpRightTop})
    {
        ASSERT_NE(w->Grid[position], nullptr);
        EXPECT_EQ(w->Grid[position]->GridPosition, position);
        EXPECT_EQ(w->Grid[position]->GetCount(), 0);
        EXPECT_FALSE(w->CellPanel(position)->Visible());
        made.push_back(w->Grid[position]);
    }
    EXPECT_EQ(w->ActiveTabs(), w->Tabs());
    EXPECT_EQ(w->PanelsCount, 1);
    w->UpdateVisibility();
    EXPECT_EQ(w->VisibilityString, occupancy);
    w->IdleMaintain();
    EXPECT_EQ(w->Grid[gpLeftBottom], made[0]);
}

// --- typing into the file list

TEST_F(Lifecycle, KeysTypedIntoTheFileListAreTakenForTheQuickFilter)
{
    Rtl::SetTickSource(nullptr); // the list's population runs on the real clock
    TestSupport::WriteBytes(dataDir.File(L"a.txt"), "data");
    TfrmWorkspace *w = Window(true);
    TZivuvuruInstance *pane = Open(w, dataDir.Path());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->IsPopulated(); }));
    HWND list = pane->shvShellView->ListViewHandle();
    ASSERT_NE(list, nullptr);
    // A hook after the window's own sees what the window left alone, and keeps it from the list.
    std::vector<WPARAM> passed;
    const int hook = Ui::Application().AddMessageHook([&](MSG &msg, bool &handled) {
        if (msg.hwnd == list && msg.message == WM_KEYDOWN)
        {
            passed.push_back(msg.wParam);
            handled = true;
        }
    });
    struct Case
    {
        const char *name;
        WORD key;
        bool ctrl;
        TZivuvuruMode mode;
        bool passes;
    } cases[] = {
        {"a letter", 'A', false, emZivuvuru, false},
        {"a digit", '7', false, emZivuvuru, false},
        {"space", VK_SPACE, false, emZivuvuru, false},
        {"a key that types nothing of these", 186, false, emZivuvuru, true},
        {"Ctrl with a letter", 'A', true, emZivuvuru, true},
        {"Ctrl with space", VK_SPACE, true, emZivuvuru, true},
        {"a letter while the preview shows", 'A', false, emPreview, true},
    };
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    for (const Case &c : cases)
    {
        BYTE state[256] = {};
        memcpy(state, saved, sizeof(state));
        state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        pane->ViewMode = c.mode;
        passed.clear();
        PostMessageW(list, WM_KEYDOWN, c.key, 1);
        Ui::Application().ProcessMessages();
        pane->ViewMode = emZivuvuru;
        SetKeyboardState(saved);
        const bool reached = std::find(passed.begin(), passed.end(), c.key) != passed.end();
        EXPECT_EQ(reached, c.passes) << c.name;
    }
    Ui::Application().RemoveMessageHook(hook);
}

// --- the cell the user works in

TEST_F(Lifecycle, AClickOrTheFocusInAnotherCellsFileListMakesItsTabSetTheActiveOne)
{
    Rtl::SetTickSource(nullptr); // the lists' population runs on the real clock
    TestSupport::TempDir other;
    TfrmWorkspace *w = Window(true);
    TZivuvuruInstance *left = Open(w, dataDir.Path());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(w->Tabs()->VerticalSplit(nullptr, other.Path()), nullptr);
    TfrmTabs *rightSet = w->Grid[gpRightTop];
    ASSERT_NE(rightSet, nullptr);
    TZivuvuruInstance *right = rightSet->CurrentZivuvuru();
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return left->IsPopulated() && right->IsPopulated(); }));
    HWND leftList = left->shvShellView->ListViewHandle();
    HWND rightList = right->shvShellView->ListViewHandle();
    ASSERT_TRUE(leftList && rightList);
    w->SetActiveTabs(w->Tabs());
    SetActiveWindow(w->Handle());
    left->shvShellView->SetFocus();
    Ui::Application().ProcessMessages();
    ASSERT_EQ(w->ActiveTabs(), w->Tabs());

    // A click into the other cell's list, as the mouse sends it.
    PostMessageW(rightList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(rightList, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Ui::Application().ProcessMessages();
    EXPECT_EQ(w->ActiveTabs(), rightSet);
    EXPECT_TRUE(rightSet->IsActive);
    EXPECT_FALSE(w->Tabs()->IsActive);

    // The focus moved back by the keyboard (no click) takes the active cell along.
    SetFocus(leftList);
    PostMessageW(leftList, WM_NULL, 0, 0);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(w->ActiveTabs(), w->Tabs());

    // A shortcut pressed in the list of the cell clicked last acts on that cell's tab set.
    PostMessageW(rightList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(rightList, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Ui::Application().ProcessMessages();
    const int leftTabs = w->Tabs()->GetCount(), rightTabs = rightSet->GetCount();
    ExecuteHotkey(w, 'N', Ui::ssCtrl, true);
    EXPECT_EQ(rightSet->GetCount(), rightTabs + 1);
    EXPECT_EQ(w->Tabs()->GetCount(), leftTabs);
}

// --- the computer folder of a tab without a path

TEST_F(Lifecycle, ATabOpenedWithoutAPathListsTheComputerFolderWithItsCrumbs)
{
    Rtl::SetTickSource(nullptr); // the list's population runs on the real clock
    Shl::Pidl computer;
    ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, computer.Put()));
    const uint8_t newTabButton = NewTabButton;
    NewTabButton = 0; // the new-tab button opens an empty tab
    enum class Way
    {
        NewTemporaryWorkspace,
        PreparedTemporaryWorkspace,
        NewTabButton,
    };
    struct Case
    {
        const char *name;
        Way way;
    } cases[] = {
        {"a new temporary workspace", Way::NewTemporaryWorkspace},
        {"the temporary workspace the idle pass prepared", Way::PreparedTemporaryWorkspace},
        {"the new-tab button", Way::NewTabButton},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = nullptr;
        if (c.way == Way::NewTabButton)
        {
            w = Window(true);
            ASSERT_NE(Open(w, dataDir.Path()), nullptr) << c.name;
            w->Tabs()->btnNewTabClick();
        }
        else
        {
            if (c.way == Way::PreparedTemporaryWorkspace)
            {
                PregeneratedTempWorkspace = CreateTempWorkspaceForm(L"", L"", false);
                // The spare waits hidden through idle passes before it is taken.
                Ui::Application().ProcessMessages();
            }
            w = CreateNewTempWorkspace(L"", -1, false);
            ASSERT_NE(w, nullptr) << c.name;
            windows.emplace_back(w);
            EXPECT_EQ(PregeneratedTempWorkspace, nullptr) << c.name;
            w->Show(-1);
        }
        TZivuvuruInstance *pane = w->Tabs()->CurrentZivuvuru();
        ASSERT_NE(pane, nullptr) << c.name;
        ASSERT_NE(pane->shvShellView, nullptr) << c.name;
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->IsPopulated() && pane->shvShellView->ItemCount() > 0; }))
            << c.name;
        ASSERT_NE(pane->shvShellView->IdList(), nullptr) << c.name;
        EXPECT_TRUE(ILIsEqual(pane->shvShellView->IdList(), computer.Get())) << c.name;
        ASSERT_NE(pane->JamShellBreadCrumbBar1, nullptr) << c.name;
        EXPECT_GT(pane->JamShellBreadCrumbBar1->ItemCount(), 0) << c.name;
        PCIDLIST_ABSOLUTE crumb = pane->JamShellBreadCrumbBar1->AbsoluteIdList();
        EXPECT_TRUE(crumb && ILIsEqual(crumb, computer.Get())) << c.name;
        EXPECT_EQ(pane->Path(), L"") << c.name; // the computer folder is the empty path
        if (c.way == Way::NewTemporaryWorkspace)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(w->Handle(), L"Lifecycle_NewTemporaryWorkspace"));
        }
    }
    NewTabButton = newTabButton;
    CurrentWorkspace = nullptr;
    WorkspaceListTesting::Reset();
}

} // namespace
