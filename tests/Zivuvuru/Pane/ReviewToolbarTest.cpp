// Where the toolbar meets its neighbours: the quick-search box opening and closing around the
// right-hand group, help captions over a filter in force, pins across folder changes, tabs and a
// closed pane, the crumb bar's edit and menu commands through a real workspace, and the elevation
// prompt's cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Folder/CommandEditor.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/View/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/PaneLaunch.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "tests/Zivuvuru/PaneFixture.h"

namespace
{

using PaneTesting::Pump;

// Works in screen coordinates, so controls with different parents can be compared directly.
RECT ScreenRect(Ui::TControl *control)
{
    RECT r{};
    GetWindowRect(control->Handle(), &r);
    return r;
}

// Measures text in the control's own font on a screen DC. Expected button widths are rebuilt from
// it, such as this width + 30 for a help caption, so they hold whatever font is in use.
int CaptionWidth(Ui::TControl *control, const std::wstring &text)
{
    HDC dc = GetDC(nullptr);
    int width = 0;
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(control->Font());
        width = canvas.TextWidth(text);
    }
    ReleaseDC(nullptr, dc);
    return width;
}

std::wstring Lower(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return Rtl::LowerCase(path);
}

// Each test gets its own temp folder with the subfolders plain and other, an a.jpg for the Images
// filter to meet, and a real workspace. The tick source and the hooks are set outside the fixture
// and would outlast it, so TearDown has to put them back.
class ReviewToolbar : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        // The box ignores a close in its first moments: tests step the clock past that.
        Rtl::SetTickSource([this]() -> uint64_t { return GetTickCount64() + offset; });
        CreateDirectoryW(dir.File(L"plain").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"other").c_str(), nullptr);
        TestSupport::WriteBytes(dir.File(L"a.jpg"), "j");
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->SetBounds(40, 40, 900, 500);
        workspace->Show(-1);
    }
    void TearDown() override
    {
        // The workspace goes before the pool is cleared and before the tick source is dropped, so
        // its closing still runs on the test's clock.
        workspace.reset();
        ClearZivuvuruPool();
        // The tick source holds a pointer to this fixture, so it must be dropped before the
        // fixture is destroyed.
        Rtl::SetTickSource(nullptr);
        Ui::SetErrorBeepHook(nullptr);
        PaneLaunchTesting::SetElevationPromptHook(nullptr);
        EndPaneTest();
    }

    // Gives the temp folder, or a subfolder of it, without the closing backslash; a drive root of
    // three characters would keep it. An empty sub means the temp folder itself.
    std::wstring Folder(const std::wstring &sub = L"") const
    {
        std::wstring path = sub.empty() ? dir.Path() : dir.File(sub);
        if (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        return path;
    }

    // Writes the file into the temp folder itself and pins it to whichever folder is named, so a
    // pin of plain or other points at a file outside the folder that shows it. The tests store
    // their pins before Open, so they are there when the folder first loads.
    void Pin(const std::wstring &folder, const std::wstring &name, const std::wstring &caption)
    {
        const std::wstring file = dir.File(name);
        TestSupport::WriteBytes(file, "x");
        EXPECT_TRUE(AddIndividualCommand(folder, caption, file, L"", false));
    }

    // Adds a tab, selects it as the last one and waits up to ten seconds for its listing. ASSERT
    // macros cannot be used in a method that returns a value, so a missing pane is recorded by
    // EXPECT and returned as null, and the caller must stop on it.
    TZivuvuruInstance *Open(const std::wstring &path, TfrmTabs *tabs = nullptr)
    {
        tabs = tabs ? tabs : workspace->Tabs();
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        EXPECT_NE(pane, nullptr);
        if (pane)
            EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
        Pump(100);
        return pane;
    }

    // Waits for the path as well as the populated flag, since the flag alone could still speak of
    // the folder being left. Returns false if the pane has not arrived within ten seconds.
    bool GoTo(TZivuvuruInstance *pane, const std::wstring &path)
    {
        pane->SetPath(path);
        const bool done =
            TestSupport::WaitUntil([&] { return pane->IsPopulated() && Lower(pane->GetPath()) == Lower(path); }, 10000);
        Pump(100);
        return done;
    }

    // Moves the test clock 1000 ms ahead without sleeping. The offset only grows, so the ticks
    // never run backwards within a test.
    void LetGuardPass()
    {
        offset += 1000;
    }

    // The pinned buttons standing on a strip, and how many of them show.
    static std::pair<int, int> PinsOn(TfrmTabs *tabs)
    {
        // Picks the pins by the start of the control's name. The pair is all, then shown: {3, 1}
        // means three pins stand on the strip and one is visible, the others belonging to a tab in
        // the background.
        int all = 0, shown = 0;
        for (size_t i = 0; i < tabs->pnlTop->ControlCount(); ++i)
        {
            Ui::TControl *c = tabs->pnlTop->Controls(i);
            if (c->Name().rfind(L"btnIndividualCommand", 0) != 0)
                continue;
            ++all;
            if (c->Visible())
                ++shown;
        }
        return {all, shown};
    }

    // The shown members of the right-hand group read from the left as the table says, without
    // overlapping, More at the right edge.
    static void ExpectRightGroupInOrder(TZivuvuruInstance *pane, const char *stage, bool findLeads = false)
    {
        Pump(50);
        std::vector<Ui::TControl *> table{pane->lblFileSize, pane->btnRefresh, pane->btnFind,
                                          pane->btnListView, pane->btnFilter,  pane->btnMore};
        // The box, as it opens, puts the find button before the status label; help mode restores
        // the table's order.
        if (findLeads)
            table = {pane->btnFind,     pane->lblFileSize, pane->btnRefresh,
                     pane->btnListView, pane->btnFilter,   pane->btnMore};
        // Hidden members are left out, so neighbours are compared across the gap: with the find
        // button hidden, refresh is checked against the list view button.
        std::vector<Ui::TControl *> order;
        for (Ui::TControl *c : table)
            if (c && c->Visible())
                order.push_back(c);
        // At least four must show, or the loop below could pass with little to compare. A failed
        // ASSERT ends only this helper, not the test that called it.
        ASSERT_GE(order.size(), 4u) << stage;
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(ScreenRect(order[i - 1]).right, ScreenRect(order[i]).left)
                << stage << ": " << Rtl::ToUtf8(order[i - 1]->Name()) << " before " << Rtl::ToUtf8(order[i]->Name());
        EXPECT_GE(ScreenRect(pane->btnMore).right, ScreenRect(pane->pnlTop).right - 3)
            << stage << ": More stands at the right edge";
        if (pane->edtQuickSearch && pane->edtQuickSearch->Visible())
            EXPECT_LE(ScreenRect(pane->edtQuickSearch).right, ScreenRect(order.front()).left) << stage;
    }

    // A named filter of the defaults chosen as the filter menu chooses it; the list is filtered again.
    bool PutFilterInForce(TZivuvuruInstance *pane, const std::wstring &name)
    {
        // Finds the filter by name and hands its index to the click handler in the Tag of a menu
        // item on the stack. The result is true once the list is populated again and the button
        // reads exactly the name, and false at once if no filter has that name.
        for (const auto &[index, filter] : GetFilters())
            if (filter.Name == name)
            {
                Ui::TMenuItem item(nullptr);
                item.SetTag(index);
                pane->mitNofilterClick(&item);
                return TestSupport::WaitUntil([&] { return pane->IsPopulated() && pane->btnFilter->Caption() == name; },
                                              10000);
            }
        return false;
    }

    TestSupport::TempDir dir;
    TFakeLauncher launcher;
    uint64_t offset = 0;
};

} // namespace

