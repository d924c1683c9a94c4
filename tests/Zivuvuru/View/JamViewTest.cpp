#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Color/Collection.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/DataObject.h"
#include "Platform/Ui/ShortCut.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/View/Clipboard.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/ClipboardText.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/SystemDialog.h"
#include "tests/Support/TempDir.h"

namespace
{

using Ui::ssAlt;
using Ui::ssCtrl;
using Ui::ssShift;
using A = TJamKeyAction;

// The modifiers decide as much as the key does: Up alone gives kaUp, with Shift kaShiftUp, and
// with Ctrl kaSwallow. Left passes with Shift but is swallowed once Ctrl joins it. The mask may
// also carry mouse bits, which must not turn a plain key into a modified one.
TEST(JamKeyFilter, DecidesByKeyAndModifiers)
{
    struct Case
    {
        WORD Key;
        unsigned Shift;
        TJamKeyAction Action;
    };
    const Case cases[] = {
        {VK_BACK, 0, A::kaBackspace},
        {VK_BACK, ssShift, A::kaSwallow},
        {VK_BACK, ssCtrl, A::kaSwallow},
        {VK_BACK, ssAlt, A::kaSwallow},
        {VK_RETURN, 0, A::kaEnter},
        {VK_RETURN, ssShift, A::kaSwallow},
        {VK_RETURN, ssAlt, A::kaSwallow},
        {VK_ESCAPE, 0, A::kaPass},
        {VK_ESCAPE, ssShift, A::kaSwallow},
        {VK_LEFT, 0, A::kaPass},
        {VK_LEFT, ssShift, A::kaPass},
        {VK_RIGHT, ssShift, A::kaPass},
        {VK_RIGHT, ssCtrl, A::kaSwallow},
        {VK_LEFT, ssShift | ssCtrl, A::kaSwallow},
        {VK_UP, 0, A::kaUp},
        {VK_UP, ssShift, A::kaShiftUp},
        {VK_UP, ssCtrl, A::kaSwallow},
        {VK_DOWN, 0, A::kaDown},
        {VK_DOWN, ssShift, A::kaShiftDown},
        {VK_DOWN, ssShift | ssAlt, A::kaSwallow},
        {VK_DELETE, 0, A::kaSwallow},
        {VK_DELETE, ssShift, A::kaSwallow},
        {'A', ssCtrl, A::kaSwallow},
        {'C', ssCtrl, A::kaSwallow},
        {'X', ssCtrl, A::kaSwallow},
        {'V', ssCtrl, A::kaSwallow},
        {'V', ssShift, A::kaSwallow},
        {VK_F2, 0, A::kaSwallow},
        {VK_F5, 0, A::kaSwallow},
        {VK_F5, ssCtrl, A::kaSwallow},
        {'B', ssCtrl, A::kaPass},
        {VK_F3, 0, A::kaPass},
        {VK_HOME, ssShift, A::kaPass},
        // Mouse buttons and double clicks in the state change nothing.
        {VK_UP, ssShift | Ui::ssLeft, A::kaShiftUp},
        {VK_BACK, Ui::ssDouble, A::kaBackspace},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JamKeyFilterAction(c.Key, c.Shift), c.Action) << "key " << c.Key << " shift " << c.Shift;
}

// Row is the index that was deleted and CountAfter the number of rows left. Row 1 of 4 stays 1,
// because another row still comes after that place. Row 3 of 4 has none after it, so the focus
// steps back to 2, and rows 4 and 9 lie past the end and give 3. The result is -1 when no row was
// named, when none is left, and for row 0 with a single row left.
TEST(JamRowAfterDelete, KeepsThePositionWhileARowFollows)
{
    struct Case
    {
        int Row, CountAfter, Focus;
    };
    const Case cases[] = {{1, 4, 1}, {3, 4, 2}, {4, 4, 3}, {0, 4, 0}, {0, 1, -1}, {0, 0, -1}, {-1, 4, -1}, {9, 4, 3}};
    for (const Case &c : cases)
        EXPECT_EQ(JamRowAfterDelete(c.Row, c.CountAfter), c.Focus) << c.Row << " of " << c.CountAfter;
}

// A pane stand-in: records what the view asks of it and answers as told.
class FakeOwner : public IJamViewOwner
{
  public:
    // Reads the field at each call, so a test can move the pane to another folder, or to an empty
    // path, between two calls.
    std::wstring OwnerPath() override
    {
        return path;
    }
    bool OwnerIsNonConnected() override
    {
        return false;
    }
    void OwnerSaveFolderState() override
    {
        ++saves;
    }
    // Parses the block again instead of trusting the size, so pastedItems is the number of items a
    // receiver could really read, and 0 for a block that does not parse. The answer tells the view
    // whether the paste was taken; a refusal is still counted in pastes.
    bool OwnerFileOperationPaste(TJamSystemShellView &, const void *idListArray, size_t size,
                                 TJamOperationType operation) override
    {
        ++pastes;
        pastedOperation = operation;
        Ui::TIdListArray lists;
        pastedItems = Ui::ParseIdListArray(idListArray, size, lists) ? lists.Items.size() : 0;
        return takePaste;
    }
    bool OwnerFileOperationDelete(TJamSystemShellView &, Ui::TShiftState shift) override
    {
        ++deletes;
        deleteShift = shift;
        // Runs in the middle of the view's delete call, before the answer goes back, so a test can
        // change the focus at the moment a real pane would.
        if (onDelete)
            onDelete();
        return takeDelete;
    }

