// Sorting by a column, the folder's view style and the list-view menu of a real pane in a shown
// workspace. Each test keeps its settings files in a folder of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <shobjidl.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/View/ViewStateText.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

// Opens a real tab on a temporary folder of three files for each test. Tests drive the pane
// through its actions or menu items, then compare three places: the pane's own settings, the
// stored entry and the global ListView set, which holds the styles that the list-view button steps
// through.
class ViewCommands : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        // ListView is global and the tests assign to it. It is copied before the first assertion
        // because TearDown runs even when SetUp fails, and would otherwise write back an unset
        // copy.
        savedCycle = ListView;
        for (const wchar_t *name : {L"b.txt", L"a.txt", L"c.log"})
            TestSupport::WriteBytes(folder.File(name), "x");
        // The files exist before the tab opens, so the first listing already holds them.
        ShowWorkspace();
        pane = AddTab(Path());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(WaitPopulated());
    }
    void TearDown() override
    {
        EndPaneTest();
        ListView = savedCycle;
    }

    // Drops the last character without looking at it, so it relies on folder.Path() ending in a
    // backslash.
    std::wstring Path() const
    {
        std::wstring path = folder.Path();
        path.pop_back();
        return path;
    }
    bool WaitPopulated()
    {
        return TestSupport::WaitUntil([this] { return PaneTestAccess::IsPopulated(pane); }, 10000);
    }
    // Executes the action found by name and waits for the listing, since an action may make the
    // pane list again. The assertions return from this helper only: a missing action marks the
    // test failed, but its next line still runs.
    void Run(const wchar_t *action)
    {
        Ui::TAction *a = pane->aclActions->FindAction(action);
        ASSERT_NE(a, nullptr) << Rtl::ToUtf8(action);
        a->Execute();
        ASSERT_TRUE(WaitPopulated());
    }
    // The folder's settings as the store keeps them, not the pane's copy.
    TIndividualSettings Stored()
    {
        TIndividualSettings settings;
        // Looks up the entry under the key the pane itself uses, so a change that reached only the
        // pane's copy does not show here.
        GetIndividualSettings(PaneTestAccess::IndividualSettingsPath(pane), Shl::ShellItem::Parse(Path()), settings);
        return settings;
    }
    // Gives null both for an unknown name and for a component that is not a menu item, so callers
    // check the result before using it.
    Ui::TMenuItem *Item(const wchar_t *name)
    {
        return dynamic_cast<Ui::TMenuItem *>(pane->FindComponent(name));
    }
    // Does what opening the menu does to its items, the popup handler first and then their
    // actions, without showing it. A shown popup would hold the test until it closed.
    void OpenMenuForLook()
    {
        PaneTestAccess::Controls(pane).pmnListView->OnPopup(PaneTestAccess::Controls(pane).pmnListView);
        PaneTestAccess::Controls(pane).pmnListView->Items()->InitiateActions();
    }

    TestSupport::TempDir folder;
    TZivuvuruViewStyles savedCycle;
    TZivuvuruInstance *pane = nullptr;
};

// One row of a built menu as plain data, which stays usable after the menu handle is destroyed.
// Sub is empty for a row without a submenu.
struct MenuLine
{
    std::wstring Text;
    bool Checked = false;
    std::vector<MenuLine> Sub;
};

// Walks the menu by position and recurses into submenus. The handle stays the caller's to destroy.
std::vector<MenuLine> ReadMenu(HMENU menu)
{
    std::vector<MenuLine> lines;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        wchar_t text[128] = {};
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        mi.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU;
        mi.dwTypeData = text;
        // The call overwrites cch with the length of the text, so the structure and buffer are set
        // up afresh for each item.
        mi.cch = ARRAYSIZE(text);
        // TRUE selects by position, which also reaches separators and submenu rows.
        GetMenuItemInfoW(menu, i, TRUE, &mi);
        MenuLine line;
        // A separator becomes a hyphen so that it can be compared like a text. In the cut below,
        // find yields npos when there is no tab, and the whole text is kept.
        line.Text = (mi.fType & MFT_SEPARATOR) ? L"-" : std::wstring(text);
        // The shortcut text, when any, follows a tab.
        line.Text = line.Text.substr(0, line.Text.find(L'\t'));
        line.Checked = (mi.fState & MFS_CHECKED) != 0;
        if (mi.hSubMenu)
            line.Sub = ReadMenu(mi.hSubMenu);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::wstring> Texts(const std::vector<MenuLine> &lines)
{
    std::vector<std::wstring> texts;
    for (const MenuLine &l : lines)
        texts.push_back(l.Text);
    return texts;
}

std::vector<std::wstring> Checked(const std::vector<MenuLine> &lines)
{
    std::vector<std::wstring> texts;
    for (const MenuLine &l : lines)
        if (l.Checked)
            texts.push_back(l.Text);
    return texts;
}

} // namespace