TEST_F(ReviewToolbar, TheRightGroupKeepsItsOrderThroughTheQuickSearchAndHelpMode)
{
    Pin(Folder(), L"one.txt", L"One");
    Pin(Folder(), L"two.txt", L"Two");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PutFilterInForce(pane, L"Images"));
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    ExpectRightGroupInOrder(pane, "before");

    pane->StartQuickSearch(L"abc", false, false);
    ASSERT_TRUE(pane->IsQuickSearchMode);
    EXPECT_TRUE(pane->btnFind->Visible());
    // With the box open the find button is the leftmost member, and the box itself must end before
    // it.
    ExpectRightGroupInOrder(pane, "box open", true);

    // Help mode comes on while the box is open and goes off after it closed.
    pane->SetHelpMode(true);
    // Turning help mode on lays the group out afresh, so the table's own order is expected here
    // although the box is still open.
    ExpectRightGroupInOrder(pane, "box open, help");
    // Must come before the cancel: a close in the box's first moments is ignored, and the next
    // assertion would find quick search still on.
    LetGuardPass();
    pane->CancelQuickSearch(true);
    ASSERT_FALSE(pane->IsQuickSearchMode);
    EXPECT_TRUE(pane->JamShellBreadCrumbBar1->Visible());
    EXPECT_FALSE(pane->btnFind->Visible());
    EXPECT_TRUE(pane->btnFilter->Visible());
    ExpectRightGroupInOrder(pane, "box closed, help");
    pane->SetHelpMode(false);
    ExpectRightGroupInOrder(pane, "box closed, plain");
    EXPECT_EQ(pane->btnFilter->Caption(), L"Images");
    EXPECT_EQ(PinsOn(workspace->Tabs()), std::make_pair(2, 2));

    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Review_ToolbarAfterQuickSearch"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReviewToolbar, HelpModeKeepsTheFilterButtonReadingTheFilterInForce)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PutFilterInForce(pane, L"Images"));
    Ui::TSpeedButton *b = pane->btnFilter;
    ASSERT_EQ(b->Caption(), L"Images");

    pane->SetHelpMode(true);
    EXPECT_NE(b->Caption().find(L"Images"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_NE(b->Caption().find(L"Filters"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    // The caption now holds the filter's name and the help label, so the width is checked against
    // the caption as it stands, with at least 14 pixels to spare.
    EXPECT_GE(b->Width(), CaptionWidth(b, b->Caption()) + 14) << "the whole caption fits";
    // A one-letter glyph keeps the plain help width.
    EXPECT_EQ(pane->btnListView->Width(), CaptionWidth(pane->btnListView, L"List View") + 30);

    pane->SetHelpMode(false);
    EXPECT_EQ(b->Caption(), L"Images");
    EXPECT_EQ(b->Width(), CaptionWidth(b, L"Images") + 30);
    EXPECT_TRUE(b->Flat());

    // No filter: the glyph, square.
    pane->IndividualSettings.Filter = 0;
    pane->UpdateFilterButton();
    pane->SetHelpMode(true);
    pane->SetHelpMode(false);
    EXPECT_EQ(b->Caption(), L"F");
    EXPECT_EQ(b->Width(), b->Height());
}

// The filter changing while help mode is on: the button reads the new filter and keeps its label whole.
TEST_F(ReviewToolbar, AFilterChosenInHelpModeKeepsTheLabelWhole)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    pane->SetHelpMode(true);
    Ui::TSpeedButton *b = pane->btnFilter;
    // Help mode adds the label after the filter's name.
    PutFilterInForce(pane, L"Images");
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return pane->IsPopulated() && b->Caption().find(L"Images") != std::wstring::npos; }, 10000))
        << Rtl::ToUtf8(b->Caption());
    EXPECT_NE(b->Caption().find(L"Filters"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_GE(b->Width(), CaptionWidth(b, b->Caption()) + 14) << "the whole caption fits";
    EXPECT_FALSE(b->Flat());

    pane->IndividualSettings.Filter = 0;
    pane->UpdateFilterButton();
    EXPECT_NE(b->Caption().find(L"Filters"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_GE(b->Width(), CaptionWidth(b, b->Caption()) + 14);
    pane->SetHelpMode(false);
    EXPECT_EQ(b->Caption(), L"F");
    EXPECT_EQ(b->Width(), b->Height());
}

TEST_F(ReviewToolbar, PinsFollowTheFolderTheTabAndThePane)
{
    Pin(Folder(), L"one.txt", L"One");
    Pin(Folder(), L"two.txt", L"Two");
    Pin(Folder(L"other"), L"three.txt", L"Three");
    TfrmTabs *tabs = workspace->Tabs();
    TZivuvuruInstance *first = Open(Folder());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PinsOn(tabs), std::make_pair(2, 2));

    // Away to a folder without pins and back.
    ASSERT_TRUE(GoTo(first, Folder(L"plain")));
    EXPECT_TRUE(first->IndividualCommands.empty());
    // Leaving the folder removes its buttons instead of hiding them, so both numbers drop to zero.
    EXPECT_EQ(PinsOn(tabs), std::make_pair(0, 0));
    ASSERT_TRUE(GoTo(first, Folder()));
    EXPECT_EQ(first->IndividualCommands.size(), 2u);
    EXPECT_EQ(PinsOn(tabs), std::make_pair(2, 2));

    // A second tab: only the current pane's pins show; switching swaps them.
    TZivuvuruInstance *second = Open(Folder(L"other"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(tabs->CurrentZivuvuru(), second);
    // Both tabs share one strip: the first pane's two pins stay on it hidden and the second pane's
    // one shows, which makes three in all and one visible.
    EXPECT_EQ(PinsOn(tabs), std::make_pair(3, 1));
    ASSERT_EQ(second->IndividualCommands.size(), 1u);
    EXPECT_TRUE(second->IndividualCommands[0]->Visible());
    tabs->SetActiveTab(0);
    Pump(200);
    ASSERT_EQ(tabs->CurrentZivuvuru(), first);
    EXPECT_EQ(PinsOn(tabs), std::make_pair(3, 2));
    for (Ui::TSpeedButton *b : first->IndividualCommands)
        EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(second->IndividualCommands[0]->Visible());

    // Closing the first tab takes its pins off the strip; the strip is laid out again safely.
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    // The closed pane is freed by a later idle pass; its pins go with it and stay hidden meanwhile.
    Pump(300);
    // Only the shown count is checked, because the total depends on whether the closed pane has
    // been freed yet: 3 before, 1 after.
    EXPECT_EQ(PinsOn(tabs).second, 1);
    EXPECT_TRUE(second->IndividualCommands[0]->Visible());
    tabs->UpdateSeparateButtons();
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReviewToolbar, EditingTheAddressWhileTheBoxIsOpenKeepsTheBox)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    pane->StartQuickSearch(L"abc", false, false);
    Ui::TEdit *box = pane->edtQuickSearch;
    ASSERT_NE(box, nullptr);
    pane->JamShellBreadCrumbBar1->BeginEdit();
    EXPECT_EQ(pane->edtQuickSearch, box);
    EXPECT_EQ(box->Caption(), L"abc");
    EXPECT_TRUE(pane->IsQuickSearchMode);
    EXPECT_FALSE(pane->JamShellBreadCrumbBar1->Visible());
    LetGuardPass();
    pane->CancelQuickSearch(true);
    EXPECT_TRUE(pane->JamShellBreadCrumbBar1->Visible());

    // Editing with the box closed opens it on the path, selected.
    pane->JamShellBreadCrumbBar1->BeginEdit();
    ASSERT_NE(pane->edtQuickSearch, nullptr);
    EXPECT_EQ(Lower(pane->edtQuickSearch->Caption()), Lower(Folder()));
}

TEST_F(ReviewToolbar, TheCrumbMenuOpensSplitsAndClipboardAddressesInTheWorkspace)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    ASSERT_EQ(Lower(bar->ActivePath()), Lower(Folder()));
    TfrmTabs *tabs = workspace->Tabs();

    bar->BreadCrumbPopupCommand(bcVerticalSplit, L"");
    Pump(300);
    TfrmTabs *right = workspace->Grid[gpRightTop];
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(right->GetCount(), 1);
    EXPECT_EQ(Lower(TfrmTabs::TabPath(right->tbrTabs->Tabs(0))), Lower(Folder()));
    // The clipboard's address takes the pane's own tab.
    ASSERT_TRUE(Ui::SetClipboardText(Folder(L"other")));
    bar->BreadCrumbPopupCommand(bcOpenAddress, L"");
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return pane->IsPopulated() && Lower(pane->GetPath()) == Lower(Folder(L"other")); }, 10000));
    // Still one tab: the address was loaded in place, not added beside the old folder.
    EXPECT_EQ(tabs->GetCount(), 1);
    EXPECT_EQ(beeps, 0);
}

