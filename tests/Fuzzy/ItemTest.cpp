/*
 * Checks the palette's rows in three layers: the plain rule functions, the row controls on a form,
 * and the pixels the rows draw. The rule tests need no window and run through tables of cases. The
 * control tests share a fixture that redirects the configuration folder, resets the catalogue and
 * counts beeps, while its fake host answers for shortcuts and pane mode. They set a row's HotPart
 * by hand and then click it, and compare the result with the catalogue, the host's records or an
 * execution counter. The picture tests read resources from the built program one folder above the
 * test's own.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/XString.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/ItemRules.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Wic.h"
#include "Platform/Ui/Panel.h"
#include "tests/Fuzzy/FakePaletteHost.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using namespace FuzzyRow;

namespace
{

TEST(FuzzyRowRules, NumberPrefixStopsAfterTenRows)
{
    // Ten rows share ten digits, so the tenth takes 0. Both 0 and 11 lie outside the numbered
    // range and give an empty prefix.
    struct Case
    {
        int IndexReverse;
        const wchar_t *Prefix;
    } cases[] = {{1, L"1: "}, {9, L"9: "}, {10, L"0: "}, {11, L""}, {0, L""}};
    for (const Case &c : cases)
        EXPECT_EQ(FuzzyRowPrefix(c.IndexReverse), c.Prefix) << c.IndexReverse;
}

// The matched letters of the search "cp" on the row "1: Item: Copy", with the grey extent.
TEST(FuzzyRowRules, SearchHighlightsTheLettersOfTheCaption)
{
    TFuzzyItem item;
    item.Section = L"Item";
    item.Caption = L"Copy";
    std::wstring mask;
    int score = 0;
    // The mask is made for the text without a number: in "item: copy" the c is at 6 and the p at
    // 8. Behind "1: " they move by three to 9 and 11, and since the grey extent is 9 long the
    // first match sits exactly at its end.
    ASSERT_TRUE(FuzzyMatch(L"item: copy", L"cp", mask, score));

    const TFuzzyRowText row = FuzzyRowText(item, 1, mask, true);
    ASSERT_EQ(row.Text, L"1: Item: Copy");
    std::wstring matched;
    for (size_t i = 0; i < row.Text.size(); ++i)
        if (FuzzyRowCharMatched(row, i, true))
        {
            matched += row.Text[i];
            EXPECT_GE(i, row.GreyLength) << "a matched letter in the grey part";
        }
    EXPECT_EQ(matched, L"Cp");
    EXPECT_EQ(row.GreyLength, std::wstring(L"1: Item: ").size());

    // Beyond the tenth row there is no number to shift the mask by.
    const TFuzzyRowText unnumbered = FuzzyRowText(item, 11, mask, true);
    EXPECT_EQ(unnumbered.Text, L"Item: Copy");
    EXPECT_TRUE(FuzzyRowCharMatched(unnumbered, 6, true));
    EXPECT_TRUE(FuzzyRowCharMatched(unnumbered, 8, true));

    // Without a search box the row shows no section and highlights nothing.
    const TFuzzyRowText plain = FuzzyRowText(item, 2, mask, false);
    EXPECT_EQ(plain.Text, L"2: Copy");
    // Only the number "2: " is grey here, because the section that would lengthen the grey extent
    // is left out.
    EXPECT_EQ(plain.GreyLength, 3u);
    for (size_t i = 0; i < plain.Text.size(); ++i)
        EXPECT_FALSE(FuzzyRowCharMatched(plain, i, false)) << i;
}

// A row 300 x 22 with a shortcut text 40 wide: the main part ends at 277, the pin square is
// 278..300, the shortcut part starts at 227.
TEST(FuzzyRowRules, HitTestFindsThePartUnderThePoint)
{
    // A part already answers one pixel before its rectangle begins: 226 is the shortcut although
    // that starts at 227, and 277 is the pin although that starts at 278. Without a pin the
    // shortcut part moves right by 23 pixels, so its first hit goes from 226 to 249. Where a part
    // is not allowed, its place counts as main.
    struct Case
    {
        bool AllowPin, AllowEdit;
        int X;
        TFolderButton Part;
    } cases[] = {
        {true, true, 10, fbMain},    {true, true, 225, fbMain},    {true, true, 226, fbHotkey},
        {true, true, 276, fbHotkey}, {true, true, 277, fbPin},     {true, true, 299, fbPin},
        {true, false, 250, fbMain},  {true, false, 277, fbPin},    {false, true, 249, fbHotkey},
        {false, true, 248, fbMain},  {false, true, 299, fbHotkey}, {false, false, 299, fbMain},
    };
    for (const Case &c : cases)
    {
        TFuzzyRowParts parts = FuzzyRowParts({0, 0, 300, 22}, c.AllowPin, c.AllowEdit, 40);
        EXPECT_EQ(FuzzyHotPartAt(parts, c.AllowPin, c.AllowEdit, {c.X, 11}), c.Part)
            << "pin " << c.AllowPin << " edit " << c.AllowEdit << " x " << c.X;
    }
    TFuzzyRowParts parts = FuzzyRowParts({0, 0, 300, 22}, true, true, 40);
    EXPECT_EQ(parts.Main.right, 277);
    EXPECT_EQ(parts.Pin.left, 278);
    EXPECT_EQ(parts.Pin.right, 300);
    EXPECT_EQ(parts.Hotkey.left, 227);
    // The bottom edge is exclusive, so y 22 is outside a row 22 high. The x of 280 would be on the
    // pin, but a point outside falls back to main.
    EXPECT_EQ(FuzzyHotPartAt(parts, true, true, {280, 22}), fbMain) << "below the row";
}

TEST(FuzzyRowRules, StateRefreshWaitsHalfASecondAtTheSameWidth)
{
    const uint64_t base = 0x100000000ull; // beyond 32 bits: a 32-bit compare would see 0
    EXPECT_FALSE(FuzzyStateRefreshDue(base + 499, base, 300, 300));
    EXPECT_TRUE(FuzzyStateRefreshDue(base + 500, base, 300, 300));
    // One millisecond is enough once the width has changed, here from 300 to 301.
    EXPECT_TRUE(FuzzyStateRefreshDue(base + 1, base, 301, 300));
}

// Whether a row can run, and whether the action itself was asked.
TEST(FuzzyRowRules, EnabledStateFollowsThePaneMode)
{
    // Asked records whether the rule had to consult the action. Where the mode decides alone, the
    // action must not be asked: refresh on the unavailable page is enabled although its action
    // would answer no. In the cases where it is asked, Enabled equals ActionAvailable.
    struct Case
    {
        TPalettePaneMode Mode;
        TFuzzyItemType Type;
        const wchar_t *Name;
        bool AllowBasic;
        bool ActionAvailable;
        bool Enabled;
        bool Asked;
    } cases[] = {
        // The unavailable page: only refresh and up among item, folder and filter commands.
        {TPalettePaneMode::NonConnected, ftFolder, L"actRefresh", true, false, true, false},
        {TPalettePaneMode::NonConnected, ftFolder, L"actUp", false, false, true, false},
        {TPalettePaneMode::NonConnected, ftItem, L"actCopy", true, true, false, false},
        {TPalettePaneMode::NonConnected, ftFilters, L"actFilter", true, true, false, false},
        {TPalettePaneMode::NonConnected, ftView, L"actViewDetails", true, true, true, true},
        {TPalettePaneMode::NonConnected, ftTabs, L"actCloseTab", true, false, false, true},
        // The preview: the five file commands follow their actions, the rest is off.
        {TPalettePaneMode::Preview, ftItem, L"actCopy", true, true, true, true},
        {TPalettePaneMode::Preview, ftItem, L"actCut", true, false, false, true},
        {TPalettePaneMode::Preview, ftItem, L"actDelete", true, true, true, true},
        {TPalettePaneMode::Preview, ftItem, L"actDeletePerm", true, true, true, true},
        {TPalettePaneMode::Preview, ftItem, L"actFilePreview", true, true, true, true},
        {TPalettePaneMode::Preview, ftItem, L"actCopy", false, true, false, false},
        {TPalettePaneMode::Preview, ftItem, L"actRename", true, true, false, false},
        {TPalettePaneMode::Preview, ftFolder, L"actPaste", true, true, false, false},
        {TPalettePaneMode::Preview, ftWorkspaces, L"actNewWorkspace", true, true, true, true},
        // The list: basic commands off while basic actions are not allowed.
        {TPalettePaneMode::List, ftItem, L"actPaste", false, true, false, false},
        {TPalettePaneMode::List, ftItem, L"actSelectAll", false, true, false, false},
        {TPalettePaneMode::List, ftFolder, L"actUp", false, true, false, false},
        {TPalettePaneMode::List, ftItem, L"actPaste", true, true, true, true},
        {TPalettePaneMode::List, ftItem, L"actRename", false, true, true, true},
        {TPalettePaneMode::List, ftItem, L"actRename", true, false, false, true},
    };
    for (const Case &c : cases)
    {
        bool asked = false;
        // The last argument is a callback and not a plain value, which is what lets the test see
        // whether the availability was looked up at all.
        bool enabled = FuzzyRowEnabled(c.Mode, c.Type, c.Name, c.AllowBasic, [&] {
            asked = true;
            return c.ActionAvailable;
        });
        EXPECT_EQ(enabled, c.Enabled) << int(c.Mode) << " " << int(c.Type) << " " << c.Name << " " << c.AllowBasic;
        EXPECT_EQ(asked, c.Asked) << int(c.Mode) << " " << int(c.Type) << " " << c.Name << " " << c.AllowBasic;
    }
}

// Rows on a hidden form, with the catalogue's pins in a folder of the test's own and a host of its
// own for the shortcuts.
class FuzzyRow : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The folder is a global, so it is saved here and put back in TearDown. The catalogue is
        // reset after the switch and again before the folder is restored, so both resets run with
        // the test's folder in place.
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = config.Path();
        FuzzyTesting::Reset();
        Ui::SetErrorBeepHook([this] { ++beeps; });
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(100, 100, 360, 200);
        actions = Ui::Own<Ui::TActionList>(form.get());
    }
    void TearDown() override
    {
        // The form goes first, with its rows and actions, while the host and the beep hook are
        // still there to be called. The hook captures this fixture and so has to be removed before
        // the fixture is gone.
        form.reset();
        Ui::SetErrorBeepHook(nullptr);
        FuzzyTesting::Reset();
        ZivuvuruConfigurationFolder = savedFolder;
        UiTest::TearDown();
    }

    Ui::TAction *NewAction(const std::wstring &name, int *executed = nullptr)
    {
        Ui::TAction *action = actions->NewAction(name);
        action->SetCaption(name);
        // The handler keeps the pointer, so the counter must live for as long as the action can
        // still be run. Without a counter the action still gets a handler, one that does nothing.
        if (executed)
            action->OnExecute = [executed](Ui::TComponent *) { ++*executed; };
        else
            action->OnExecute = [](Ui::TComponent *) {};
        return action;
    }
    TFuzzyItem Entry(Ui::TAction *action, const std::wstring &caption, TFuzzyItemType type, bool allowEdit)
    {
        TFuzzyItem item;
        CreateFuzzyItem(caption, type, action, item, nullptr, allowEdit, false, 0);
        return item;
    }
    // A row in a plain parent (no palette container around it).
    TFuzzyMenuItem *Row(Ui::TControl *parent, const TFuzzyItem &item, bool withSearchBox)
    {
        auto *row = Ui::Own<TFuzzyMenuItem>(parent, item, withSearchBox);
        row->SetParent(parent);
        // Rows stack from the top by default. A test that places a row with SetBounds switches the
        // alignment off first, as it would otherwise decide the position.
        row->SetAlign(Ui::TAlign::alTop);
        return row;
    }

    TestSupport::TempDir config;
    std::wstring savedFolder;
    // Installs itself as soon as the fixture is constructed, so it is in place before SetUp
    // creates the form.
    FuzzyTestSupport::FakePaletteHost host;
    std::unique_ptr<Ui::TForm> form;
    // Belongs to the form and is not to be used once the form has been reset.
    Ui::TActionList *actions = nullptr;
    int beeps = 0;
};

TEST_F(FuzzyRow, RightArrowSkipsTheShortcutPartOfAnEntryWithoutEditing)
{
    // With a search box and no editing, the row has two parts, main and pin. Stepping wraps at
    // both ends, so from main a step in either direction lands on the pin.
    TFuzzyMenuItem *pinned = Row(form.get(), Entry(NewAction(L"actRefresh"), L"Refresh", ftFolder, false), true);
    EXPECT_EQ(pinned->HotPart, fbMain);
    pinned->StepPart(true);
    EXPECT_EQ(pinned->HotPart, fbPin);
    pinned->StepPart(true);
    EXPECT_EQ(pinned->HotPart, fbMain);
    pinned->StepPart(false);
    EXPECT_EQ(pinned->HotPart, fbPin);

    // Without a search box there is no pin part: the walk stays on the main part.
    TFuzzyMenuItem *bare = Row(form.get(), Entry(NewAction(L"actUp"), L"Up", ftFolder, false), false);
    bare->StepPart(true);
    EXPECT_EQ(bare->HotPart, fbMain);

    // Editing without a search box is the opposite pair: main and shortcut, with no pin to pass
    // through.
    TFuzzyMenuItem *editable = Row(form.get(), Entry(NewAction(L"actCopy"), L"Copy", ftItem, true), false);
    editable->StepPart(true);
    EXPECT_EQ(editable->HotPart, fbHotkey);
    editable->StepPart(true);
    EXPECT_EQ(editable->HotPart, fbMain);
}

TEST_F(FuzzyRow, PinClickPinsWithoutRunningAndASecondUnpins)
{
    int executed = 0;
    Ui::TAction *action = NewAction(L"actNewTab", &executed);
    TFuzzyMenuItem *row = Row(form.get(), Entry(action, L"New tab", ftTabs, true), true);
    // A click acts on the part marked hot, so setting HotPart stands in for moving the mouse over
    // the pin.
    row->HotPart = fbPin;

    row->MouseClick();
    // An index of 0 means not pinned, hence the check for more than 0. The row's own copy in
    // FuzzyItem has to follow the catalogue on both clicks.
    const int index = CommandPinnedIndex(L"actNewTab");
    EXPECT_GT(index, 0);
    EXPECT_EQ(row->FuzzyItem.PinnedIndex, index);
    EXPECT_EQ(executed, 0);
    EXPECT_EQ(beeps, 0);

    row->MouseClick();
    EXPECT_EQ(CommandPinnedIndex(L"actNewTab"), 0);
    EXPECT_EQ(row->FuzzyItem.PinnedIndex, 0);
    EXPECT_EQ(executed, 0);

    // The main part runs it; a disabled one beeps.
    row->HotPart = fbMain;
    row->MouseClick();
    EXPECT_EQ(executed, 1);
    action->SetEnabled(false);
    // The row keeps the enabled state it worked out earlier. The flag makes it ask again, so that
    // the click meets the action as disabled just now.
    row->NeedEnabledUpdate = true;
    row->TryToClick();
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(beeps, 1);
}

// A pinned row starts a drag on a press, unless a search text hides the pinned order.
TEST_F(FuzzyRow, PinnedRowDragsOnlyWithoutASearchText)
{
    auto *container = Ui::Own<TFuzzyContainer>(form.get(), form.get(), nullptr, Ui::clWindow, true);
    container->SetAlign(Ui::TAlign::alClient);
    int executed = 0;
    TFuzzyItem item = Entry(NewAction(L"actRefresh", &executed), L"Refresh", ftFolder, true);
    item.PinnedIndex = CommandPinnedAdd(L"actRefresh");
    auto *row = Ui::Own<TFuzzyMenuItem>(container, item, true);
    row->SetParent(container);
    row->SetBounds(0, 0, 300, 22);
    // This form is not shown, so its windows are created explicitly; the class name and the mouse
    // messages below need a real handle.
    form->HandleNeeded();
    ASSERT_NE(row->Handle(), nullptr);
    wchar_t className[64] = {};
    GetClassNameW(row->Handle(), className, 64);
    EXPECT_STREQ(className, L"TFuzzyMenuItem") << "the data form finds rows by their class";

    container->SearchText = L"re";
    // The point 20, 10 lies in the main part of the 300 x 22 row, well away from the pin at its
    // right end, so the press can be either a click or the start of a drag.
    row->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    EXPECT_FALSE(row->Dragging());
    row->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
    // The click under a search text must run the command and leave the pin where it was.
    EXPECT_EQ(CommandPinnedIndex(L"actRefresh"), item.PinnedIndex);
    EXPECT_EQ(executed, 1) << "a plain click";

    container->SearchText.clear();
    row->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    EXPECT_TRUE(row->Dragging());
    // Released where it was pressed: the press is a click after all, and runs once.
    row->EndDrag(false);
    EXPECT_FALSE(row->Dragging());
    EXPECT_FALSE(container->IsFolderItemDragging);
    // The run is waited for instead of being expected at once, because it need not have happened
    // when EndDrag returns. The counter stood at 1 after the first click, so one more run makes 2.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return executed == 2; }));
}

// Dropping one pinned row on another moves the pin and gives every row its new pin position.
TEST_F(FuzzyRow, DropOnAPinnedRowMovesThePin)
{
    auto *container = Ui::Own<TFuzzyContainer>(form.get(), form.get(), nullptr, Ui::clWindow, true);
    std::vector<TFuzzyMenuItem *> rows;
    // Three rows are pinned in the order X, Y, Z, and the fourth stays unpinned to serve as a
    // target that must refuse.
    for (const wchar_t *name : {L"actX", L"actY", L"actZ", L"actFree"})
    {
        TFuzzyItem item = Entry(NewAction(name), name, ftMisc, false);
        if (std::wstring(name) != L"actFree")
            item.PinnedIndex = CommandPinnedAdd(name);
        rows.push_back(Ui::Own<TFuzzyMenuItem>(container, item, true));
    }
    rows[2]->FuzzyItem.PinnedIndex = 99; // stale: the drop must read every row's position anew

    bool accept = false;
    rows[3]->OnDragOver(rows[3], rows[0], 5, 5, Ui::TDragState::dsDragMove, accept);
    EXPECT_FALSE(accept) << "an unpinned row takes no drop";
    // The first row is dragged over the second. Accepting also marks the target row and tells the
    // container that a drag is going on.
    rows[1]->OnDragOver(rows[1], rows[0], 5, 5, Ui::TDragState::dsDragMove, accept);
    EXPECT_TRUE(accept);
    EXPECT_TRUE(rows[1]->IsDraging);
    EXPECT_TRUE(container->IsFolderItemDragging);

    rows[1]->OnDragDrop(rows[1], rows[0], 5, 5);
    // The rows are compared with the catalogue and not with fixed numbers. The 99 on the third row
    // would show up here if the drop renumbered only the two rows that took part.
    for (TFuzzyMenuItem *row : rows)
        EXPECT_EQ(row->FuzzyItem.PinnedIndex, CommandPinnedIndex(row->FuzzyItem.Action->Name()))
            << row->FuzzyItem.Caption;
}

// A few rows as the palette shows them: the top one active on its shortcut, a pinned one, one with
// the letters of a search.
TEST_F(FuzzyRow, ScreenshotOfRows)
{
    // The first cut removes the test program's file name, the second its folder but not the
    // backslash before it: C:\out\tests\a.exe becomes C:\out\tests, then C:\out\, to which the
    // program's name is added.
    std::wstring program = Rtl::ProgramFilePath();
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\') + 1);
    program += L"QuorvelleZivuvuru.exe";
    // Loaded as data only: the resources can be read, but none of the program's code is run.
    HMODULE module =
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "the built program carries the pin picture";
    FuzzyItemTesting::LoadPinIconFrom(module);
    // The module is released before the icon is checked, so the icon has to be kept independently
    // of the module it came from.
    FreeLibrary(module);
    EXPECT_NE(FuzzyItemTesting::PinIcon(), nullptr);

    Ui::TAction *copy = NewAction(L"actCopy");
    copy->SetShortCut(Ui::ShortCut('C', Ui::ssCtrl));
    Ui::TAction *refresh = NewAction(L"actRefresh");
    refresh->SetShortCut(Ui::ShortCut(VK_F5, 0));
    Ui::TAction *newTab = NewAction(L"actNewTab");
    Ui::TAction *paste = NewAction(L"actPaste");
    paste->SetEnabled(false);
    // The registry knows the shortcuts the actions were designed with.
    host.hotkeys = {{L"actCopy", copy->ShortCut()}, {L"actRefresh", refresh->ShortCut()}};

    Ui::TFont font;
    font.SetName(Ui::IsWindowsVistaOrLater() ? L"Segoe UI" : L"Tahoma");
    font.SetHeight(-11);
    form->SetFont(font);
    form->SetColor(Ui::clWindow);
    form->SetBorderStyle(Ui::TBorderStyle::bsNone);
    form->SetClientWidth(340);

    struct Shown
    {
        Ui::TAction *Action;
        const wchar_t *Caption;
        TFuzzyItemType Type;
        bool Pinned;
        const wchar_t *Search;
    } shown[] = {
        {refresh, L"Refresh", ftFolder, false, L""},
        {copy, L"Copy", ftItem, false, L"cp"},
        {newTab, L"New tab", ftTabs, true, L""},
        {paste, L"Paste", ftItem, false, L""},
    };
    std::vector<TFuzzyMenuItem *> rows;
    int index = 1;
    for (const Shown &s : shown)
    {
        TFuzzyItem item = Entry(s.Action, s.Caption, s.Type, true);
        if (s.Pinned)
            item.PinnedIndex = CommandPinnedAdd(s.Action->Name());
        TFuzzyMenuItem *row = Row(form.get(), item, true);
        row->SetAlign(Ui::TAlign::alNone);
        // The index counts from one, so the first row is placed at 0. It is raised only
        // afterwards, when the row has taken it as its number.
        row->SetBounds(0, (index - 1) * row->Height(), 340, row->Height());
        row->IndexReverse = index++;
        if (*s.Search)
        {
            // No palette is there to run the search, so the mask is computed here and put straight
            // into the row. The score is required by the call but not used.
            int score = 0;
            FuzzyMatch(item.Search, s.Search, row->TextMask, score);
        }
        rows.push_back(row);
    }
    form->SetClientHeight(static_cast<int>(rows.size()) * rows[0]->Height());
    rows.front()->SetActive();
    rows.front()->HotPart = fbHotkey;
    form->Show();
    // Lets the shown rows handle their pending messages, painting among them, before their state
    // is read and the window is captured.
    Ui::Application().ProcessMessages();

    EXPECT_EQ(rows.front()->HotkeyText, L"F5");
    EXPECT_TRUE(rows.front()->ActionEnabled);
    EXPECT_FALSE(rows.back()->ActionEnabled);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"FuzzyRows"));
}

// Each row draws its command's picture in its icon place and a pinned row its pin, from the built
// program's pictures.
TEST_F(FuzzyRow, ARowDrawsItsCommandsPictureAndAPinnedRowItsPin)
{
    std::wstring program = Rtl::ProgramFilePath();
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\') + 1);
    program += L"QuorvelleZivuvuru.exe";
    HMODULE module =
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // The "add" picture serves as a probe for all of them. Skipping leaves the test at once, so
    // the module has to be released before it.
    if (Ui::RcDataBytes(module, L"add").empty())
    {
        FreeLibrary(module);
        GTEST_SKIP() << "the program was built without its pictures";
    }
    FuzzyItemTesting::LoadPinIconFrom(module);
    // The picture module must be set before the icons are added, since AddNamed is given nothing
    // but a name.
    Ui::SetPictureModule(module);
    auto *icons = Ui::Own<Ui::TImageList>(form.get());
    form->SetColor(Ui::clWindow);
    form->SetBorderStyle(Ui::TBorderStyle::bsNone);
    form->SetClientWidth(340);
    std::vector<TFuzzyMenuItem *> rows;
    const wchar_t *names[] = {L"refresh", L"copy", L"add"};
    for (const wchar_t *name : names)
    {
        Ui::TAction *action = NewAction(std::wstring(L"act_") + name);
        action->SetImageIndex(icons->AddNamed(name));
        TFuzzyItem item = Entry(action, name, ftFolder, true);
        item.ImageList = icons;
        // The size is read before the new row is appended, so 2 means the third row, "add". It is
        // the same row that the check with i == 2 expects a pin on.
        if (rows.size() == 2)
            item.PinnedIndex = CommandPinnedAdd(action->Name());
        TFuzzyMenuItem *row = Row(form.get(), item, true);
        row->SetAlign(Ui::TAlign::alNone);
        row->SetBounds(0, static_cast<int>(rows.size()) * row->Height(), 340, row->Height());
        rows.push_back(row);
    }
    form->SetClientHeight(static_cast<int>(rows.size()) * rows[0]->Height());
    form->Show();
    Ui::Application().ProcessMessages();
    TestSupport::WindowPixels shot = TestSupport::CaptureWindow(form->Handle());
    ASSERT_FALSE(shot.Bgra.empty());
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"FuzzyRows_Pictures"));
    // Dark pixels inside a rectangle of the capture.
    auto ink = [&shot](RECT r) {
        int n = 0;
        for (int y = std::max(0L, r.top); y < std::min<long>(shot.Height, r.bottom); ++y)
            for (int x = std::max(0L, r.left); x < std::min<long>(shot.Width, r.right); ++x)
            {
                const uint8_t *p = &shot.Bgra[(static_cast<size_t>(y) * shot.Width + x) * 4];
                n += (p[0] + p[1] + p[2]) / 3 < 128;
            }
        return n;
    };
    // The margin that centres an icon in the row's height, used at the left as well: a row 22 high
    // with an icon of 16 gives 3.
    const int h = rows[0]->Height(), d = (h - icons->Height()) / 2;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int top = static_cast<int>(i) * h;
        EXPECT_GT(ink(RECT{d, top + d, d + icons->Width(), top + d + icons->Height()}), 10) << i;
        // The pin's place is a square as wide as the row is high, at the right end and shrunk by 2
        // on each side: for a height of 22 it runs from 320 to 338. More than ten dark pixels
        // count as a picture, so a few stray ones do not.
        EXPECT_EQ(ink(RECT{340 - h + 2, top + 2, 340 - 2, top + h - 2}) > 10, i == 2) << "the pin only where pinned";
    }
    Ui::SetPictureModule(nullptr);
    FreeLibrary(module);
}

// The shortcut part opens the host's editor on the row's shortcut; the one chosen leaves its former
// holder, and the row shows it.
TEST_F(FuzzyRow, TheShortcutPartEditsThroughTheHostWhichTakesTheShortcutFromItsHolder)
{
    using Change = FuzzyTestSupport::FakePaletteHost::THotkeyChange;
    constexpr Ui::TShortCut ctrlW = Ui::scCtrl | 'W';
    // The shortcut to be chosen already belongs to another action, which sets up the conflict.
    host.hotkeys = {{L"actRefresh", VK_F5}, {L"actCloseTab", ctrlW}};
    TFuzzyMenuItem *row = Row(form.get(), Entry(NewAction(L"actRefresh"), L"Refresh", ftFolder, true), false);
    row->HotPart = fbHotkey;
    host.editorChoice = ctrlW;
    row->MouseClick();
    EXPECT_EQ(host.editedFrom, VK_F5);
    // The order matters: the former holder is cleared first with save off, then the new shortcut
    // is set with save on. The save is thus requested once, with both changes already made.
    EXPECT_EQ(host.changes, (std::vector<Change>{{L"actCloseTab", 0, false}, {L"actRefresh", ctrlW, true}}));
    EXPECT_EQ(row->HotkeyText, Ui::ShortCutToText(ctrlW));

    // Cancelled, or the row's own shortcut again: nobody else loses one.
    host.changes.clear();
    host.editorChoice = 0;
    row->HotPart = fbHotkey;
    row->MouseClick();
    EXPECT_TRUE(host.changes.empty());
    // By now the host's map gives Ctrl+W to actRefresh itself and 0 to actCloseTab. Choosing it
    // again therefore has no other holder to clear and makes a single change.
    host.editorChoice = ctrlW;
    row->HotPart = fbHotkey;
    row->MouseClick();
    EXPECT_EQ(host.changes, (std::vector<Change>{{L"actRefresh", ctrlW, true}}));
    EXPECT_EQ(beeps, 0);
}

// The host tells the pane's mode: on the unavailable-path page only refresh and up run.
TEST_F(FuzzyRow, TheHostsPaneModeDecidesWhetherARowRuns)
{
    auto *container = Ui::Own<TFuzzyContainer>(form.get(), form.get(), form.get(), Ui::clWindow, true);
    // Switched on so that the ban on basic commands cannot be the reason when a row refuses; only
    // the pane mode differs between the two halves.
    container->AllowBasicActions = true;
    int copies = 0, refreshes = 0;
    auto *copy =
        Ui::Own<TFuzzyMenuItem>(container, Entry(NewAction(L"actCopy", &copies), L"Copy", ftItem, false), true);
    auto *refresh = Ui::Own<TFuzzyMenuItem>(
        container, Entry(NewAction(L"actRefresh", &refreshes), L"Refresh", ftFolder, false), true);
    host.mode = TPalettePaneMode::NonConnected;
    copy->TryToClick();
    refresh->TryToClick();
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(refreshes, 1);
    // The one beep comes from the refused copy; refresh ran and stayed silent.
    EXPECT_EQ(beeps, 1);

    host.mode = TPalettePaneMode::List;
    // Copy worked out its state under the former mode and has to be told to do so again.
    copy->NeedEnabledUpdate = true;
    copy->TryToClick();
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(beeps, 1);
}

} // namespace

// A row's text looks as drawn a letter at a time from where the letter before it ended: grey number
// and section, matched letters bold in the highlight colour, a disabled command grey, and a text
// too long for the row cut where the letters reach its right edge.
TEST_F(FuzzyRow, TheTextLooksAsDrawnLetterByLetter)
{
    // Between them the cases cover plain text, matches, a row of 150 that is too narrow for its
    // caption, and a disabled command.
    const struct
    {
        const wchar_t *Caption;
        TFuzzyItemType Type;
        const wchar_t *Search;
        int Width;
        bool Enabled;
    } cases[] = {
        {L"Refresh", ftFolder, L"", 340, true},
        {L"Copy to the other pane", ftItem, L"copy", 340, true},
        {L"Show hidden items till refresh", ftFolder, L"hid", 150, true},
        {L"Paste", ftItem, L"pa", 340, false},
    };
    Ui::TFont font;
    font.SetName(Ui::IsWindowsVistaOrLater() ? L"Segoe UI" : L"Tahoma");
    font.SetHeight(-11);
    form->SetFont(font);
    form->Show();
    int n = 0;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.Caption));
        Ui::TAction *action = NewAction(L"actCase" + std::to_wstring(++n));
        action->SetEnabled(c.Enabled);
        TFuzzyMenuItem *row = Row(form.get(), Entry(action, c.Caption, c.Type, false), true);
        row->SetAlign(Ui::TAlign::alNone);
        row->SetBounds(0, 0, c.Width, row->Height());
        // Has to agree with the 1 given to FuzzyRowText below, so that both drawings begin with
        // "1: ".
        row->IndexReverse = 1;
        int score = 0;
        if (*c.Search)
        {
            ASSERT_TRUE(FuzzyMatch(row->FuzzyItem.Search, c.Search, row->TextMask, score));
        }
        Ui::Application().ProcessMessages();
        const TestSupport::WindowPixels shown = TestSupport::CaptureWindow(row->Handle());
        ASSERT_EQ(shown.Width, c.Width);

        // The same text drawn a letter at a time.
        const int w = c.Width, h = row->Height();
        void *bits = nullptr;
        // A bitmap whose pixels can be read directly through bits, in the same four-byte layout as
        // the capture.
        HBITMAP bitmap = Ui::CreateDib32(w, h, &bits);
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        {
            // The canvas has a scope of its own, so it is gone before the device context it draws
            // on is deleted.
            Ui::TCanvas canvas(dc);
            canvas.SetFont(row->Font());
            canvas.SetBrushClear(false);
            canvas.SetBrushColor(Ui::clWindow);
            canvas.FillRect({0, 0, w, h});
            // The background is filled once and the brush then made clear, so a letter does not
            // paint over the end of the one before it.
            canvas.SetBrushClear(true);
            const TFuzzyRowText text = FuzzyRowText(row->FuzzyItem, 1, row->TextMask, true);
            // The text starts one row height from the left, behind the square kept for the icon.
            // The loop ends when the letters reach the right edge, which is what cuts the long
            // caption.
            RECT r{h, 0, w, h};
            for (size_t i = 0; i < text.Text.size() && r.left < r.right; ++i)
            {
                const bool matched = FuzzyRowCharMatched(text, i, true);
                canvas.Font().SetStyle(matched ? Ui::TFontStyles(Ui::fsBold) : Ui::TFontStyles(0));
                // A match is tested first, so the matched letters of the disabled Paste row keep
                // the highlight colour while its other letters are grey.
                canvas.Font().SetColor(matched                             ? Ui::clHighlight
                                       : c.Enabled && i >= text.GreyLength ? Ui::clWindowText
                                                                           : Ui::clGrayText);
                const std::wstring_view ch(text.Text.data() + i, 1);
                canvas.TextRect(r, ch, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
                // Measured in the style just used, so a bold letter moves the next one on by its
                // own, usually larger, width.
                r.left += canvas.TextWidth(ch);
            }
        }
        // The bitmap has to be taken out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        // The pixels belong to the bitmap, so the comparison must be finished before DeleteObject.
        const auto *expected = static_cast<const uint8_t *>(bits);
        size_t differing = 0;
        for (size_t p = 0; p < static_cast<size_t>(w * h); ++p)
            for (size_t k = 0; k < 3; ++k)
                if (shown.Bgra[p * 4 + k] != expected[p * 4 + k])
                {
                    ++differing;
                    break;
                }
        DeleteObject(bitmap);
        EXPECT_EQ(differing, 0u);
        // The rows all sit at 0, 0, so this one is removed before the next case, which it would
        // otherwise overlap.
        Ui::FreeAndNil(row);
    }
}
