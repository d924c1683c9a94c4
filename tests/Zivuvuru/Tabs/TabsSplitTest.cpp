/*
 * Drives splits and the opening of path lists on real workspace windows, then checks which grid
 * cell holds which tabs, which panes were made and where the window's edges end up. A test fills a
 * tab set, issues a command and reads the result back through the workspace's cells and the
 * fixture's path text, where "~" marks a tab without a pane. Filling selects the first tab and so
 * makes a pane itself, which is why tests that count panes clear the record in between. The tests
 * on opening paths work on folders created on disk and answer the confirmation question through a
 * hook.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Ui/Action.h"
#include "Zivuvuru/Settings/ViewCodes.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

using TabsWindowTesting::RectText;
using TabsWindowTesting::TabsWindow;
using TabsSplit = TabsWindow;

TEST_F(TabsSplit, TheOnlyTabIsCopiedIntoTheCellBelowAndTheOriginalStays)
{
    Fill(tabs, {L"C:\\A"});
    // Fill already made a pane for C:\A; without the clear the count below would be 2 instead of
    // the split's own 1.
    Made.clear();

    tabs->SplitCommand(false, nullptr);

    TfrmTabs *lower = workspace->TabsAt(gpLeftBottom);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->GridPosition, gpLeftBottom);
    EXPECT_EQ(Paths(tabs), L"C:\\A");
    EXPECT_EQ(Paths(lower), L"C:\\A");
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_TRUE(MadeWithComponents[0]);
    EXPECT_EQ(lower->ActiveTabIndex(), 0);
    EXPECT_EQ(lower->CurrentZivuvuru(), lower->Brige(0)->ZivuvuruInstance);
    // The link has to hold in both directions: the tab's bridge points at the pane and the pane
    // points back at the same bridge.
    EXPECT_EQ(lower->Brige(0)->ZivuvuruInstance->Bridge(), lower->Brige(0));
    EXPECT_EQ(workspace->ActiveTabs(), lower);
    EXPECT_EQ(workspace->PanelsCount(), 2);
    EXPECT_FALSE(workspace->IsSplitting());
    EXPECT_FALSE(workspace->IsUpdating());
}

TEST_F(TabsSplit, OfSeveralTabsTheSelectedOneMovesAndItsOldPaneIsLetGo)
{
    Fill(tabs, {L"C:\\A", L"C:\\B", L"C:\\C"});
    // Selecting B gives it a pane. A has had one since Fill, and C stays lazy, which is why it
    // still carries the "~" after the split.
    tabs->SetActiveTab(1);
    // Taken before the split, because afterwards the tab set's current pane is that of another
    // tab. The pointer is read again below to see that the pane is marked as being removed.
    TZivuvuruInstance *old = tabs->CurrentZivuvuru();
    ASSERT_NE(old, nullptr);

    tabs->SplitCommand(true, nullptr);

    TfrmTabs *right = workspace->TabsAt(gpRightTop);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(Paths(right), L"C:\\B");
    EXPECT_EQ(Paths(tabs), L"C:\\A,~C:\\C");
    EXPECT_EQ(tabs->ActiveTabIndex(), 0); // the left neighbour of the tab that went
    EXPECT_TRUE(PaneTestAccess::IsRemoving(old));
    EXPECT_NE(right->CurrentZivuvuru(), old);
    EXPECT_EQ(workspace->ActiveTabs(), right);
    EXPECT_EQ(tabs->ClosedList.size(), 1u); // a move is a close here
}

// The lower-right tab set splits to the left while the lower-left cell is taken and the upper-left
// free: the lower-left tab set moves up and the pane opens below it.
TEST_F(TabsSplit, AVerticalSplitIntoATakenCellMovesItsNeighbourUpFirst)
{
    TfrmTabs *lowerLeft = CreateTabsForm(gpLeftBottom, workspace);
    workspace->AddToGrid(gpLeftBottom, lowerLeft, 0, false);
    Fill(lowerLeft, {L"C:\\LB"});
    TfrmTabs *lowerRight = CreateTabsForm(gpRightBottom, workspace);
    workspace->AddToGrid(gpRightBottom, lowerRight, 0, false);
    Fill(lowerRight, {L"C:\\RB"});
    // The fixture's own tab set, never filled in this test, so its cell counts as free although a
    // tab set object sits in it.
    TfrmTabs *emptyUpperLeft = workspace->TabsAt(gpLeftTop);
    Ui::TPanel *upperPanel = WorkspaceTestAccess::pnlLeftTop(workspace),
               *lowerPanel = WorkspaceTestAccess::pnlLeftBottom(workspace);
    ASSERT_FALSE(workspace->HasTabs(gpLeftTop));

    lowerRight->VerticalSplit(nullptr, L"C:\\New");

    EXPECT_EQ(workspace->TabsAt(gpLeftTop), lowerLeft);
    EXPECT_EQ(lowerLeft->GridPosition, gpLeftTop);
    // The two tab sets trade cells: the empty one is reused for the new pane, and no further tab
    // set is made for it.
    EXPECT_EQ(workspace->TabsAt(gpLeftBottom), emptyUpperLeft);
    EXPECT_EQ(emptyUpperLeft->GridPosition, gpLeftBottom);
    EXPECT_EQ(Paths(emptyUpperLeft), L"C:\\New");
    EXPECT_EQ(Paths(lowerRight), L"C:\\RB");
    // The panels went with their tab sets.
    EXPECT_EQ(WorkspaceTestAccess::pnlLeftTop(workspace), lowerPanel);
    EXPECT_EQ(WorkspaceTestAccess::pnlLeftBottom(workspace), upperPanel);
    EXPECT_EQ(workspace->PanelsCount(), 3);
    EXPECT_FALSE(Logged(L"Visible"));
}

TEST_F(TabsSplit, TheWindowGrowsForASplitOnlyWithDynamicResize)
{
    struct Case
    {
        bool Vertical;
        DWORD Major;
        bool Allow;
        // Worked through for the width: 500 doubled is 1000, which is also the work area's limit,
        // so the window runs from 10 to 1010. The limit applies to the length, not to the right
        // edge. With version 10 the frame adds 7 on each side, giving 3 to 1017; for the height it
        // adds 7 at the bottom only, 610 becoming 617.
        RECT Expected;
    };
    // 500x300 at 10,10 on a 1000x700 work area; the grid starts at the client's top and left.
    const Case cases[] = {
        {false, 6, true, {10, 10, 510, 610}},  // twice the height
        {false, 10, true, {10, 10, 510, 617}}, // and the bottom frame
        {true, 6, true, {10, 10, 1010, 310}},  // twice the width, capped by the work area
        {true, 10, true, {3, 10, 1017, 310}},  // and the frame on both sides
        {false, 10, false, {10, 10, 510, 310}}, {true, 6, false, {10, 10, 510, 310}},
    };
    for (const Case &c : cases)
    {
        ZivuvuruCommonTesting::SetWindowsVersion(c.Major, 0);
        AllowDynamicResize = c.Allow;
        // A new window for each case, since a split changes both the rectangle and the remembered
        // size that the next case would start from.
        TfrmWorkspace *w = NewWorkspace();
        Fill(w->Tabs(), {L"C:\\A"});
        // The expected rectangles count on a grid without an offset: a bar above or beside it
        // would add its own size to the grown window.
        const int top = WorkspaceTestAccess::pnlMain(w)->Top(), left = WorkspaceTestAccess::pnlMain(w)->Left();
        ASSERT_EQ(top, 0);
        ASSERT_EQ(left, 0);

        c.Vertical ? w->Tabs()->VerticalSplit(nullptr, L"C:\\B") : w->Tabs()->HorisontalSplit(nullptr, L"C:\\B");

        EXPECT_EQ(RectText(Normal(w)), RectText(c.Expected)) << c.Vertical << " " << c.Major << " " << c.Allow;
        if (c.Allow)
        {
            // The split remembers the size and edge from before it grew the window, only along the
            // axis that grew: a vertical split keeps width 500 and left 10, a horizontal one
            // height 300 and top 10. The other axis still reads -666, as both do when nothing
            // grew.
            EXPECT_EQ(c.Vertical ? WorkspaceTestAccess::SplitMemory(w).Width
                                 : WorkspaceTestAccess::SplitMemory(w).Height,
                      c.Vertical ? 500 : 300);
            EXPECT_EQ(c.Vertical ? WorkspaceTestAccess::SplitMemory(w).Left : WorkspaceTestAccess::SplitMemory(w).Top,
                      10);
            EXPECT_EQ(c.Vertical ? WorkspaceTestAccess::SplitMemory(w).Height
                                 : WorkspaceTestAccess::SplitMemory(w).Width,
                      -666);
        }
        else
            EXPECT_EQ(WorkspaceTestAccess::SplitMemory(w).Height, -666);
    }
}

TEST_F(TabsSplit, ASplitButtonTheWorkspaceRefusesCollapsesAndItsActionFollows)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    tabs->SplitCommand(false, nullptr);
    workspace->SetBounds(10, 10, 900, 600);
    // The buttons are laid out first and the actions updated after them, as the actions are
    // expected to follow the buttons. A height of 5 pixels or less counts as collapsed here.
    tabs->UpdateSeparateButtons();
    tabs->actHorSplit->Update();
    tabs->actVertSplit->Update();

    // Both cells of its column are taken: no horizontal split, a vertical one still.
    EXPECT_LE(tabs->btnHorisontal->Height(), 5);
    EXPECT_FALSE(tabs->actHorSplit->Enabled());
    EXPECT_GT(tabs->btnVertical->Height(), 5);
    EXPECT_TRUE(tabs->actVertSplit->Enabled());
    // The split buttons keep their places at the right end of the strip.
    EXPECT_GT(tabs->btnHorisontal->Left(), tabs->btnVertical->Left());
}

class TabsOpenPathes : public TabsWindow
{
  protected:
    std::wstring Folder(const std::wstring &name)
    {
        // The result of the creation is not looked at, so a folder that already exists yields its
        // path as well.
        const std::wstring path = dir.Path() + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    TestSupport::TempDir dir;
};

TEST_F(TabsOpenPathes, AFolderSpelledTwiceAndAFileInItOpenOneTabWithItsPane)
{
    Fill(tabs, {L"C:\\Shown"});
    const std::wstring a = Folder(L"a");
    const std::wstring file = a + L"\\f.txt";
    TestSupport::WriteBytes(file, "x");
    std::wstring upper = a;
    for (wchar_t &ch : upper)
        ch = towupper(ch);
    Made.clear();

    // OpenPathes empties the caller's list, so it needs a named vector, and a second call needs
    // the list filled again.
    std::vector<std::wstring> list{a, upper, file};
    tabs->OpenPathes(list, nullptr, true);

    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Paths(tabs), L"C:\\Shown," + a);
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
    // The file's folder got its pane to select the file in.
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(Made[0], a);
}

TEST_F(TabsOpenPathes, AReplacedTabTakesTheFirstFolderAndAShownFolderGetsNoNewTab)
{
    Fill(tabs, {L"C:\\Old"});
    const std::wstring a = Folder(L"a"), b = Folder(L"b");
    // b is already shown as a lazy tab at index 1. Only a needs a place and takes over tab 0 from
    // C:\Old, while b keeps its tab and stays lazy.
    Lazy(tabs, b);

    std::vector<std::wstring> list{a, b};
    tabs->OpenPathes(list, tabs->tbrTabs->Tabs(0), true);

    EXPECT_EQ(Paths(tabs), a + L",~" + b);
    EXPECT_EQ(tabs->ActiveTabIndex(), 0);
}

TEST_F(TabsOpenPathes, TenFoldersAreOpenedOnlyWhenTheUserSaysYes)
{
    Fill(tabs, {L"C:\\Shown"});
    std::vector<std::wstring> folders;
    for (int i = 0; i < 10; ++i)
        folders.push_back(Folder(L"f" + std::to_wstring(i)));
    std::vector<std::wstring> asked;
    int answer = IDNO;
    // The hook captures the answer by reference, so changing the variable later turns No into Yes
    // without setting a new hook.
    Ui::SetAskUserHook([&](const std::wstring &text, UINT flags) {
        asked.push_back(text);
        EXPECT_EQ(flags & MB_YESNO, static_cast<UINT>(MB_YESNO));
        return answer;
    });

    std::vector<std::wstring> list = folders;
    tabs->OpenPathes(list, nullptr, true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"Are you sure you want to proceed with 10 items?");
    EXPECT_EQ(tabs->GetCount(), 1);
    // A refusal empties the list too, just as a completed opening does.
    EXPECT_TRUE(list.empty());

    answer = IDYES;
    list = folders;
    tabs->OpenPathes(list, nullptr, true);
    // The tab shown at the start plus the ten folders.
    EXPECT_EQ(tabs->GetCount(), 11);

    // Nine ask nothing.
    asked.clear();
    list.assign(folders.begin(), folders.begin() + 9);
    tabs->OpenPathes(list, nullptr, true);
    EXPECT_TRUE(asked.empty());
}

} // namespace

namespace
{

// The clipboard of the test prefix holding text, owned by a window of the test while it is put.
void PutClipboardText(const std::wstring &text)
{
    // EmptyClipboard hands ownership to the window that opened the clipboard, and SetClipboardData
    // fails when that window is null. A message-only window is enough and never appears on screen.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    bool open = false;
    // Another process may hold the clipboard for a moment, so opening is tried up to 50 times, 10
    // ms apart, about half a second in all.
    for (int i = 0; i < 50 && !(open = OpenClipboard(owner)); ++i)
        Sleep(10);
    ASSERT_TRUE(open);
    EmptyClipboard();
    if (!text.empty())
    {
        // CF_UNICODETEXT must end in a null character, hence the extra one: four characters take
        // (4 + 1) * 2 = 10 bytes.
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        // After a successful call the system owns the memory, so it must not be freed here.
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
    DestroyWindow(owner);
}

// Ten folders opened through a split ask once for all of them, before the split.
TEST_F(TabsOpenPathes, TenFoldersOpenedThroughASplitAreAskedForOnce)
{
    Fill(tabs, {L"C:\\Shown"});
    std::wstring text;
    for (int i = 0; i < 10; ++i)
        text += Folder(L"s" + std::to_wstring(i)) + L"\r\n";
    PutClipboardText(text);
    std::vector<std::wstring> asked;
    int answer = IDNO;
    Ui::SetAskUserHook([&](const std::wstring &question, UINT) {
        asked.push_back(question);
        return answer;
    });

    tabs->OpenClipboardInSplit(true);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Are you sure you want to proceed with 10 items?"});
    // Still one panel after No: the question comes before the split, so a refusal leaves no empty
    // tab set behind.
    EXPECT_EQ(workspace->PanelsCount(), 1);

    answer = IDYES;
    asked.clear();
    tabs->OpenClipboardInSplit(true);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(workspace->PanelsCount(), 2);
    ASSERT_NE(workspace->TabsAt(gpRightTop), nullptr);
    // All ten folders land in the new tab set, and the single question covered both the split and
    // the opening.
    EXPECT_EQ(workspace->TabsAt(gpRightTop)->GetCount(), 10);
    PutClipboardText(L"");
}

} // namespace