// A split opens the folder in a pane of another tab set: the folder's pins show on that tab set's strip.
TEST_F(ReviewToolbar, ASplitShowsTheFoldersPinsOnItsOwnStrip)
{
    Pin(Folder(L"plain"), L"tool.txt", L"Tool");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    workspace->Tabs()->VerticalSplit(nullptr, Folder(L"plain"));
    Pump(300);
    TfrmTabs *right = workspace->Grid[gpRightTop];
    ASSERT_NE(right, nullptr);
    TZivuvuruInstance *split = right->CurrentZivuvuru();
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return split->IsPopulated(); }, 10000));
    Pump(200);
    ASSERT_EQ(split->IndividualCommands.size(), 1u);
    Ui::TSpeedButton *pin = split->IndividualCommands[0];
    EXPECT_EQ(pin->Parent(), right->pnlTop);
    EXPECT_TRUE(pin->HandleAllocated() && IsWindowVisible(pin->Handle()));
}

// Runs without the pane fixture, so it sets and clears its own log capture and hooks. Each case
// makes the elevation prompt fail with one error code and expects its own log line, and neither
// case may beep.
TEST(ReviewPaneLaunch, ACancelledElevationPromptIsLoggedNotBeepedAt)
{
    TestSupport::LogCapture log;
    log.Start();
    int beeps = 0;
    Ui::SetErrorBeepHook([&] { ++beeps; });
    std::vector<std::wstring> verbs;
    struct
    {
        DWORD error;
        const wchar_t *logged;
    } cases[] = {{ERROR_CANCELLED, L"elevation prompt cancelled"},
                 {ERROR_FILE_NOT_FOUND, L"ShellExecuteEx runas fail"}};
    for (const auto &c : cases)
    {
        // Takes the place of the system's prompt: it notes the verb, sets the error and returns
        // FALSE as a failed launch would. It refers to the loop's case and to verbs, so it has to
        // be taken out before they go.
        PaneLaunchTesting::SetElevationPromptHook([&](SHELLEXECUTEINFOW &info) {
            verbs.push_back(info.lpVerb ? info.lpVerb : L"");
            SetLastError(c.error);
            return FALSE;
        });
        // Null drops any launcher set earlier, so the real launching code runs and reaches the
        // hook.
        SetPaneLauncher(nullptr);
        PaneLauncher().ShellExecutePlus(L"C:\\x\\tool.exe", false, L"", L"", L"runas", SW_SHOWNORMAL);
        EXPECT_TRUE(log.Contains(c.logged)) << c.error;
    }
    PaneLaunchTesting::SetElevationPromptHook(nullptr);
    Ui::SetErrorBeepHook(nullptr);
    EXPECT_EQ(verbs, (std::vector<std::wstring>{L"runas", L"runas"}));
    EXPECT_EQ(beeps, 0);
    log.Stop();
}