// The first click on a column stores 1, and each further click on the same column flips the sign,
// giving 1, -1, 1.
TEST_F(ViewCommands, SortByNameTogglesTheStoredDirection)
{
    // The view cannot report its order here, so each click compares with the stored text.
    const std::wstring name = SortColumnToString(0, false);
    for (const wchar_t *direction : {L"DRCTN=1", L"DRCTN=-1", L"DRCTN=1"})
    {
        SCOPED_TRACE(Rtl::ToUtf8(direction));
        Run(L"actSortByName");
        EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).SortColumn, name + direction);
        EXPECT_EQ(Stored().SortColumn, name + direction);
    }
    // Another column starts ascending.
    Run(L"actSortBySize");
    // The loop leaves the name column at 1, so a toggle that ignored the change of column would
    // store -1 here.
    EXPECT_EQ(Stored().SortColumn, SortColumnToString(3, false) + L"DRCTN=1");
}

TEST(ViewCommandsSortText, StoredDirectionsReachTheShellAsAscendingOrDescending)
{
    struct Case
    {
        const wchar_t *direction;
        int expected;
    };
    // Only 1 gives ascending; 0 comes out as descending, like -1.
    const Case cases[] = {{L"1", SORT_ASCENDING}, {L"-1", SORT_DESCENDING}, {L"0", SORT_DESCENDING}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.direction));
        SORTCOLUMN column{};
        std::wstring error;
        ASSERT_TRUE(ParseSortColumnText(SortColumnToString(0, false) + L"DRCTN=" + c.direction, column, error))
            << Rtl::ToUtf8(error);
        EXPECT_EQ(column.direction, c.expected);
    }
}

TEST_F(ViewCommands, ChangeListViewStepsToTheNextStyleOfTheCycle)
{
    // Details is the last member in the cycle, so the first step wraps round to large icons and
    // the second goes on to the list.
    ListView = TZivuvuruViewStyles{esLargeIcons, esList, esDetails};
    Run(L"actDetails");
    EXPECT_EQ(Stored().ViewStyle, ConvertFromViewStyle(esDetails));
    Run(L"actListView");
    EXPECT_EQ(Stored().ViewStyle, ConvertFromViewStyle(esLargeIcons));
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).ViewStyle, ConvertFromViewStyle(esLargeIcons));
    // The view may be unable to tell its style, in which case only the stored values are compared.
    if (std::optional<int> shown = pane->View()->CurrentViewStyle())
    {
        EXPECT_EQ(ConvertToViewStyle(*shown), esLargeIcons) << *shown;
    }
    Run(L"actListView");
    EXPECT_EQ(Stored().ViewStyle, ConvertFromViewStyle(esList));
    EXPECT_EQ(beeps, 0);
}

TEST_F(ViewCommands, ACycleWithoutAUsableStyleBeepsAndChangesNothing)
{
    Run(L"actDetails");
    TZivuvuruViewStyles beyondAuto;
    // These ordinals are cast into the set without being named, giving a set that is not empty yet
    // offers nothing to switch to.
    for (int ordinal = 11; ordinal <= 15; ++ordinal)
        beyondAuto.Include(static_cast<TZivuvuruViewStyle>(ordinal));
    struct Case
    {
        const char *what;
        TZivuvuruViewStyles cycle;
    };
    const Case cases[] = {{"members 11 to 15 only", beyondAuto}, {"empty", TZivuvuruViewStyles{}}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ListView = c.cycle;
        beeps = 0;
        EXPECT_FALSE(PaneTestAccess::TryToSwitchToNextViewStyle(pane, esDetails));
        PaneTestAccess::Controls(pane).actListView->Execute();
        // The direct call and the action beep once each.
        EXPECT_EQ(beeps, 2);
        EXPECT_EQ(Stored().ViewStyle, ConvertFromViewStyle(esDetails));
    }
}

