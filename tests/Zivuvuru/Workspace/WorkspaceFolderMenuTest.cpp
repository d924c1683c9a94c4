/*
 * Checks the window messages through which a folder menu talks to a workspace, plus the click
 * handling and centre calculation behind them. The fixture builds a real workspace whose tabs hold
 * lightweight panes, and the tests send it messages as an outside process would. Requests carry a
 * guard value in wParam, with the button number in the low byte for button messages, and texts
 * travel in both directions as global atoms. A status request also fixes which tab set a later
 * button command will act on, so the order of the two matters. Button commands are posted, so
 * their effects show up only after messages have been pumped.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/BarePane.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// Bits above the low 32 of wParam; a 32-bit sender cannot set them (and a 32-bit build has none).
constexpr WPARAM HighBits = static_cast<WPARAM>(uint64_t{0x5500000000});
// In a 32-bit build the cast leaves HighBits at 0, so a "high bits" case is then the same value as
// the plain one. Expectations written as !WideWParam therefore flip to accepted there.
constexpr bool WideWParam = sizeof(WPARAM) > 4;
constexpr WPARAM First = WorkspaceGuardFirst;
constexpr WPARAM Ack = WorkspaceGuardAck;
// Inverts the guard bits and clears the low byte, so that a valid button number can still be added
// with OR and the guard is the sole reason for refusal.
constexpr WPARAM WrongGuard = ~WorkspaceGuardAck & 0xFFFFFF00;

// Bare panes that show the path they were given (no list view, no shell).
TZivuvuruInstance *MakePane(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool)
{
    return PaneTesting::MakeBarePane(caption.empty() ? L"<" + path + L">" : caption, path, brige);
}

// A test starts with the top left tab set present but no pane in it. Tests that need a pane call
// Cell first.
class FolderMenu : public testing::Test
{
  protected:
    void SetUp() override
    {
        sandbox.Enter();
        log.Start();
        // The pane factory is installed before the workspace is created, and is removed in
        // TearDown after the workspace is gone.
        PaneTesting::UseBareTabs(MakePane);
        PreloadPending = false;
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        tabs = workspace->Tabs();
        folder = dataDir.Path();
        // The tests build subfolders as folder + "\\name" and compare whole path strings, so a
        // trailing backslash would give doubled separators and mismatches.
        if (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
    }
    void TearDown() override
    {
        // Some tests point this global at the fixture's workspace, so it has to be cleared before
        // the object is freed or it would dangle into the next test.
        CurrentWorkspace = nullptr;
        Ui::FreeAndNil(workspace);
        WorkspaceListTesting::Reset();
        PaneTesting::ClearBareTabs();
        log.Stop();
        sandbox.Leave();
    }
    std::wstring Log()
    {
        return log.Text();
    }
    // SendMessageW returns once the handler has finished, with the handler's answer. Work the
    // handler posts for later is still in the queue at that point.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return SendMessageW(workspace->Handle(), message, wParam, lParam);
    }
    // A tab set in a cell, holding one selected tab on path.
    TfrmTabs *Cell(TGridPosition position, const std::wstring &path)
    {
        // The top left cell reuses the tab set the workspace already has. Other cells get a new
        // one, which must be put into the grid before it counts as part of the workspace.
        TfrmTabs *cell = position == gpLeftTop ? tabs : CreateTabsForm(position, workspace);
        if (position != gpLeftTop)
            workspace->AddToGrid(position, cell, 0, false);
        cell->AddZivuvuru(L"", path, true, false, 0, false);
        cell->SetActiveTab(0);
        return cell;
    }
    // A string atom holds at most 255 characters, so 300 leaves room for the terminator. If the
    // atom does not exist the length is 0 and the result is empty.
    static std::wstring AtomText(LRESULT atom)
    {
        wchar_t text[300] = {};
        UINT n = GlobalGetAtomNameW(static_cast<ATOM>(atom), text, 300);
        return std::wstring(text, n);
    }
    // The status text of the active tab set; the atom is taken off the table as the folder menu does.
    std::wstring Status()
    {
        // Besides fetching the text, this makes the workspace remember the active tab set as the
        // target for the next button command.
        LRESULT atom = Send(WM_WORKSPACE_GET_STATUS, First, 0);
        if (!atom)
            return L"<none>";
        std::wstring text = AtomText(atom);
        GlobalDeleteAtom(static_cast<ATOM>(atom));
        return text;
    }
    void Pump()
    {
        // The condition is never true, so the wait runs to its full limit and posted commands get
        // their chance to run, including ones that a test expects not to exist.
        TestSupport::WaitUntil([] { return false; }, 50);
    }

    TestSupport::PaneSandbox sandbox;
    TestSupport::LogCapture log;
    TestSupport::TempDir dataDir;
    std::wstring folder;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
};

// Sends right, swapped and slightly altered guards to three messages. The status and centre
// requests want the first guard, the popup notice wants the bare second one, and here bits above
// the low 32 lead to refusal.
TEST_F(FolderMenu, EachMessageActsOnlyOnItsOwnGuard)
{
    Cell(gpLeftTop, folder);
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->Handle(), nullptr);
    struct Case
    {
        const char *name;
        UINT message;
        WPARAM wParam;
        bool accepted;
    } cases[] = {
        {"status, first guard", WM_WORKSPACE_GET_STATUS, First, true},
        {"status, second guard", WM_WORKSPACE_GET_STATUS, Ack, false},
        {"status, high bits", WM_WORKSPACE_GET_STATUS, First | HighBits, !WideWParam},
        {"status, near miss", WM_WORKSPACE_GET_STATUS, First ^ 0x100, false},
        {"centre, first guard", WM_WORKSPACE_GET_CENTER, First, true},
        {"centre, second guard", WM_WORKSPACE_GET_CENTER, Ack | fbTab, false},
        {"centre, high bits", WM_WORKSPACE_GET_CENTER, First | HighBits, !WideWParam},
        {"popup, acknowledgement", WM_WORKSPACE_POPUP_STATE, Ack, true},
        {"popup, with a button", WM_WORKSPACE_POPUP_STATE, Ack | fbMain, false},
        {"popup, high bits", WM_WORKSPACE_POPUP_STATE, Ack | HighBits, !WideWParam},
        {"popup, first guard", WM_WORKSPACE_POPUP_STATE, First, false},
    };
    for (const Case &c : cases)
    {
        // Cleared for each case, because an accepted popup notice leaves it set and the next
        // refused one would then look accepted.
        WorkspaceTestAccess::IsPopupMenuShowed(workspace) = false;
        LRESULT result = Send(c.message, c.wParam, 1);
        // Acceptance of the popup notice is read from the flag it sets, since lParam 1 means
        // shown. The other two messages show it by a non-zero answer.
        bool accepted =
            c.message == WM_WORKSPACE_POPUP_STATE ? WorkspaceTestAccess::IsPopupMenuShowed(workspace) : result != 0;
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (c.message == WM_WORKSPACE_GET_STATUS && result)
            GlobalDeleteAtom(static_cast<ATOM>(result));
    }
}

// Runs one folder button message per row and checks three things: the answer, who is left holding
// the atom, and whether a tab was added. Unlike the status, centre and popup messages, this one
// accepts a wParam with high bits set.
TEST_F(FolderMenu, AFolderButtonNeedsItsGuardAButtonAnAtomAndAFolder)
{
    Cell(gpLeftTop, folder);
    const std::wstring missing = folder + L"\\missing";
    // Registers a workspace with ID 001, so that the same atom text can be valid for the workspace
    // button and invalid as a folder for the tab button.
    auto item = std::make_unique<TWorkspaceItem>();
    item->ID = L"001";
    item->Name = L"Projects";
    ASSERT_NE(GetWorkspaces(), nullptr);
    GetWorkspaces()->push_back(std::move(item));
    enum Lp
    {
        FolderAtom,
        MissingAtom,
        UnknownWorkspaceAtom,
        KnownWorkspaceAtom,
        BelowAtoms,
        AboveAtoms,
    };
    struct Case
    {
        const char *name;
        WPARAM wParam;
        Lp lParam;
        bool accepted;
    } cases[] = {
        {"tab", Ack | fbTab, FolderAtom, true},
        {"tab, high bits ignored", Ack | fbTab | HighBits, FolderAtom, true},
        {"main", Ack | fbMain, FolderAtom, true},
        {"button 0", Ack | 0, FolderAtom, false},
        {"button 6", Ack | 6, FolderAtom, false},
        {"first guard", First, FolderAtom, false},
        {"wrong guard", WrongGuard | fbTab, FolderAtom, false},
        {"a path that is no folder", Ack | fbTab, MissingAtom, false},
        {"an unknown workspace", Ack | fbWorkspace, UnknownWorkspaceAtom, false},
        {"a known workspace", Ack | fbWorkspace, KnownWorkspaceAtom, true},
        {"a known workspace's ID as a folder", Ack | fbTab, KnownWorkspaceAtom, false},
        {"below the atom range", Ack | fbTab, BelowAtoms, false},
        {"above the atom range", Ack | fbTab, AboveAtoms, false},
    };
    for (const Case &c : cases)
    {
        // Stays 0 for the two out-of-range rows, which have no real atom, and so skips the
        // ownership check below.
        ATOM atom = 0;
        LPARAM lParam = 0;
        switch (c.lParam)
        {
        case FolderAtom:
            lParam = atom = GlobalAddAtomW(folder.c_str());
            break;
        case MissingAtom:
            lParam = atom = GlobalAddAtomW(missing.c_str());
            break;
        case UnknownWorkspaceAtom:
            lParam = atom = GlobalAddAtomW(L"977");
            break;
        case KnownWorkspaceAtom:
            lParam = atom = GlobalAddAtomW(L"001");
            break;
        case BelowAtoms:
            // String atoms run from 0xC000 to 0xFFFF, so this is the last value below them.
            lParam = 0xBFFF;
            break;
        case AboveAtoms:
            // Cut to 16 bits this would be 0xC000, which is in range. It is refused only if the
            // full lParam is tested before it is narrowed to an ATOM.
            lParam = 0x1C000;
            break;
        }
        // Taken afresh for each case, as accepted tab rows keep adding tabs to the same set.
        const int before = tabs->GetCount();
        LRESULT result = Send(WM_WORKSPACE_FOLDER_BUTTON, c.wParam, lParam);
        // The answer to an accepted command is the bare second guard, without the button number
        // that was sent.
        EXPECT_EQ(result, c.accepted ? static_cast<LRESULT>(Ack) : 0) << c.name;
        Pump();
        if (atom)
        {
            // The receiver deletes an atom it took; a refused one stays with the sender.
            wchar_t text[300] = {};
            // Global atoms are reference counted, and each row adds one reference. The name is
            // gone only if the receiver dropped it, and a leftover reference would make later rows
            // with the same text fail.
            const bool left = GlobalGetAtomNameW(atom, text, 300) != 0;
            EXPECT_EQ(left, !c.accepted) << c.name;
            if (left)
                GlobalDeleteAtom(atom);
        }
        // Also covers the wrong-guard row, whose low byte is fbTab too and which must leave the
        // count unchanged.
        if ((c.wParam & 0xFF) == fbTab)
        {
            EXPECT_EQ(tabs->GetCount(), before + (c.accepted ? 1 : 0)) << c.name;
        }
    }
}

TEST_F(FolderMenu, TheCommandIsPostedAndRunsOnTheComputerAsAnEmptyPath)
{
    // The pane starts in a real subfolder so that the later change to an empty path is visible.
    CreateDirectoryW((folder + L"\\old").c_str(), nullptr);
    Cell(gpLeftTop, folder + L"\\old");
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    ATOM atom = GlobalAddAtomW(GetMyComputerName().c_str());
    ASSERT_NE(atom, 0);
    EXPECT_EQ(Send(WM_WORKSPACE_FOLDER_BUTTON, Ack | fbMain, atom), static_cast<LRESULT>(Ack));
    // The menu's send came back before the command ran.
    EXPECT_EQ(pane->Path(), folder + L"\\old");
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->Path().empty(); })) << pane->Path();
    EXPECT_EQ(tabs->CurrentZivuvuru(), pane);
    // The main button navigates the existing tab, so no second one may appear.
    EXPECT_EQ(tabs->GetCount(), 1);
}

// Asks for the status while the right set is active, then activates the left one. The command must
// still land on the right set and make it active again.
TEST_F(FolderMenu, TheCommandActsOnTheTabSetTheMenuAskedAbout)
{
    TfrmTabs *left = Cell(gpLeftTop, folder);
    TfrmTabs *right = Cell(gpRightTop, folder);
    right->SetActive();
    EXPECT_NE(Status(), L"<none>");
    left->SetActive();
    ASSERT_EQ(workspace->ActiveTabs(), left);

    auto command = [&] {
        ATOM atom = GlobalAddAtomW(folder.c_str());
        // This message runs the command before the send returns, so the counts can be checked
        // without pumping.
        return SendMessageW(workspace->Handle(), WM_WORKSPACE_EXECUTE_BUTTON, Ack | fbTab, atom);
    };
    EXPECT_EQ(command(), static_cast<LRESULT>(Ack));
    EXPECT_EQ(right->GetCount(), 2);
    EXPECT_EQ(left->GetCount(), 1);
    EXPECT_EQ(workspace->ActiveTabs(), right);

    // The tab set the menu asked about went away: the command goes to the active one.
    left->SetActive();
    // The grid slot is emptied by hand before the tab set is freed, so the workspace keeps no
    // pointer to a dead object there.
    WorkspaceTestAccess::Grid(workspace)[gpRightTop] = nullptr;
    Ui::FreeAndNil(right);
    // Freeing the tab set must also clear the remembered target, which is what lets the next
    // command fall back to the active set.
    EXPECT_EQ(workspace->LastStatusRequestedTabs(), nullptr);
    EXPECT_EQ(command(), static_cast<LRESULT>(Ack));
    EXPECT_EQ(left->GetCount(), 2);
}

// The status is a decimal flag number, a space and the path. With one cell in use the number is 6,
// and with all four filled it is 0. Being the current workspace adds 8, which gives 6 + 8 = 14 and
// 0 + 8 = 8.
TEST_F(FolderMenu, StatusFlagsFollowTheSplitsAndTheCurrentTemporaryWorkspace)
{
    Cell(gpLeftTop, folder);
    EXPECT_EQ(Status(), L"6 " + folder);
    CurrentWorkspace = workspace;
    EXPECT_EQ(Status(), L"14 " + folder);

    CurrentWorkspace = nullptr;
    for (TGridPosition position : {gpLeftBottom, gpRightTop, gpRightBottom})
        Cell(position, folder);
    // Brings the request back to the same tab set as in the first half, so that the added cells
    // are the difference being measured.
    tabs->SetActive();
    EXPECT_EQ(Status(), L"0 " + folder);
    CurrentWorkspace = workspace;
    EXPECT_EQ(Status(), L"8 " + folder);
}

TEST_F(FolderMenu, AStatusLongerThanAnAtomAnswersNothing)
{
    Cell(gpLeftTop, folder);
    // A long share path on the unavailable-path page.
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
    PaneTestAccess::SetViewMode(pane, emNonConnected);
    // The prefix has 9 characters, so the path is 9 + 250 = 259 long and exceeds the 255 an atom
    // can hold even before the flags are put in front.
    PaneTestAccess::PathCache(pane) = L"\\\\server\\" + std::wstring(250, L'x');
    ASSERT_EQ(pane->Path(), PaneTestAccess::PathCache(pane));
    EXPECT_EQ(Send(WM_WORKSPACE_GET_STATUS, First, 0), 0);
    EXPECT_NE(Log().find(L"TfrmWorkspace.WMGetSeparateButtonsStatus"), std::wstring::npos) << Log();
    // Without any tab set there is nothing to report either.
    WorkspaceTestAccess::Grid(workspace)[gpLeftTop] = nullptr;
    Ui::FreeAndNil(tabs);
    EXPECT_EQ(Send(WM_WORKSPACE_GET_STATUS, First, 0), 0);
    EXPECT_NE(Log().find(L"WMGetSeparateButtonsStatus MESS: Tab not found"), std::wstring::npos) << Log();
}

// The centre is origin plus half the size, rounded down: 100 + 801 / 2 = 500 and 50 + 400 / 2 =
// 250. It is packed as y * 65536 + x. A negative x must be masked to 16 bits, since adding -250
// directly would borrow from the high word and turn y = 100 into 99.
TEST(WorkspaceCenter, PacksYHighAndXLowIn32Bits)
{
    struct Case
    {
        POINT origin;
        int width, height;
        LRESULT expected;
    } cases[] = {
        {{100, 50}, 801, 400, 250 * 65536 + 500},
        {{0, 0}, 3, 3, 1 * 65536 + 1},
        // A monitor left of the primary one: x is negative and keeps only its 16 bits.
        {{-300, 50}, 100, 100, 100 * 65536 + (-250 & 0xFFFF)},
        // A monitor above it: the answer is negative, in 32 and in 64 bits alike.
        {{100, -200}, 100, 100, -150 * 65536 + 150},
    };
    for (const Case &c : cases)
    {
        const LRESULT answer = WorkspaceCenterAnswer(c.origin, c.width, c.height);
        EXPECT_EQ(answer, c.expected) << c.origin.x << "," << c.origin.y;
        const int x = c.origin.x + c.width / 2, y = c.origin.y + c.height / 2;
        // The receiver has to read both halves as signed: 0xFF06 becomes -250 again, where a plain
        // LOWORD would give 65286.
        EXPECT_EQ(static_cast<short>(LOWORD(answer)), x);
        EXPECT_EQ(static_cast<short>(HIWORD(answer)), y);
    }
}

TEST_F(FolderMenu, TheCentreIsThatOfTheActivePane)
{
    EXPECT_EQ(Send(WM_WORKSPACE_GET_CENTER, First, 0), 0); // no pane yet
    Cell(gpLeftTop, folder);
    workspace->SetBounds(40, 60, 700, 500);
    // The workspace is given bounds and shown so that the pane has a real screen rectangle, and
    // the width check below rules out a degenerate one.
    workspace->Show(-1);
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    RECT r{};
    GetWindowRect(pane->Handle(), &r);
    ASSERT_GT(r.right - r.left, 100);
    const LRESULT answer = Send(WM_WORKSPACE_GET_CENTER, First, 0);
    EXPECT_EQ(static_cast<short>(LOWORD(answer)), r.left + (r.right - r.left) / 2);
    EXPECT_EQ(static_cast<short>(HIWORD(answer)), r.top + (r.bottom - r.top) / 2);
}

TEST_F(FolderMenu, ButtonsWithoutACommandAndUnknownWorkspacesAreLogged)
{
    Cell(gpLeftTop, folder);
    workspace->FavoriteClick(nullptr, fbWorkspace, L"977", L"");
    // The pin button has number 6 and no command here, so the click ends in a log entry carrying
    // that number.
    workspace->FavoriteClick(nullptr, fbPin, folder, L"");
    EXPECT_NE(Log().find(L"TfrmWorkspace.FavoriteClick MESS: Workspace was not found PARAMS: 977"), std::wstring::npos)
        << Log();
    EXPECT_NE(Log().find(L"TfrmWorkspace.FavoriteClick MESS: FolderButton invalid PARAMS: 6"), std::wstring::npos)
        << Log();
}

// The sender decides how the main button behaves. A null sender stands for the folder menu and
// navigates the active pane, even though another cell already has the folder open. A non-null one
// stands for the left pane and selects the existing tab instead.
TEST_F(FolderMenu, TheMainButtonFromTheLeftPaneFindsATabInAnotherCell)
{
    const std::wstring a = folder + L"\\one", b = folder + L"\\two", c = folder + L"\\three";
    for (const std::wstring &path : {a, b, c})
        CreateDirectoryW(path.c_str(), nullptr);
    TfrmTabs *left = Cell(gpLeftTop, a);
    TfrmTabs *right = Cell(gpRightTop, b);
    // Added without being selected, so b stays current on the right and a later switch to c can be
    // told apart.
    right->AddZivuvuru(L"", c, false, false, 0, false);
    left->SetActive();

    // From the folder menu the active pane goes there.
    workspace->FavoriteClick(nullptr, fbMain, c, L"");
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return left->CurrentZivuvuru()->Path() == c; }));
    EXPECT_EQ(right->CurrentZivuvuru()->Path(), b);

    // From the left pane the tab of the other cell is selected there.
    workspace->FavoriteClick(nullptr, fbMain, a, L"");
    // Puts the left pane back on a. Otherwise it would still show c, and the next click could not
    // prove that it left this pane alone.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return left->CurrentZivuvuru()->Path() == a; }));
    workspace->FavoriteClick(&owner, fbMain, c, L"");
    EXPECT_EQ(left->CurrentZivuvuru()->Path(), a);
    ASSERT_NE(right->CurrentZivuvuru(), nullptr);
    EXPECT_EQ(right->CurrentZivuvuru()->Path(), c);
}

} // namespace