// The editor and the question run message loops of their own: the pane may load another folder
// before they return. The answer belongs to the folder the menu was opened in.
TEST_F(ReviewToolbar, EditAndUnpinAnsweredAfterAFolderChangeTouchOnlyTheirOwnFolder)
{
    Pin(Folder(), L"one.txt", L"One");
    Pin(Folder(), L"two.txt", L"Two");
    Pin(Folder(L"plain"), L"p.txt", L"P");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    // Reads the captions back from the stored settings of a folder, not from the pane's buttons,
    // so it tells what was saved even while the pane shows another folder.
    auto stored = [](const std::wstring &folder) {
        TIndividualSettings settings;
        GetIndividualSettings(folder, Shl::ShellItem(), settings);
        std::vector<std::wstring> captions;
        for (const TIndividualCommand &c : settings.Commands)
            captions.push_back(c.Caption);
        return captions;
    };

    // Plays the editor: while it is open the pane moves on to plain, and then the edit is accepted
    // with a new caption.
    CommandEditorTesting::SetHook([&](TEditedCommand &command, const std::wstring &) {
        EXPECT_TRUE(GoTo(pane, Folder(L"plain")));
        command.Caption = L"Renamed";
        return true;
    });
    pane->pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    pane->mitEditClick();
    CommandEditorTesting::SetHook(nullptr);
    // The pin One is gone from the pane by the time the editor returns, so the rename is dropped:
    // One keeps its caption, and P, now first in the pane's list, is not renamed in its stead.
    EXPECT_EQ(stored(Folder()), (std::vector<std::wstring>{L"One", L"Two"}));
    EXPECT_EQ(stored(Folder(L"plain")), std::vector<std::wstring>{L"P"});
    ASSERT_EQ(pane->IndividualCommands.size(), 1u);
    EXPECT_EQ(pane->IndividualCommands[0]->Caption(), L"P");

    ASSERT_TRUE(GoTo(pane, Folder()));
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    Ui::SetAskUserHook([&](const std::wstring &, UINT) {
        EXPECT_TRUE(GoTo(pane, Folder(L"plain")));
        return IDYES;
    });
    pane->pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    pane->mitRemoveClick();
    Ui::SetAskUserHook(nullptr);
    // Unlike the edit, the unpin still takes effect, but on the folder it was asked in: One leaves
    // the stored pins there, and P stays although it now holds the same index 0.
    EXPECT_EQ(stored(Folder()), std::vector<std::wstring>{L"Two"});
    EXPECT_EQ(stored(Folder(L"plain")), std::vector<std::wstring>{L"P"});
    ASSERT_EQ(pane->IndividualCommands.size(), 1u);
    EXPECT_EQ(pane->IndividualCommands[0]->Caption(), L"P");
    EXPECT_EQ(PinsOn(workspace->Tabs()), std::make_pair(1, 1));
    EXPECT_TRUE(errors.empty());
}