TEST_F(ViewCommands, ConfigureKeepsTheLastStyleOfTheCycle)
{
    ListView = TZivuvuruViewStyles{esDetails};
    OpenMenuForLook();
    Ui::TMenuItem *details = Item(L"mitDetails1");
    Ui::TMenuItem *list = Item(L"mitList1");
    ASSERT_NE(details, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(details->Checked());
    EXPECT_FALSE(list->Checked());

    // Details is the only member, so unticking it is refused: one beep, the tick stays, and no
    // settings file is written.
    details->Click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(details->Checked());
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esDetails}));
    EXPECT_FALSE(TestSupport::FileExists(configDir.File(L"settings.ini")));

    // Adding one saves the set; then the other may go.
    list->Click();
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esList, esDetails}));
    EXPECT_TRUE(TestSupport::FileExists(configDir.File(L"settings.ini")));
    details->Click();
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esList}));
    // Still the one beep from the refused click; the two accepted changes add none.
    EXPECT_EQ(beeps, 1);

    // The sender is the popup rather than one of its items. The handler then logs its name with
    // "Unknown" and leaves the set as it was.
    PaneTestAccess::mitLargeicons1Click(pane, PaneTestAccess::Controls(pane).pmnListView);
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esList}));
    EXPECT_TRUE(logCapture.Contains(L"TZivuvuruInstance.mitLargeicons1Click")) << Rtl::ToUtf8(logCapture.Text());
    EXPECT_TRUE(logCapture.Contains(L"Unknown"));
}

TEST_F(ViewCommands, TheMenuShowsTheStylesOfThisSystemAndChecksTheCurrentOne)
{
    ListView = TZivuvuruViewStyles{esList, esDetails};
    Run(L"actDetails");
    OpenMenuForLook();
    // BuildMenu hands over a handle that the test destroys, once ReadMenu has copied the rows.
    HMENU built = PaneTestAccess::Controls(pane).pmnListView->BuildMenu();
    const std::vector<MenuLine> lines = ReadMenu(built);
    DestroyMenu(built);

    std::vector<std::wstring> styles;
    // Major versions above 5 start with Windows Vista; older systems have another list of styles.
    if (WindowsMajorVersion() > 5)
        styles = {L"Large icons", L"Medium icons", L"Small icons", L"Tiles", L"List", L"Details", L"Content"};
    else
        styles = {L"Thumbnails", L"Tiles", L"Icons", L"List", L"Details"};
    std::vector<std::wstring> expected = styles;
    expected.push_back(L"-");
    expected.push_back(L"Configure");
    EXPECT_EQ(Texts(lines), expected);
    EXPECT_EQ(Checked(lines), std::vector<std::wstring>{L"Details"});
    // Stops the test before back() is called on a list that might be empty.
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(Texts(lines.back().Sub), styles);
    // The tick means two things: in the main menu it marks the style in use, under Configure each
    // member of the cycle.
    EXPECT_EQ(Checked(lines.back().Sub), (std::vector<std::wstring>{L"List", L"Details"}));
}

namespace
{
// Kept outside the test because a timer callback has no parameter through which to pass a result.
bool menuShot = false;
void CALLBACK ShootMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until killed, so it is stopped before the slow work of taking the picture.
    KillTimer(nullptr, id);
    if (HWND popup = FindWindowW(L"#32768", nullptr))
        menuShot = TestSupport::SaveScreenshot(popup, L"ViewCommands_ListViewMenu");
    // Ends the menu even when no popup window was found, since Popup would otherwise not return.
    EndMenu();
}
} // namespace

TEST_F(ViewCommands, ListViewMenuScreenshot)
{
    Run(L"actDetails");
    RECT r{};
    r = PaneTestAccess::ScreenRect(PaneTestAccess::Controls(pane).btnListView);
    menuShot = false;
    // Set before Popup, which returns only when the menu closes. The menu's own message loop
    // delivers the timer 300 ms later.
    UINT_PTR timer = SetTimer(nullptr, 0, 300, ShootMenu);
    ASSERT_NE(timer, 0u);
    PaneTestAccess::Controls(pane).pmnListView->Popup(r.left, r.bottom);
    // Covers a menu that closed before the timer fired; otherwise the callback has already killed
    // it.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(menuShot);
}