    std::wstring path;
    int saves = 0, pastes = 0, deletes = 0;
    // Starts as a value that no paste test expects, so a paste that never reached the pane cannot
    // pass for a copy or a move.
    TJamOperationType pastedOperation = otRename;
    size_t pastedItems = 0;
    bool takePaste = true;
    bool takeDelete = true;
    std::function<void()> onDelete;
    Ui::TShiftState deleteShift = 0;
};

// Gives the last component of an item's file system path in lower case, so C:\\Dir\\A.TXT becomes
// a.txt. Items without such a path, virtual folders among them, and a null list give an empty
// string. A path without a backslash would be kept whole, because npos + 1 wraps round to 0.
std::wstring LowerName(PCIDLIST_ABSOLUTE idList)
{
    wchar_t buf[MAX_PATH] = {};
    if (!idList || !SHGetPathFromIDListW(idList, buf))
        return {};
    std::wstring path = buf;
    path = path.substr(path.find_last_of(L'\\') + 1);
    CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// Two of the program's list views on a form, each over a folder of our own: a.txt, b.log and the
// folder sub in the first, c.txt in the second.
class JamView : public UiTest
{
  protected:
    // The files must exist before a view browses to the folder, because the tests wait for exact
    // item counts: 3 in the first folder, with sub counted as a row, and 1 in the second. The log
    // is captured from here on, so a test that counts lines has to compare or expect totals since
    // this point.
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        IsVistaOrLater = true;
        ShowExtensions = true;
        for (const wchar_t *name : {L"a.txt", L"b.log"})
            TestSupport::WriteBytes(dir.File(name), "data");
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
        TestSupport::WriteBytes(dir2.File(L"c.txt"), "data");
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(0, 0, 800, 420);
        view = Ui::CreateControl<TJamSystemShellView>(form.get(), form.get());
        view->SetBounds(0, 0, 400, 400);
        view2 = Ui::CreateControl<TJamSystemShellView>(form.get(), form.get());
        view2->SetBounds(400, 0, 400, 400);
        form->Show();
    }
    void TearDown() override
    {
        // The form goes first, while the base fixture is still up. ShowExtensions is a global that
        // a test may leave false, so it is put back for whichever test runs next.
        form.reset();
        ShowExtensions = true;
        logCapture.Stop();
        UiTest::TearDown();
    }
    // Browsing is not finished when BrowseTo returns, so this also waits until the list holds the
    // expected number of rows. Row lookups and selections made before that could miss items.
    static bool Show(TJamSystemShellView *v, const std::wstring &path, int items)
    {
        return v->BrowseTo(path) && TestSupport::WaitUntil([&] { return v->ItemCount() == items; });
    }
    bool ShowBoth()
    {
        return Show(view, dir.Path(), 3) && Show(view2, dir2.Path(), 1);
    }
    // Compares the items' real names, not the text in the list, so the answer depends neither on
    // hidden extensions nor on the sort order. Gives -1 when no row matches.
    static int RowOf(TJamSystemShellView *v, const std::wstring &name)
    {
        for (int i = 0, n = v->ItemCount(); i < n; ++i)
            if (LowerName(v->ItemIdList(i).Get()) == name)
                return i;
        return -1;
    }
    // The list returns only the bits named in the mask, so 0 means that none of them is set, and a
    // comparison with the whole mask means that all of them are.
    static UINT RowState(TJamSystemShellView *v, int row, UINT mask)
    {
        return static_cast<UINT>(SendMessageW(v->ListViewHandle(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
    }
    // The message changes one row and leaves the others as they are, so the old selection has to
    // be cleared first. A row of -1 would address all rows at once, so the item looked up must be
    // there.
    static void Select(TJamSystemShellView *v, int row)
    {
        v->SelectNone();
        LVITEMW item{};
        item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(v->ListViewHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    static int CutRows(TJamSystemShellView *v)
    {
        int n = 0;
        for (int i = 0, count = v->ItemCount(); i < count; ++i)
            n += RowState(v, i, LVIS_CUT) ? 1 : 0;
        return n;
    }
    // A key pressed in the list through the loop, with modifiers held meanwhile.
    void Press(TJamSystemShellView *v, WORD key, std::initializer_list<int> held = {})
    {
        // The key goes through the message loop to whatever the program does with it first, so the
        // list needs the focus as it would have in use. The modifiers stay down until the key has
        // been handled and are then released, or they would colour the next press.
        v->SetFocus();
        for (int vk : held)
            HoldKey(vk, true);
        PressKey(v->ListViewHandle(), key);
        for (int vk : held)
            HoldKey(vk, false);
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempDir dir;
    TestSupport::TempDir dir2;
    std::unique_ptr<Ui::TForm> form;
    // Plain pointers that the fixture never deletes itself; TearDown only drops the form they were
    // created on. A test that deletes a view must clear its pointer.
    TJamSystemShellView *view = nullptr;
    TJamSystemShellView *view2 = nullptr;
};

} // namespace

TEST_F(JamView, IndexOfFindsTheRowByNameByPathAndWithoutTheHiddenExtension)
{
    ASSERT_TRUE(ShowBoth());
    // The rows are looked up because the sort order is not fixed here. Both must be found: with a
    // row of -1, the cases that expect a hit could not be told from those that expect a miss.
    const int a = RowOf(view, L"a.txt"), sub = RowOf(view, L"sub");
    ASSERT_GE(a, 0);
    ASSERT_GE(sub, 0);
    struct Case
    {
        std::wstring Name;
        int Row;
    };
    const Case cases[] = {
        {L"a.txt", a},
        {L"A.TXT", a},
        {dir.File(L"a.txt"), a},
        {L"sub", sub},
        {dir.File(L"sub"), sub},
        {L"a", -1},
        {L"missing.txt", -1},
        {L"", -1},
        {dir.File(L"missing\\a.txt"), a},     // only the last component counts
        {L"\\\\?\\" + dir.File(L"a.txt"), a}, // paths that begin with backslashes too
        {L"\\\\server\\share\\sub", sub},
        {L"\\\\server", -1},
    };
    // The expected rows are the same for both settings. Even while extensions are hidden, a bare
    // "a" does not stand for a.txt, and the full name still finds its row.
    for (bool extensions : {true, false})
    {
        ShowExtensions = extensions;
        for (const Case &c : cases)
            EXPECT_EQ(view->IndexOf(c.Name), c.Row) << Rtl::ToUtf8(c.Name) << " extensions " << extensions;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, BackspaceAndF5NeverReachTheShellView)
{
    // Starts in the subfolder, so that a shell view that acted on Backspace would show it by
    // moving to the parent.
    ASSERT_TRUE(Show(view, dir.File(L"sub"), 0));
    int announced = 0;
    view->OnBeforeRealRefresh = [&](Ui::TComponent *) { ++announced; };
    Press(view, VK_BACK);
    Press(view, VK_F5);
    Press(view, VK_BACK, {VK_CONTROL});
    Ui::Application().ProcessMessages();
    // A shell view that had received the keys might act a little later, so time passes and the
    // messages are handled again before the folder is checked.
    Sleep(200);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(LowerName(view->IdList()), L"sub");
    // Backspace alone announces the pane's going up; with Ctrl it does nothing at all.
    EXPECT_EQ(announced, 1);

    // With the filter off, the shell view goes up by itself.
    view->OnBeforeRealRefresh = nullptr;
    // The counterpart to the checks above: the same key now moves to the parent with its three
    // items, which shows that the filter was what held it back.
    view->AllowKeyDownHandle = false;
    Press(view, VK_BACK);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == 3; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ThePanesShortcutsComeBeforeTheFilter)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    auto *actions = new Ui::TActionList(form.get());
    auto *action = new Ui::TAction(form.get());
    action->SetActionList(actions);
    int copies = 0;
    // The filter's table swallows Ctrl+C, so this action can only run if the pane's shortcuts are
    // tried before the filter sees the key.
    action->SetShortCut(Ui::ShortCut('C', ssCtrl));
    action->OnExecute = [&](Ui::TComponent *) { ++copies; };
    Press(view, 'C', {VK_CONTROL});
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ArrowsWithNothingSelectedAndShiftAfterSelectAll)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    // With no row to start from, Up picks the last row, index 2 of three, and Down picks the
    // first, index 0.
    view->SelectNone();
    Press(view, VK_UP);
    EXPECT_EQ(view->SelCount(), 1);
    EXPECT_EQ(view->SelectedIndex(), 2);
    view->SelectNone();
    Press(view, VK_DOWN);
    EXPECT_EQ(view->SelCount(), 1);
    EXPECT_EQ(view->SelectedIndex(), 0);

    view->SelectAll();
    EXPECT_EQ(view->SelCount(), 3);
    EXPECT_TRUE(view->IsSelectAll);
    // After a select-all, Shift+Down shrinks the selection from the top: row 0 is dropped, row 1
    // takes the focus and rows 1 and 2 stay selected. The whole list is then no longer selected,
    // so the flag must go as well.
    Press(view, VK_DOWN, {VK_SHIFT});
    EXPECT_EQ(RowState(view, 0, LVIS_SELECTED), 0u);
    EXPECT_EQ(RowState(view, 1, LVIS_FOCUSED | LVIS_SELECTED), UINT(LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(RowState(view, 2, LVIS_SELECTED), UINT(LVIS_SELECTED));
    EXPECT_FALSE(view->IsSelectAll);

    view->SelectAll();
    // The mirror image, from the bottom: row 2 is dropped and row 1 takes the focus. Rows 0 and 1
    // remain selected, which is why the inversion that follows leaves row 2 as the only selected
    // one.
    Press(view, VK_UP, {VK_SHIFT});
    EXPECT_EQ(RowState(view, 2, LVIS_SELECTED), 0u);
    EXPECT_EQ(RowState(view, 1, LVIS_FOCUSED | LVIS_SELECTED), UINT(LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(RowState(view, 0, LVIS_SELECTED), UINT(LVIS_SELECTED));

    view->InvertSelection();
    EXPECT_EQ(view->SelCount(), 1);
    EXPECT_EQ(view->SelectedIndex(), 2);

    // Select-all is forgotten with its list.
    view->SelectAll();
    ASSERT_TRUE(Show(view, dir2.Path(), 1));
    EXPECT_FALSE(view->IsSelectAll);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, CutMarksItsRowsAndACopyElsewhereClearsThem)
{
    ASSERT_TRUE(ShowBoth());
    const UINT dropEffect = ClipboardFormats().PreferredDropEffect;
    const int a = RowOf(view, L"a.txt");
    // A cut leaves three traces that have to agree: the marked row, the list remembered as its
    // source, and a move effect on the clipboard beside the item list.
    Select(view, a);
    view->ItemCut();
    EXPECT_EQ(RowState(view, a, LVIS_CUT), UINT(LVIS_CUT));
    EXPECT_EQ(CutRows(view), 1);
    EXPECT_EQ(CutSourceListView(), view->ListViewHandle());
    EXPECT_EQ(GetClipboardDropEffect(), DWORD(DROPEFFECT_MOVE));
    EXPECT_TRUE(IsClipboardFormatAvailable(dropEffect));
    std::vector<uint8_t> block = GetClipboardIdList();
    Ui::TIdListArray lists;
    ASSERT_TRUE(Ui::ParseIdListArray(block.data(), block.size(), lists));
    ASSERT_EQ(lists.Items.size(), 1u);
    EXPECT_EQ(LowerName(lists.Items[0].Get()), L"a.txt");

    // The copy is made in the other view, yet it must clear the mark in the first one, because the
    // clipboard no longer holds the cut items. A copy offers both copying and linking, and this
    // pair is how a paste later knows it from a bare copy effect.
    Select(view2, 0);
    view2->ItemCopy();
    EXPECT_EQ(CutRows(view), 0);
    EXPECT_EQ(CutRows(view2), 0);
    EXPECT_EQ(CutSourceListView(), nullptr);
    EXPECT_EQ(GetClipboardDropEffect(), DWORD(DROPEFFECT_COPY | DROPEFFECT_LINK));

    // A cut source that goes is forgotten.
    view2->ItemCut();
    EXPECT_EQ(CutSourceListView(), view2->ListViewHandle());
    // The view is destroyed while it is the cut source. The remembered handle has to go with it,
    // since a destroyed window's handle must not be used and may later name another window. The
    // pointer is cleared because the fixture still holds it.
    delete view2;
    view2 = nullptr;
    EXPECT_EQ(CutSourceListView(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, PasteHandsCutOrCopiedItemsToThePaneOrElseToTheShell)
{
    ASSERT_TRUE(ShowBoth());
    FakeOwner owner;
    owner.path = dir2.Path();
    view2->SetOwnerPane(&owner);
    // A paste is allowed only into a folder that is a drop target, so the attribute is set by hand
    // before pasting.
    view2->AttributesFolder = SFGAO_DROPTARGET;
    Select(view, RowOf(view, L"b.log"));
    // Copy comes first and cut second, and each paste must bring the operation that fits. The
    // owner's folder state is saved once for each paste, which gives the 2 checked below.
    for (bool cut : {false, true})
    {
        cut ? view->ItemCut() : view->ItemCopy();
        view2->ItemPaste();
        EXPECT_EQ(owner.pastedOperation, cut ? otMove : otCopy);
        EXPECT_EQ(owner.pastedItems, 1u);
    }
    EXPECT_EQ(owner.pastes, 2);
    EXPECT_EQ(owner.saves, 2);

    // Not taken by the pane: the shell's own paste runs (which this system's shell leaves undone).
    view->ItemCopy();
    // The pane is still asked, so pastes rises to 3, but its refusal sends the view on to the
    // shell.
    owner.takePaste = false;
    view2->ItemPaste();
    EXPECT_EQ(owner.pastes, 3);
    // A drop effect the program does not handle itself (copy only) goes to the shell at once.
    const std::vector<uint8_t> block = GetClipboardIdList();
    ASSERT_FALSE(block.empty());
    // The clipboard has to be emptied before the block is put back with another effect, because
    // SetClipboardBuffer leaves a format alone that is already there. It also opens the clipboard
    // itself, so it must be closed again first.
    ASSERT_TRUE(OpenClipboard(form->Handle()));
    EmptyClipboard();
    CloseClipboard();
    ASSERT_TRUE(SetClipboardBuffer(ClipboardFormats().ShellIdList, block.data(), block.size()));
    // The program's own copy carries copy and link together, 1 | 4 = 5, while this is the bare 1.
    const DWORD copyOnly = DROPEFFECT_COPY;
    ASSERT_TRUE(SetClipboardBuffer(ClipboardFormats().PreferredDropEffect, &copyOnly, sizeof(copyOnly)));
    ASSERT_EQ(GetClipboardIdList(), block);
    view2->ItemPaste();
    EXPECT_EQ(owner.pastes, 3);
    // Two pastes in the loop, the refused one and the copy-only one make 4: the folder state is
    // saved even when the pane is not asked or does not take the paste.
    EXPECT_EQ(owner.saves, 4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ClipboardRoutinesLeaveAClipboardHeldElsewhereOpen)
{
    const DWORD effect = DROPEFFECT_MOVE;
    const UINT format = RegisterClipboardFormatW(L"Jam view test block");
    // The test itself holds the clipboard here, in the form's name. A routine that closed it on
    // its way out would take it from its holder, and GetOpenClipboardWindow would no longer name
    // the form.
    ASSERT_TRUE(OpenClipboard(form->Handle()));
    EXPECT_FALSE(SetClipboardBuffer(format, &effect, sizeof(effect)));
    EXPECT_EQ(GetOpenClipboardWindow(), form->Handle());
    // The results do not matter; what counts is that a read leaves the clipboard open for its
    // holder.
    GetClipboardIdList();
    GetClipboardDropEffect();
    EXPECT_EQ(GetOpenClipboardWindow(), form->Handle());
    EmptyClipboard();
    CloseClipboard();

    // Free again: the block is put, and left alone once there.
    EXPECT_TRUE(SetClipboardBuffer(format, &effect, sizeof(effect)));
    const DWORD other = DROPEFFECT_COPY;
    // Reports success because the format is present, but does not replace it: the value read back
    // below is the first one, a move, and not this copy.
    EXPECT_TRUE(SetClipboardBuffer(format, &other, sizeof(other)));
    ASSERT_TRUE(OpenClipboard(form->Handle()));
    // The handle stays the clipboard's property, so the block is locked, read and unlocked but
    // never freed, and it is read before the clipboard is closed.
    HANDLE data = GetClipboardData(format);
    ASSERT_NE(data, nullptr);
    DWORD read = 0;
    memcpy(&read, GlobalLock(data), sizeof(read));
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(read, effect);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST_F(JamView, SetPathDirectSurvivesOddPathsAndJudgesTheirFailures)
{
    ASSERT_TRUE(ShowBoth());
    // Shown; not found (the page, an information line); or another failure (an error line).
    enum Outcome
    {
        Shown,
        NotFound,
        Failed,
    };
    // The paths of 300 characters go beyond the classic limit of MAX_PATH, 260, and must end as
    // not found. %TEMP% is expanded while an unknown variable is not, and an existing file parses
    // well but cannot be browsed, so it counts as a failure.
    struct Case
    {
        std::wstring Path;
        Outcome Result;
    };
    // Quotes are the pane's to take off: a quoted path is no path here.
    const Case cases[] = {
        {L"", Shown},
        {L"\"" + dir.Path() + L"\"", NotFound},
        {L"%UNDEF%", NotFound},
        {L"%TEMP%", Shown},
        {std::wstring(300, L'x'), NotFound},
        {L"C:\\" + std::wstring(300, L'y') + L"\\z", NotFound},
        // The shell parses no such path: an invalid argument, which shows the page.
        {L"\\\\?\\" + dir.Path(), NotFound},
        {L"\\\\?\\", NotFound},
        {L"\\\\nohost\\share", NotFound},
        {L"C:\\nonexistent\\x", NotFound},
        // Parsed, but no folder to browse: never reported as shown.
        {L"::{bogus}", Failed},
        {dir.File(L"a.txt"), Failed},
        {dir.Path(), Shown},
    };
    const std::wstring errorLine = L"ERROR (): TJamSystemShellView.SetPath MESS";
    // Counts the matching lines in all the text captured so far. The loop therefore takes the
    // count before each call and looks at the difference, which is 1 for a failure and 0 for the
    // other two outcomes.
    auto errorLines = [&] {
        const std::wstring text = logCapture.Text();
        size_t n = 0;
        for (size_t at = text.find(errorLine); at != std::wstring::npos; at = text.find(errorLine, at + 1))
            ++n;
        return n;
    };
    for (const Case &c : cases)
    {
        const size_t before = errorLines();
        const TDirectPathResult result = view->SetPathDirect(c.Path, true, true);
        // The result has to be consistent: Shown goes together with S_OK, and both kinds of
        // failure carry an error code. Only the log line tells those two kinds apart.
        EXPECT_EQ(result.Shown, c.Result == Shown) << Rtl::ToUtf8(c.Path);
        EXPECT_EQ(result.Failure == S_OK, c.Result == Shown) << Rtl::ToUtf8(c.Path);
        EXPECT_EQ(errorLines() - before, c.Result == Failed ? 1u : 0u) << Rtl::ToUtf8(c.Path);
        Ui::Application().ProcessMessages();
    }
    // The last case of the table is the folder itself, so after all the failed paths the view must
    // still be able to list its three items.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == 3; }));

    // An empty path is My Computer; the pane's own path answers at once unless forced.
    EXPECT_TRUE(view->SetPathDirect(L"", true).Shown);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return view->SpecialFolder() == TJamSpecialFolder::sfDrives; }));
    FakeOwner owner;
    // A path that cannot be shown makes the shortcut visible. Unforced, it counts as shown merely
    // because it equals the pane's own path; forced, it is really tried and fails.
    owner.path = L"C:\\nonexistent\\x";
    view->SetOwnerPane(&owner);
    EXPECT_TRUE(view->SetPathDirect(owner.path, false).Shown);
    EXPECT_FALSE(view->SetPathDirect(owner.path, true).Shown);
    view->SetOwnerPane(nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, GetAttributesGivesTheItemsExactBits)
{
    ASSERT_TRUE(ShowBoth());
    struct Case
    {
        std::wstring Path;
        uint32_t Attributes;
    };
    // This system's shell makes every file a drop target.
    const uint32_t file = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANDELETE | SFGAO_DROPTARGET;
    const Case cases[] = {
        {L"C:\\", SFGAO_DROPTARGET},
        {dir.File(L"a.txt"), file},
    };
    // The whole value is compared, not single bits, so an attribute too many fails as surely as a
    // missing one.
    for (const Case &c : cases)
    {
        Shl::ShellItem item = Shl::ShellItem::Parse(c.Path);
        ASSERT_TRUE(item.Valid()) << Rtl::ToUtf8(c.Path);
        EXPECT_EQ(view->GetAttributes(item.IdList(), c.Path), c.Attributes) << Rtl::ToUtf8(c.Path);
    }
    Shl::ShellItem computer = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
    ASSERT_TRUE(computer.Valid());
    EXPECT_EQ(view->GetAttributes(computer.IdList(), L"Computer"), uint32_t(SFGAO_CANDELETE | SFGAO_DROPTARGET));
    // Both arguments are needed: without an item list, or with an empty path, the answer is 0 even
    // when the other one is good.
    EXPECT_EQ(view->GetAttributes(nullptr, L"C:\\"), 0u);
    EXPECT_EQ(view->GetAttributes(computer.IdList(), L""), 0u);
}

TEST_F(JamView, DeleteGoesToThePaneFirst)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    FakeOwner owner;
    owner.path = dir.Path();
    view->SetOwnerPane(&owner);
    Select(view, RowOf(view, L"a.txt"));
    int changes = 0;
    view->OnChanged = [&](Ui::TComponent *) { ++changes; };
    view->DeleteSelectedItems(Ui::ssShift);
    EXPECT_EQ(owner.deletes, 1);
    EXPECT_EQ(owner.deleteShift, Ui::TShiftState(Ui::ssShift));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(TestSupport::FileExists(dir.File(L"a.txt")));
}

TEST_F(JamView, CreateDirMakesTheFolderAndMarksItForRenaming)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    FakeOwner owner;
    owner.path = dir.Path();
    view->SetOwnerPane(&owner);
    // Creates the missing parent along with the folder. The new name is only noted here and the
    // editor is due once the list has been filled again, so the flag and the one remembered item
    // are checked instead of an open editor.
    EXPECT_TRUE(view->CreateDir(L"new\\deeper", true));
    EXPECT_TRUE((GetFileAttributesW(dir.File(L"new\\deeper").c_str()) & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(view->fEditLastSelectedFileAfterPopulation);
    ASSERT_EQ(view->fLastSelectedFile.size(), 1u);
    // The folder sub exists from SetUp, so creating it again must be reported as a failure.
    EXPECT_FALSE(view->CreateDir(L"sub", false));
    EXPECT_EQ(view->SpecialFolder(), TJamSpecialFolder::sfFileSystem);
}

TEST_F(JamView, ClearHistoryKeepsOnlyTheShownFolder)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    ASSERT_TRUE(Show(view, dir.File(L"sub"), 0));
    // Two folders have been visited, so a step back is possible. This makes sure that there is
    // something to clear, or the check after it would prove nothing.
    ASSERT_TRUE(view->IsMovePossible(-1));
    view->ClearHistory();
    EXPECT_FALSE(view->IsMovePossible(-1));
    EXPECT_EQ(LowerName(view->IdList()), L"sub");
}

TEST_F(JamView, RulesPaintAfterEveryPathChange)
{
    const COLORREF exeText = 6830483;
    // Each folder gets one file that the rule applies to. They raise the expected counts to 4 in
    // the first folder and 1 in sub.
    TestSupport::WriteBytes(dir.File(L"x.exe"), "data");
    TestSupport::WriteBytes(dir.File(L"sub\\y.exe"), "data");
    TestSupport::TempDir config;
    ZivuvuruConfigurationFolder = config.Path();
    GetColorFilters() = {TColorFilter{true, L".exe", exeText, ColorNotSet}};
    // The lookup is built from the filters, so it has to be rebuilt after they are replaced.
    RebuildColorLookup();
    // Counts the pixels that have exactly the rule's colour. Smoothed edges of the letters get
    // mixed colours and are not counted, so the tests ask only for more than 0. The list handle is
    // fetched at each call because the view may have made a new list for the folder.
    auto painted = [&] {
        InvalidateRect(view->ListViewHandle(), nullptr, TRUE);
        auto pixels = TestSupport::CaptureWindow(view->ListViewHandle());
        size_t n = 0;
        // Four bytes make a pixel, in the order blue, green, red, alpha, while a COLORREF has red
        // in its lowest byte; hence the macros.
        for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
            if (pixels.Bgra[i] == GetBValue(exeText) && pixels.Bgra[i + 1] == GetGValue(exeText) &&
                pixels.Bgra[i + 2] == GetRValue(exeText))
                ++n;
        return n;
    };
    // Goes back to the first folder at the end, so the rule must work on the first listing, after
    // a change of folder and on a return.
    const std::pair<std::wstring, int> steps[] = {{dir.Path(), 4}, {dir.File(L"sub"), 1}, {dir.Path(), 4}};
    for (const auto &[path, items] : steps)
    {
        ASSERT_TRUE(view->SetPathDirect(path, true).Shown);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == items; }));
        EXPECT_GT(painted(), 0u) << Rtl::ToUtf8(path);
    }
    // The filters and the configuration folder are global, so they are reset for the tests that
    // follow; the folder named there is deleted when this test ends.
    FreeColorFilters();
    ZivuvuruConfigurationFolder.clear();
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ALetterKeptFromTheShellStillFindsItsRow)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    view->SelectNone();
    Press(view, 'B');
    EXPECT_EQ(view->SelectedIndex(), RowOf(view, L"b.log"));
    // 'A' is one of the pane's keys, yet typing it still goes to the row.
    Sleep(1100); // the list's type-ahead starts anew after a second
    // Without the pause the list would join the two letters and search for "ba", which no row here
    // begins with.
    Press(view, 'A');
    EXPECT_EQ(view->SelectedIndex(), RowOf(view, L"a.txt"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, RenameOpensAnEditorThatIsEditModeUntilItCloses)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    view->SetFocus();
    EXPECT_FALSE(view->IsEditMode());
    Select(view, RowOf(view, L"b.log"));
    view->ItemRename();
    Ui::Application().ProcessMessages();
    // The list gives its edit box only while a label is being edited and null otherwise, so the
    // handle proves that the editor is open.
    HWND editor = reinterpret_cast<HWND>(SendMessageW(view->ListViewHandle(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_TRUE(view->IsEditMode());
    // Cancelling ends the edit without a new name, which is why the file must still be found under
    // its old one.
    SendMessageW(view->ListViewHandle(), LVM_CANCELEDITLABEL, 0, 0);
    Ui::Application().ProcessMessages();
    view->SetFocus();
    EXPECT_FALSE(view->IsEditMode());
    EXPECT_TRUE(TestSupport::FileExists(dir.File(L"b.log")));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, OpeningAFolderRowAnnouncesTheFolderChange)
{
    for (bool byKey : {false, true})
    {
        SCOPED_TRACE(byKey ? "Enter" : "double click");
        ASSERT_TRUE(Show(view, dir.Path(), 3));
        int announced = 0;
        view->OnBeforeRealRefresh = [&](Ui::TComponent *) { ++announced; };
        const int sub = RowOf(view, L"sub");
        Select(view, sub);
        if (byKey)
            Press(view, VK_RETURN);
        else
        {
            // The message uses the rectangle both ways: left says on input which part of the row
            // is wanted, and all four fields are overwritten with that part's bounds.
            RECT r{};
            r.left = LVIR_LABEL;
            SendMessageW(view->ListViewHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(sub),
                         reinterpret_cast<LPARAM>(&r));
            // A point just inside the label and halfway down the row: a row from 20 to 40 is
            // clicked at 30. The coordinates are relative to the list, as mouse messages expect.
            const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
            HWND list = view->ListViewHandle();
            // Windows reports a double click as down, up, double click, up, and the same order is
            // sent here. The messages go straight to the list, so the real mouse pointer plays no
            // part.
            SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(list, WM_LBUTTONUP, 0, at);
            SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            SendMessageW(list, WM_LBUTTONUP, 0, at);
        }
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return LowerName(view->IdList()) == L"sub"; }));
        EXPECT_EQ(announced, 1);
        // The handler refers to a counter that ends with this round, and the next round browses
        // before it sets its own handler, so it has to be removed here.
        view->OnBeforeRealRefresh = nullptr;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, PasteHereAndTheItemsListedBeforeIt)
{
    ASSERT_TRUE(ShowBoth());
    FakeOwner owner;
    owner.path = dir2.Path();
    view2->SetOwnerPane(&owner);
    struct Case
    {
        uint32_t Attributes;
        std::wstring Path;
        bool Allowed;
    };
    // Two things are needed: the folder must be a drop target and the pane must have a path.
    // Further attributes do no harm, but copy and move rights do not make up for a missing drop
    // target.
    const Case cases[] = {
        {SFGAO_DROPTARGET, dir2.Path(), true},
        {SFGAO_DROPTARGET | SFGAO_CANCOPY, dir2.Path(), true},
        {SFGAO_CANCOPY | SFGAO_CANMOVE, dir2.Path(), false},
        {SFGAO_DROPTARGET, L"", false}, // My Computer
    };
    for (const Case &c : cases)
    {
        view2->AttributesFolder = c.Attributes;
        owner.path = c.Path;
        EXPECT_EQ(view2->AllowPaste(), c.Allowed) << c.Attributes << " " << Rtl::ToUtf8(c.Path);
    }
    owner.path = dir2.Path();

    // Unfiltered, nothing is collected; filtered, every item of the folder.
    view->CollectCurrentItems();
    EXPECT_TRUE(view->CurrentItems.empty());
    EXPECT_FALSE(view->ShowNewItemsAnyway);
    // The filter flag alone makes the difference: the same folder that gave no items above now
    // gives its 3, and new items are to be shown even so.
    view->IsFilteredFile = true;
    view->CollectCurrentItems();
    EXPECT_EQ(view->CurrentItems.size(), 3u);
    EXPECT_TRUE(view->ShowNewItemsAnyway);

    // Text on the clipboard becomes a file of the folder, selected for renaming once listed.
    ASSERT_TRUE(TestSupport::PutClipboardText(form->Handle(), L"pasted"));
    view2->AttributesFolder = SFGAO_DROPTARGET;
    view2->ItemPaste();
    EXPECT_TRUE(TestSupport::FileExists(dir2.File(L"Clipboard File.txt")));
    EXPECT_TRUE(view2->fEditLastSelectedFileAfterPopulation);
    ASSERT_EQ(view2->fLastSelectedFile.size(), 1u);
    // The view writes the text file itself, so the pane is not asked to paste, but the folder
    // state is still saved once.
    EXPECT_EQ(owner.pastes, 0);
    EXPECT_EQ(owner.saves, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ACutSourceWhoseListWentIsForgotten)
{
    ASSERT_TRUE(ShowBoth());
    Select(view, RowOf(view, L"a.txt"));
    view->ItemCut();
    const HWND cutList = view->ListViewHandle();
    ASSERT_EQ(CutSourceListView(), cutList);
    // The view lists another folder in a new list: the old handle names nothing of ours any more.
    ASSERT_TRUE(Show(view, dir.File(L"sub"), 0));
    // The test has meaning only if the view really made a new list; with the old handle still in
    // use, the cut source would rightly remain.
    ASSERT_NE(view->ListViewHandle(), cutList);
    EXPECT_EQ(CutSourceListView(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ACutOrCopyOfNothingLeavesTheLastCutAlone)
{
    ASSERT_TRUE(ShowBoth());
    // The other view holds a real cut, so the attempts that follow have something they could
    // wrongly clear.
    Select(view2, 0);
    view2->ItemCut();
    ASSERT_EQ(CutRows(view2), 1);
    view->SelectNone();
    // With no row selected, neither command may touch the clipboard or the marks. The copy matters
    // most, since a copy of real items would clear the cut.
    for (bool cut : {true, false})
    {
        SCOPED_TRACE(cut ? "cut" : "copy");
        cut ? view->ItemCut() : view->ItemCopy();
        // The clipboard still holds the cut items, and their rows still say so.
        EXPECT_EQ(GetClipboardDropEffect(), DWORD(DROPEFFECT_MOVE));
        EXPECT_EQ(CutRows(view2), 1);
        EXPECT_EQ(CutSourceListView(), view2->ListViewHandle());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, AMalformedIdListBlockGoesToNoOne)
{
    ASSERT_TRUE(ShowBoth());
    FakeOwner owner;
    owner.path = dir2.Path();
    view2->SetOwnerPane(&owner);
    view2->AttributesFolder = SFGAO_DROPTARGET;
    Select(view, RowOf(view, L"a.txt"));
    view->ItemCut();
    std::vector<uint8_t> block = GetClipboardIdList();
    // Guards the subtraction below, which would wrap round for a block shorter than its two-byte
    // terminator.
    ASSERT_GT(block.size(), 2u);
    // The last list loses its terminator: reading it runs past the block.
    block.resize(block.size() - 2);
    ASSERT_TRUE(OpenClipboard(form->Handle()));
    EmptyClipboard();
    CloseClipboard();
    ASSERT_TRUE(SetClipboardBuffer(ClipboardFormats().ShellIdList, block.data(), block.size()));
    // The move effect is one the pane would normally be given, so only the damaged item list can
    // be the reason that the paste stops.
    const DWORD move = DROPEFFECT_MOVE;
    ASSERT_TRUE(SetClipboardBuffer(ClipboardFormats().PreferredDropEffect, &move, sizeof(move)));

    const std::wstring line = L"ERROR (): TJamSystemShellView.ItemPaste MESS";
    auto loggedLines = [&] {
        const std::wstring text = logCapture.Text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::wstring::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    view2->ItemPaste();
    // Neither the pane nor the shell's paste (which would read it in this process) gets the block;
    // the failure is told instead.
    EXPECT_EQ(owner.pastes, 0);
    EXPECT_EQ(loggedLines(), 1u);
    EXPECT_TRUE(TestSupport::FileExists(dir.File(L"a.txt")));
    EXPECT_FALSE(TestSupport::FileExists(dir2.File(L"a.txt")));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ClearingTheHistoryDuringAMoveInItKeepsTheFolderReached)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    ASSERT_TRUE(Show(view, dir.File(L"sub"), 0));
    // A handler of the new listing forgets the history while the move is under way.
    view->OnBeforeFullRefresh = [&](Ui::TComponent *) { view->ClearHistory(); };
    // Goes back from sub to the first folder, and the handler clears the history before that move
    // is complete. The move must still succeed and the view must end up in the folder it was
    // heading for.
    ASSERT_TRUE(view->MoveInHistory(-1));
    view->OnBeforeFullRefresh = nullptr;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == 3; }));
    // The view tells the folder it shows, which a later move starts from.
    EXPECT_TRUE(ILIsEqual(view->IdList(), Shl::ShellItem::Parse(dir.Path()).IdList()));
    // Both answers fit a history that holds sub and then the folder reached, with the view at its
    // end: one step back, none forward.
    EXPECT_TRUE(view->IsMovePossible(-1));
    EXPECT_FALSE(view->IsMovePossible(1));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, ClipboardRoutinesLeaveAClipboardHeldByAnotherThreadOpen)
{
    const UINT format = RegisterClipboardFormatW(L"Jam view test block");
    // The system's clipboard manager may hold the clipboard for a moment.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return OpenClipboard(form->Handle()) != FALSE; }));
    EmptyClipboard();
    CloseClipboard();
    // Two events keep the threads in step: the first says that the holder has tried to open the
    // clipboard, the second lets it close. Without them the calls below might run before the
    // clipboard is held or after it is free.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BOOL open = FALSE, stillOpen = FALSE;
    std::thread holder([&] {
        open = OpenClipboard(nullptr);
        SetEvent(opened);
        WaitForSingleObject(release, INFINITE);
        // Closing succeeds only if this thread still has the clipboard open, so the result tells
        // whether a routine on the other thread closed it meanwhile.
        stillOpen = CloseClipboard();
    });
    WaitForSingleObject(opened, INFINITE);
    // Held without a window, as many programs hold it: neither written to nor closed under them.
    const DWORD effect = DROPEFFECT_MOVE;
    const bool put = open && SetClipboardBuffer(format, &effect, sizeof(effect));
    GetClipboardIdList();
    // The holder is released and joined before the first assertion. A failed ASSERT leaves the
    // test at once, and destroying a thread that was not joined would end the whole program.
    SetEvent(release);
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    ASSERT_TRUE(open);
    EXPECT_FALSE(put);
    EXPECT_TRUE(stillOpen);
}

TEST_F(JamView, APasteMovesTheCutItemsOnceAndASecondPasteOnlyBeeps)
{
    ASSERT_TRUE(ShowBoth());
    FakeOwner owner;
    owner.path = dir2.Path();
    view2->SetOwnerPane(&owner);
    view2->AttributesFolder = SFGAO_DROPTARGET;
    int beeps = 0;
    // Counts the beeps, since the beep is the only sign a refused paste gives here.
    Ui::SetErrorBeepHook([&] { ++beeps; });
    Select(view, RowOf(view, L"a.txt"));
    view->ItemCut();
    ASSERT_EQ(CutRows(view), 1);
    view2->ItemPaste();
    EXPECT_EQ(owner.pastes, 1);
    EXPECT_EQ(owner.pastedOperation, otMove);
    // The cut is spent: nothing on the clipboard asks for a move any more, and no row is marked.
    EXPECT_TRUE(IsClipboardFormatAvailable(ClipboardFormats().PreferredDropEffect));
    // The format stays on the clipboard but its value is now none, so having the format does not
    // mean there is something to paste; the value has to be read.
    EXPECT_EQ(GetClipboardDropEffect(), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(CutRows(view), 0);
    EXPECT_EQ(CutSourceListView(), nullptr);
    EXPECT_EQ(beeps, 0);

    view2->ItemPaste();
    EXPECT_EQ(owner.pastes, 1);
    EXPECT_EQ(beeps, 1);

    // A copy pastes as often as asked.
    view->ItemCopy();
    view2->ItemPaste();
    view2->ItemPaste();
    // One paste of the cut and two of the copy. A copy is not used up by pasting, so the second
    // one reaches the pane again and no beep is added.
    EXPECT_EQ(owner.pastes, 3);
    EXPECT_EQ(owner.pastedOperation, otCopy);
    EXPECT_EQ(beeps, 1);
    // The hook counts in a local variable, so it must be gone before this test returns.
    Ui::SetErrorBeepHook(nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamView, TheListKeepsTheFocusThroughADelete)
{
    ASSERT_TRUE(Show(view, dir.Path(), 3));
    // The top-level window stands for the place where a closing dialog may leave the focus instead
    // of on the list.
    const HWND root = GetAncestor(view->Handle(), GA_ROOT);
    FakeOwner owner;
    owner.path = dir.Path();
    struct Case
    {
        const char *Route;
        bool Owned;      // a pane takes the delete first
        bool Taken;      // and does it (otherwise the folder's own verb does, as for a virtual folder)
        HWND FocusAfter; // where the pane's delete left the focus
        const wchar_t *Name;
    };
    const Case cases[] = {
        {"path delete", false, false, nullptr, L"a.txt"},
        {"folder's verb", true, false, nullptr, L"b.log"},
        // The system's questions give the focus back to the window, or to nothing.
        {"pane, focus on the window", true, true, root, L"sub"},
        {"pane, focus nowhere", true, true, nullptr, L"sub"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Route);
        owner.takeDelete = c.Taken;
        // Set anew for each round because it refers to that round's case. It moves the focus off
        // the list while the delete is still running, which the view has to make good afterwards.
        owner.onDelete = [&] {
            if (c.Taken)
                ::SetFocus(c.FocusAfter);
        };
        view->SetOwnerPane(c.Owned ? &owner : nullptr);
        Select(view, RowOf(view, c.Name));
        view->SetFocus();
        ASSERT_EQ(GetFocus(), view->ListViewHandle());
        {
            // The system asks before it deletes for good; its question takes the focus while it shows.
            TestSupport::DialogAnswerer answer(L"Confirm file deletion", L"&Yes");
            view->DeleteSelectedItems(Ui::ssShift);
            if (!c.Taken)
            {
                EXPECT_TRUE(answer.Seen());
                EXPECT_FALSE(TestSupport::FileExists(dir.File(c.Name)));
            }
        }
        // Lets pending messages run first, so the check sees where the focus finally settles.
        Ui::Application().ProcessMessages();
        EXPECT_EQ(GetFocus(), view->ListViewHandle());
    }
    view->SetOwnerPane(nullptr);
    // Three of the four rounds have a pane, and the one in which it declines counts too, because
    // it is asked before the folder's own verb runs.
    EXPECT_EQ(owner.deletes, 3);
    EXPECT_TRUE(errors.empty());
}
