// The program picker on real windows over roots of the test's own: "Please wait" until the loader
// hands over, the rows, the search, the keys, and a choice that ends in "Add to Favorites".
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>

#include "Common/Utils.h"
#include "Folder/ListHost.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SlimScrollBar.h"
#include "Select/Collection.h"
#include "Select/Container.h"
#include "Select/Item.h"
#include "Select/LinkCache.h"
#include "Select/Menu.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/MenuTestAccess.h"
#include "tests/Select/SelectTestSupport.h"
#include "tests/Support/Screenshot.h"

using namespace SelectTest;

namespace
{

// Each test gets a private Start Menu folder, a gate that can hold the gathering of programs, and
// a list of exceptions. The hooks it sets belong to the process and not to the fixture, so
// whatever SetUp installs, TearDown has to take out again.
class Picker : public FavoritesTest::FavoritesFixture
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        // Exceptions that reach the application's handler are collected here, and TearDown expects
        // the list to be empty, so a failure inside a message handler still fails the test. The
        // handler captures this fixture and must be removed before the fixture goes.
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        Ui::Application().ResetTerminated();
        WriteFavorites(""); // none: the first run's defaults would stand in the way
        // A manual-reset event that starts signalled. An open gate lets any number of gatherings
        // through until a test resets it, where an auto-reset event would let one wait pass and
        // then hold the next.
        gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        start = dir.File(L"Start\\");
        // The numbers are padded to two digits, so that sorting the names as text keeps them in
        // number order: "Program 02" comes before "Program 10". With "Browse..." on top these
        // twelve shortcuts make thirteen rows.
        for (int i = 1; i <= 12; ++i)
        {
            const std::wstring n = (i < 10 ? L"0" : L"") + std::to_wstring(i);
            MakeShortcut(start, L"Program " + n, MakeFile(dir.File(L"Programs\\prog" + n + L".exe")));
        }
        // The wait sits where the loader asks for its roots, so closing the gate holds a gathering
        // before it has found anything. Tests go on using the picker meanwhile, so this must not
        // run on their thread. The limit of 20 seconds ends the wait if the gate is never opened.
        SelectTesting::SetRoots([this] {
            WaitForSingleObject(gate, 20000);
            return std::vector<TProgramRoot>{{start, ptStartMenu}};
        });
        SelectTesting::SetWorkspaceWindowFinder([] { return HWND(nullptr); });
        SelectTesting::SetBlockName(L"QzSelectPickerNoBlock");
        SelectTesting::SetLinkCacheFile(dir.File(L"ProgramLinks.ini"));
        // A gathering still under way would upset the count of loaders and the rows. A fatal
        // failure here makes GoogleTest skip the test's body, while TearDown still runs.
        ASSERT_TRUE(WaitForLoader());
    }
    void TearDown() override
    {
        // The gate opens first: a test that stopped early may have left it closed, and the loader
        // would then sit in its wait. The loader must be done before the hooks are taken out and
        // the handle it waits on is closed.
        SetEvent(gate);
        WaitForLoader();
        // The picker's window outlives its closing, so it is freed here; otherwise the next test
        // would reopen this one with its rows and search.
        if (TfrmSelectMenu *form = SelectMenu())
            Ui::FreeAndNil(form);
        SelectTesting::SetRoots(nullptr);
        SelectTesting::SetWorkspaceWindowFinder(nullptr);
        SelectTesting::SetBlockName(L"");
        SelectTesting::SetLinkCacheFile(L"");
        SelectRowTesting::SetSelectFile(nullptr);
        CloseHandle(gate);
        // What is still queued runs while the handler is in place, so that a late exception is
        // recorded too. Only then is the handler removed and the list judged.
        Ui::Application().ProcessMessages();
        Ui::Application().OnException = nullptr;
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors.front());
        FavoritesFixture::TearDown();
    }

    // Opens the picker and waits for its rows.
    TfrmSelectMenu &OpenLoaded()
    {
        ShowSelectMenu(true, true, L"");
        // These checks are EXPECT and not ASSERT because GoogleTest's fatal macros return without
        // a value, which a function returning a reference cannot do.
        EXPECT_TRUE(WaitForLoader());
        TfrmSelectMenu *form = SelectMenu();
        EXPECT_NE(form, nullptr);
        // The loader's end does not mean the window has dealt with it: messages left in the queue
        // are handled here, before the test looks at the rows.
        Ui::Application().ProcessMessages();
        return *form;
    }
    static void PressKey(HWND wnd, WORD key)
    {
        // The keys are posted, not sent, so they pass through the application's message loop like
        // real ones, and a letter can become a character on the way. They go to the given window
        // whether or not it has the focus.
        PostMessageW(wnd, WM_KEYDOWN, key, 1);
        PostMessageW(wnd, WM_KEYUP, key, 0xC0000001);
        Ui::Application().ProcessMessages();
    }
    // With no active row this gives a text that no expected caption equals, so a comparison fails
    // with a readable message instead of reading through a null pointer.
    static std::wstring ActiveText(const TSelectContainer &list)
    {
        return list.ActiveItem() ? list.ActiveItem()->Caption() : L"(none)";
    }

    HANDLE gate = nullptr;
    std::wstring start;
    // Filled by the OnException handler; TearDown reports the first message only.
    std::vector<std::wstring> errors;
};

} // namespace

TEST_F(Picker, ShowsPleaseWaitThenTheRowsWithBrowseOnTop)
{
    // Closed before the opening, so the loader cannot finish ahead of the checks on the waiting
    // state, however fast the machine is.
    ResetEvent(gate);
    ShowSelectMenu(true, true, L"");
    TfrmSelectMenu *form = SelectMenu();
    ASSERT_NE(form, nullptr);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->scrlbxFavorites->Visible());
    EXPECT_FALSE(form->edtSearch->Enabled());
    EXPECT_EQ(form->pnlMain->Caption(), L"Please wait");
    EXPECT_EQ(form->Container->Count(), 0);
    wchar_t className[64] = {};
    GetClassNameW(form->Handle(), className, 64);
    EXPECT_STREQ(className, L"TfrmSelectMenu");
    EXPECT_TRUE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"select-picker-wait"));

    SetEvent(gate);
    ASSERT_TRUE(WaitForLoader());
    Ui::Application().ProcessMessages();
    // The same window must go from waiting to loaded; the checks below go on using the pointer
    // taken before the gate opened.
    ASSERT_EQ(SelectMenu(), form);
    EXPECT_TRUE(form->scrlbxFavorites->Visible());
    EXPECT_TRUE(form->edtSearch->Enabled());
    const std::vector<std::wstring> rows = form->Container->ShownTexts();
    // "Browse...", the twelve shortcuts and at least one running program make 14.
    ASSERT_GE(rows.size(), 14u);
    EXPECT_EQ(rows[0], L"Browse...");
    EXPECT_EQ(rows[1].substr(0, 8), L"Program ");
    // Start Menu rows before the running programs.
    const auto firstRunning = std::find_if(rows.begin(), rows.end(), [](const std::wstring &r) {
        // A shortcut's row reads like "Program 07 (prog07.exe)" and ends in a parenthesis, so a
        // row that ends in ".exe" and has no "(" is taken for a running program.
        return Rtl::EndsText(L".exe", r) && r.find(L'(') == std::wstring::npos;
    });
    // Row 0 is "Browse..." and rows 1 to 12 are the shortcuts, so the first running program can
    // stand at 13 at the earliest.
    EXPECT_GE(firstRunning - rows.begin(), 13);
    // The row windows carry their text.
    TSelectMenuItem *top = form->Container->TopRow();
    wchar_t text[64] = {};
    GetWindowTextW(top->Handle(), text, 64);
    EXPECT_STREQ(text, L"Browse...");
    GetClassNameW(top->Handle(), className, 64);
    EXPECT_STREQ(className, L"TSelectMenuItem");
    GetClassNameW(form->Container->Handle(), className, 64);
    EXPECT_STREQ(className, L"TSelectContainer");

    // More than eleven rows: eleven show and the rest scroll.
    const int panel = form->pnlTop->Height();
    // The window stops growing at eleven rows, while the container below keeps the height of them
    // all: with 14 rows it is three rows taller than the part that shows, and that is what there
    // is to scroll.
    EXPECT_EQ(form->ClientHeight(), panel + 11 * MenuRowHeight + 2);
    EXPECT_EQ(form->Container->Height(), static_cast<int>(rows.size()) * MenuRowHeight);
    // They scroll by a slim bar beside them, not by the system's bar.
    EXPECT_FALSE(GetWindowLongW(form->scrlbxFavorites->Handle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(form->sbrList->Visible());
    EXPECT_EQ(form->sbrList->Height(), form->scrlbxFavorites->Height());
    // The bar takes its width away from the rows and does not lie over them, so the two widths
    // together fill the panel.
    EXPECT_EQ(top->Width() + form->sbrList->Width(), form->pnlMain->ClientWidth());
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"select-picker-rows"));

    // Fewer rows: the window takes their height.
    form->edtSearch->SetText(L"program 07");
    Ui::Application().ProcessMessages();
    // While searching, "Browse..." stays in, at the bottom.
    EXPECT_EQ(form->Container->ShownTexts(), (std::vector<std::wstring>{L"Program 07 (prog07.exe)", L"Browse..."}));
    EXPECT_EQ(form->ClientHeight(), panel + 2 * MenuRowHeight + 2);
    // Nothing to scroll: no bar, and the rows take its width.
    EXPECT_FALSE(form->sbrList->Visible());
    EXPECT_EQ(form->Container->TopRow()->Width(), form->pnlMain->ClientWidth());
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"select-picker-search"));
    // A text no program matches still leaves "Browse...", so the list does not become empty and
    // the window keeps the height of one row.
    form->edtSearch->SetText(L"qqqzzzxxx");
    Ui::Application().ProcessMessages();
    EXPECT_EQ(form->Container->ShownTexts(), std::vector<std::wstring>{L"Browse..."});
    EXPECT_EQ(form->ClientHeight(), panel + MenuRowHeight + 2);
}

TEST_F(Picker, ALetterTypedInTheListFiltersAndEscClearsThenCloses)
{
    TfrmSelectMenu &form = OpenLoaded();
    const int all = form.Container->Count();
    // The focus is put on the list on purpose: the letter has to be handled there and passed on to
    // the search box, which must hold the focus afterwards.
    form.Container->SetFocus();
    Ui::Application().ProcessMessages();
    // The virtual key G without Shift types a small letter, so the search becomes "g".
    PressKey(form.Container->Handle(), 'G');
    EXPECT_EQ(form.edtSearch->Text(), L"g");
    EXPECT_EQ(form.Container->SearchText, L"g");
    EXPECT_TRUE(form.edtSearch->Focused());
    form.edtSearch->SetText(L"program 1");
    Ui::Application().ProcessMessages();
    EXPECT_LT(form.Container->Count(), all);

    // What Esc does depends on the search box: with text in it, the text is cleared and all rows
    // come back, and the picker stays open. The second Esc finds the box empty and closes it.
    PressKey(form.edtSearch->Handle(), VK_ESCAPE);
    EXPECT_EQ(form.edtSearch->Text(), L"");
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Container->Count(), all);
    PressKey(form.edtSearch->Handle(), VK_ESCAPE);
    EXPECT_FALSE(form.Visible());
}

TEST_F(Picker, UpAndDownWrapAround)
{
    TfrmSelectMenu &form = OpenLoaded();
    TSelectContainer &list = *form.Container;
    HWND edit = form.edtSearch->Handle();
    EXPECT_EQ(list.ActiveItem(), nullptr);
    PressKey(edit, VK_DOWN);
    EXPECT_EQ(ActiveText(list), L"Browse...");
    PressKey(edit, VK_DOWN);
    EXPECT_EQ(ActiveText(list).substr(0, 8), L"Program ");
    // From the second row the first Up goes to "Browse..." and the next one goes past the top,
    // which lands on the bottom row.
    PressKey(edit, VK_UP);
    PressKey(edit, VK_UP);
    EXPECT_EQ(list.ActiveItem(), list.BottomRow());
    const int bottomTop = list.BottomRow()->Top();
    // A row's top is the height of the rows above it. With 14 rows the bottom one starts at 13 row
    // heights, beyond the eleven that show, so the list must have scrolled; the comparison ties
    // both facts together for any number of rows.
    EXPECT_EQ(form.scrlbxFavorites->VertPosition() > 0, bottomTop > 11 * MenuRowHeight)
        << "the bottom row is scrolled into view";
    // The bar follows the keys' scrolling.
    const Ui::TSlimThumb end = form.sbrList->Thumb();
    // At the end of the list the thumb's lower edge meets the end of the bar exactly, with no
    // pixel lost to rounding.
    EXPECT_EQ(end.Top + end.Height, form.sbrList->Height());
    PressKey(edit, VK_DOWN);
    EXPECT_EQ(ActiveText(list), L"Browse...");
    EXPECT_EQ(form.scrlbxFavorites->VertPosition(), 0);
    EXPECT_EQ(form.sbrList->Thumb().Top, 0);
}

// The bar is for a hand: a press below its thumb pages the rows, dragging the thumb to the end shows
// the bottom row, and a press above it pages back; the rows that come into view show.
TEST_F(Picker, TheBarBesideTheRowsScrollsThemByHand)
{
    TfrmSelectMenu &form = OpenLoaded();
    TSelectContainer &list = *form.Container;
    Ui::TSlimScrollBar &bar = *form.sbrList;
    ASSERT_TRUE(bar.Visible());
    HWND wnd = bar.Handle();
    const int x = bar.Width() / 2;
    // The messages are sent straight to the bar, with the position in its own client coordinates.
    // On release the left button is no longer down, so its flag is left out of wParam.
    auto press = [&](UINT msg, int y) {
        SendMessageW(wnd, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
        Ui::Application().ProcessMessages();
    };
    // A row scrolled out of view is not Visible, although it still counts among the container's
    // rows. The test uses this to tell which rows have come into view.
    ASSERT_FALSE(list.BottomRow()->Visible()) << "the bottom row starts out of view";

    // The lowest pixel inside the bar. The list is at its top, so the thumb lies above this point
    // and the press pages down instead of taking hold of the thumb.
    press(WM_LBUTTONDOWN, bar.Height() - 1);
    press(WM_LBUTTONUP, bar.Height() - 1);
    EXPECT_GT(form.scrlbxFavorites->VertPosition(), 0);
    EXPECT_GT(bar.Thumb().Top, 0);

    // Read again, because paging has moved the thumb. One pixel below its top is inside it, so the
    // next press starts a drag.
    const Ui::TSlimThumb thumb = bar.Thumb();
    press(WM_LBUTTONDOWN, thumb.Top + 1);
    // The mouse goes 100 pixels past the end of the bar; the thumb must stop at the end, and the
    // rows with it.
    press(WM_MOUSEMOVE, bar.Height() + 100);
    press(WM_LBUTTONUP, bar.Height() + 100);
    EXPECT_TRUE(list.BottomRow()->Visible());
    RECT row{}, view{};
    GetWindowRect(list.BottomRow()->Handle(), &row);
    GetWindowRect(form.scrlbxFavorites->Handle(), &view);
    EXPECT_EQ(row.bottom, view.bottom) << "the bottom row ends where the list does";
    EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"select-picker-scrolled"));

    // A press at 0 pages back only while the thumb starts lower than that; once the thumb is at
    // the top, the press would land on it. The check that each press lowers the position keeps the
    // loop from running for ever.
    while (form.scrlbxFavorites->VertPosition() > 0 && bar.Thumb().Top > 0)
    {
        const int before = form.scrlbxFavorites->VertPosition();
        press(WM_LBUTTONDOWN, 0);
        press(WM_LBUTTONUP, 0);
        ASSERT_LT(form.scrlbxFavorites->VertPosition(), before);
    }
    EXPECT_EQ(form.scrlbxFavorites->VertPosition(), 0);
    EXPECT_TRUE(list.TopRow()->Visible());
    EXPECT_FALSE(list.BottomRow()->Visible());
}

TEST_F(Picker, BrowseCancelledChangesNothing)
{
    TfrmSelectMenu &form = OpenLoaded();
    const std::string stored = TestSupport::ReadBytes(FileName());
    int asked = 0, edited = 0;
    // An empty path stands for a dialog that was cancelled. Counting the calls shows that Browse
    // did ask, so the unchanged favourites are not simply the result of a key that did nothing.
    SelectRowTesting::SetSelectFile([&](HWND) {
        ++asked;
        return std::wstring();
    });
    FolderEditorTesting::SetFavoriteHook([&](TFavorite &, const std::wstring &) {
        ++edited;
        return true;
    });
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    ASSERT_EQ(ActiveText(*form.Container), L"Browse...");
    PressKey(form.edtSearch->Handle(), VK_RETURN);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(edited, 0);
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(TestSupport::ReadBytes(FileName()), stored);
}

TEST_F(Picker, TwoQuickOpeningsRunOneLoaderAndTheLaterPickerGetsTheRows)
{
    ResetEvent(gate);
    // The count runs on over the tests in the process, so only its growth is compared.
    const int before = SelectTesting::LoadersStarted();
    ShowSelectMenu(true, true, L"");
    // The gate is still closed, so the first loader cannot have ended: this opening comes while a
    // gathering is under way and has to share it.
    ShowSelectMenu(true, true, L"");
    EXPECT_EQ(SelectTesting::LoadersStarted(), before + 1);
    TfrmSelectMenu *second = SelectMenu();
    ASSERT_NE(second, nullptr);
    SetEvent(gate);
    ASSERT_TRUE(WaitForLoader());
    Ui::Application().ProcessMessages();
    EXPECT_GE(second->Container->Count(), 14);
    EXPECT_EQ(second->Container->ShownTexts().front(), L"Browse...");
}

TEST_F(Picker, ChoosingRunningNotepadAddsItToTheFavorites)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the show mode below is ignored. Notepad starts minimised and does not take
    // the activation from the test's windows.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION process{};
    // Kept in a string of its own because CreateProcessW may write into the command line it is
    // given; a literal must not be passed there.
    std::wstring command = L"C:\\windows\\system32\\notepad.exe";
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    // Returns once the new process waits for input, or after five seconds, so that the program is
    // up before the picker gathers what is running.
    WaitForInputIdle(process.hProcess, 5000);

    std::wstring editedPath, editedCaption, title;
    // The hook stands in for the editor and notes what it was handed. Returning true accepts the
    // entry, which is why one stored path is expected at the end.
    FolderEditorTesting::SetFavoriteHook([&](TFavorite &edited, const std::wstring &t) {
        editedPath = edited.Path;
        editedCaption = edited.Caption;
        title = t;
        return true;
    });
    TfrmSelectMenu &form = OpenLoaded();
    form.edtSearch->SetText(L"running: notepad");
    Ui::Application().ProcessMessages();
    TSelectMenuItem *row = nullptr;
    // The search may leave other rows as well, such as "Browse...", so the row is chosen by its
    // type and its caption, not by its position.
    for (TSelectMenuItem *r : form.Container->VisibleRows())
        if (r->ProgramItem.ItemType == ptRunning && Rtl::SameText(r->ProgramItem.Caption, L"notepad.exe"))
            row = r;
    ASSERT_NE(row, nullptr) << "no running notepad among the rows";
    EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"select-picker-notepad"));
    form.Container->SetActiveItem(row);
    PressKey(form.edtSearch->Handle(), VK_RETURN);

    // The path the system gives for the running program: a 32-bit process started from "system32" runs
    // from the folder of 32-bit programs, and that is the file the favourite must start.
    wchar_t image[MAX_PATH] = {};
    // On the way in this is the size of the buffer in characters; the call replaces it with the
    // length of the path.
    DWORD imageLength = MAX_PATH;
    ASSERT_TRUE(QueryFullProcessImageNameW(process.hProcess, 0, image, &imageLength));
    // From here on the variable holds the path the system reports, the one the favourite is
    // compared with, and no longer the command that was started. It is asked for while the process
    // still runs.
    command = image;
    TerminateProcess(process.hProcess, 0);
    // TerminateProcess only starts the ending, so the test waits for the process to be gone before
    // it closes the handles.
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    EXPECT_EQ(title, L"Add to Favorites");
    EXPECT_TRUE(Rtl::SameText(editedPath, command)) << Rtl::ToUtf8(editedPath);
    EXPECT_EQ(editedCaption, L"notepad.exe");
    ASSERT_EQ(Paths().size(), 1u);
    EXPECT_TRUE(Rtl::SameText(Paths()[0], command));
    // Both sides are put in lower case, since the stored path and the system's may differ in case
    // only.
    EXPECT_NE(Rtl::LowerCase(Rtl::FromUtf8(TestSupport::ReadBytes(FileName()))).find(Rtl::LowerCase(command)),
              std::wstring::npos);
}

TEST_F(Picker, ReopenedItShowsTheRowsAtOnceAndTheShortcutAddedMeanwhileWhenTheGatheringEnds)
{
    TfrmSelectMenu &form = OpenLoaded();
    const std::vector<std::wstring> before = form.Container->ShownTexts();
    ASSERT_GE(before.size(), 14u);
    // Kept as a pointer, to find out later whether the refill uses the same row object or builds
    // another.
    TSelectMenuItem *keptRow = form.Container->TopRow();
    // This search is left in place when the picker closes, so that the empty box and the full list
    // after the reopening prove that it was reset.
    form.edtSearch->SetText(L"program 0");
    Ui::Application().ProcessMessages();
    form.Close();
    Ui::Application().ProcessMessages();
    ASSERT_FALSE(form.Visible());
    // Made while the picker is hidden: the rows kept from the last gathering cannot include it,
    // and the next gathering must.
    MakeShortcut(start, L"Program 13", MakeFile(dir.File(L"Programs\\prog13.exe")));

    // The gathering is held: what shows is the last one's, whole, with an empty search.
    ResetEvent(gate);
    ShowSelectMenu(true, true, L"");
    ASSERT_EQ(SelectMenu(), &form) << "the window is kept";
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.scrlbxFavorites->Visible());
    EXPECT_TRUE(form.edtSearch->Enabled());
    EXPECT_EQ(form.edtSearch->Text(), L"");
    EXPECT_EQ(form.Container->ShownTexts(), before);
    EXPECT_EQ(form.Container->ActiveItem(), nullptr);
    EXPECT_EQ(form.ClientHeight(), form.pnlTop->Height() + 11 * MenuRowHeight + 2);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"select-picker-reopened"));

    SetEvent(gate);
    ASSERT_TRUE(WaitForLoader());
    Ui::Application().ProcessMessages();
    // The whole list is compared, not just the new row: the refill has to put "Program 13" right
    // after "Program 12" and leave the order of all the others alone.
    std::vector<std::wstring> expected = before;
    expected.insert(std::find(expected.begin(), expected.end(), L"Program 12 (prog12.exe)") + 1,
                    L"Program 13 (prog13.exe)");
    EXPECT_EQ(form.Container->ShownTexts(), expected);
    EXPECT_EQ(form.Container->TopRow(), keptRow) << "a program listed before keeps its row";

    // A search finds the new one, and choosing it starts "Add to Favorites" with it.
    std::wstring editedPath;
    FolderEditorTesting::SetFavoriteHook([&](TFavorite &edited, const std::wstring &) {
        editedPath = edited.Path;
        return true;
    });
    form.edtSearch->SetText(L"program 13");
    Ui::Application().ProcessMessages();
    ASSERT_EQ(form.Container->ShownTexts(), (std::vector<std::wstring>{L"Program 13 (prog13.exe)", L"Browse..."}));
    // While searching, "Browse..." stands at the bottom, so a single Down reaches the new program.
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    PressKey(form.edtSearch->Handle(), VK_RETURN);
    EXPECT_TRUE(Rtl::SameText(editedPath, dir.File(L"Programs\\prog13.exe"))) << Rtl::ToUtf8(editedPath);
}

TEST_F(Picker, RenderedAt96And144Dpi)
{
    TfrmSelectMenu &form = OpenLoaded();
    form.edtSearch->SetText(L"program");
    Ui::Application().ProcessMessages();
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    const std::wstring active = ActiveText(*form.Container);
    // 96 is the size the window already has, so the first pass checks the unscaled layout and the
    // second the same rules after scaling.
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(dpi);
        if (dpi != 96)
            form.ScaleForDpi(dpi);
        Ui::Application().ProcessMessages();
        // Eleven whole rows of the new height fill the list, the active one still active.
        TSelectContainer &list = *form.Container;
        // MulDiv rounds to the nearest whole pixel. At 144 the factor is one and a half, so the 2
        // pixels used below become 3.
        const int rowHeight = MulDiv(MenuRowHeight, dpi, 96);
        EXPECT_EQ(list.RowHeight(), rowHeight);
        // The window scales as a whole: its rows may round to a pixel off.
        EXPECT_NEAR(form.ClientHeight(), form.pnlTop->Height() + 11 * rowHeight + MulDiv(2, dpi, 96), 1);
        ASSERT_NE(list.RowAt(11), nullptr);
        // RowAt counts from 1: the eleventh row has ten rows above it.
        EXPECT_EQ(list.RowAt(11)->Top(), 10 * rowHeight);
        EXPECT_EQ(list.RowAt(11)->Height(), rowHeight);
        EXPECT_LE(list.RowAt(11)->Top() + rowHeight, form.scrlbxFavorites->ClientHeight() + 1);
        EXPECT_EQ(list.Height(), list.Count() * rowHeight);
        EXPECT_EQ(ActiveText(list), active);
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"select-picker-" + std::to_wstring(dpi)));
    }
    form.ScaleForDpi(96);
}

TEST_F(Picker, RepaintedRowsCopyTheirIconsWithoutBlendingThemAgain)
{
    TfrmSelectMenu &form = OpenLoaded();
    auto paintAll = [&form] {
        // The painting is done before this call returns, so the count of blends can be read right
        // after it.
        RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    paintAll();
    TPickerImages *images = GetPickerImages();
    ASSERT_NE(images, nullptr);
    // The first painting has blended the icons; from here on, repainting and even closing and
    // reopening must not raise the count.
    const int blends = images->Blends();
    EXPECT_GT(blends, 0) << "the rows show icons";
    paintAll();
    form.Close();
    Ui::Application().ProcessMessages();
    ShowSelectMenu(true, true, L"");
    paintAll();
    EXPECT_EQ(images->Blends(), blends);
    // The active row's background is another one: its icon is blended once over it.
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    paintAll();
    const int active = images->Blends();
    EXPECT_LE(active, blends + 1);
    // The active row is left and entered again. Its icon has by now been blended over both
    // backgrounds, so neither change may cost another blend.
    PressKey(form.edtSearch->Handle(), VK_UP);
    PressKey(form.edtSearch->Handle(), VK_DOWN);
    paintAll();
    EXPECT_EQ(images->Blends(), active);
}

TEST_F(Picker, OpensUnderTheMouseAndInsideTheWorkArea)
{
    TfrmSelectMenu &form = OpenLoaded();
    // Measured on the loaded picker, and valid for each opening below because the same window is
    // shown again with the same rows.
    const SIZE size{form.Width(), form.Height()};
    form.Close();
    Ui::Application().ProcessMessages();
    POINT origin{};
    GetCursorPos(&origin);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const RECT work = info.rcWork;
    // Windows 10 and later draw an invisible border of 7 pixels that may lie beyond the work area.
    const int margin = Rtl::OsVersion().major > 9 ? 7 : 0;
    struct Case
    {
        const char *Where;
        POINT Cursor;
        POINT TopLeft;
    };
    const POINT middle{(work.left + work.right) / 2, (work.top + work.bottom) / 3};
    const Case cases[] = {
        {"middle", middle, {middle.x - size.cx / 2, middle.y + 5}},
        {"bottom right",
         {work.right - 2, work.bottom - 2},
         {work.right + margin - size.cx, work.bottom + margin - size.cy}},
        {"top left", {work.left, work.top}, {work.left - margin, work.top + 5}},
    };
    int checked = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Where);
        SetCursorPos(c.Cursor.x, c.Cursor.y);
        POINT at{};
        GetCursorPos(&at);
        if (at.x != c.Cursor.x || at.y != c.Cursor.y)
            continue; // a desktop without a mouse keeps its cursor at the top left
        ++checked;
        ShowSelectMenu(true, true, L"");
        Ui::Application().ProcessMessages();
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        EXPECT_EQ(r.left, c.TopLeft.x);
        EXPECT_EQ(r.top, c.TopLeft.y);
        EXPECT_EQ(r.right - r.left, size.cx);
        form.Close();
        Ui::Application().ProcessMessages();
    }
    SetCursorPos(origin.x, origin.y);
    // Cases whose cursor could not be placed are skipped, so this keeps the test from passing
    // without having checked a single position.
    EXPECT_GT(checked, 0);
}

// A reopening paints the popup as one picture: what shows then is what each window paints itself,
// the search box with its text and frame included.
TEST_F(Picker, AReopeningShowsWhatTheWindowsPaintThemselves)
{
    TfrmSelectMenu &form = OpenLoaded();
    form.Close();
    Ui::Application().ProcessMessages();
    for (const wchar_t *search : {L"", L"program 1"})
    {
        SCOPED_TRACE(Rtl::ToUtf8(search));
        ShowSelectMenu(true, true, search);
        // Asked before any messages are run, because those would paint whatever is still
        // outstanding and hide a row that ShowSelectMenu had left unpainted.
        EXPECT_FALSE(GetUpdateRect(form.Container->TopRow()->Handle(), nullptr, FALSE))
            << "the rows painted with the popup";
        // With a search the first row is made active too, so the comparison also covers the
        // background of an active row.
        if (*search)
            PressKey(form.edtSearch->Handle(), VK_DOWN);
        Ui::Application().ProcessMessages();
        const TestSupport::WindowPixels shown = TestSupport::ScreenPixels(form.Handle(), false);
        ASSERT_FALSE(shown.Bgra.empty());
        // The screen is captured before and after this forced painting. Backgrounds and frames are
        // included, so a difference in a window's border would show as well as one in its content.
        RedrawWindow(form.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const TestSupport::WindowPixels painted = TestSupport::ScreenPixels(form.Handle(), false);
        EXPECT_TRUE(shown.Bgra == painted.Bgra);
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), *search ? L"select-picker-reopened-search"
                                                                       : L"select-picker-reopened-all"));
        form.Close();
        Ui::Application().ProcessMessages();
    }
}

// The picture of a showing is kept: a reopening paints again only the windows that changed while the
// picker was hidden, none when none did, and what shows is still what the windows paint themselves.
TEST_F(Picker, AReopeningPaintsAgainOnlyWhatChangedMeanwhile)
{
    TfrmSelectMenu &form = OpenLoaded();
    form.Close();
    Ui::Application().ProcessMessages();
    // The gathering each opening starts is held: its refill would change the rows as well.
    ResetEvent(gate);
    // One complete showing with the gate closed comes before the cases, so that the first of them,
    // where nothing changes, has a finished picture to compare with.
    ShowSelectMenu(true, true, L"");
    Ui::Application().ProcessMessages();
    form.Close();
    Ui::Application().ProcessMessages();
    auto renameRow = [&form](int position, const wchar_t *caption) {
        auto *row = static_cast<TSelectMenuItem *>(form.Container->RowAt(position));
        ASSERT_NE(row, nullptr);
        // A copy of the row's program with only the caption replaced; the rest of the row stays as
        // it was.
        TProgramItem item = row->ProgramItem;
        item.Caption = caption;
        row->SetProgram(item, L"");
    };
    struct Case
    {
        const char *What;
        std::function<void()> Change;
        const wchar_t *Search;
        bool PaintsAgain;
    };
    // The order matters: the cases run on one window, and each starts from what the one before
    // left behind. "Nothing again" shows that the renamed row was painted once and then kept. A
    // change to a row out of view must cost no painting.
    const Case cases[] = {
        {"nothing", [] {}, L"", false},
        {"a row renamed", [&] { renameRow(3, L"Renamed while hidden"); }, L"", true},
        {"nothing again", [] {}, L"", false},
        {"the row active when it closed", [&] { form.Container->SetActiveItem(form.Container->TopRow()); }, L"", true},
        {"the bottom row renamed, out of view", [&] { renameRow(form.Container->Count(), L"Far down"); }, L"", false},
        {"another search", [] {}, L"program 1", true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.What);
        c.Change();
        // Reset after the change and right before the opening, so that only windows painted for
        // this reopening are counted.
        SelectMenuTesting::ResetWindowsComposed();
        ShowSelectMenu(true, true, c.Search);
        EXPECT_EQ(SelectMenuTesting::WindowsComposed() > 0, c.PaintsAgain);
        EXPECT_FALSE(GetUpdateRect(form.Container->TopRow()->Handle(), nullptr, FALSE))
            << "the rows painted with the popup";
        Ui::Application().ProcessMessages(); // the search box paints itself
        const TestSupport::WindowPixels shown = TestSupport::ScreenPixels(form.Handle(), false);
        ASSERT_FALSE(shown.Bgra.empty());
        RedrawWindow(form.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const TestSupport::WindowPixels painted = TestSupport::ScreenPixels(form.Handle(), false);
        EXPECT_TRUE(shown.Bgra == painted.Bgra);
        form.Close();
        Ui::Application().ProcessMessages();
    }
}

namespace
{

// Another program's window: counts the times it is made the active window.
struct OtherProgram
{
    // Static, because Windows calls the procedure without an object; ChooseAddProgram sets it back
    // to 0 before the part that counts.
    static inline int Activations = 0;
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // The low word tells how the window is being activated; the high word holds its minimised
        // state and must be left out of the comparison.
        if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE)
            ++Activations;
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
};

// The folder menu's window: notes whether it was still the active window when it was hidden. Hidden so, it
// hands the activation to the window below it, which then comes over the picker on the screen.
struct MenuWatch
{
    static inline WNDPROC Kept = nullptr;
    static inline bool HidActive = false;
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // This message comes before the hiding takes effect, so GetActiveWindow still tells
        // whether the menu is active at that moment. Afterwards the activation would already have
        // moved on.
        if (msg == WM_WINDOWPOSCHANGING && (reinterpret_cast<const WINDOWPOS *>(lParam)->flags & SWP_HIDEWINDOW) &&
            GetActiveWindow() == wnd)
            HidActive = true;
        return CallWindowProcW(Kept, wnd, msg, wParam, lParam);
    }
};

// Adds the folder menu, a favourite to show in it and a window of "another program" below it, so
// that the picker is opened by way of the menu and its handling of the activation can be watched.
class PickerFromTheFolderMenu : public Picker
{
  protected:
    void SetUp() override
    {
        Picker::SetUp();
        FolderMenuTesting::FreeMenus();
        savedSettings = FolderSettings;
        FolderSettings = TFolderSettings{};
        host.folderProgram = true;
        SetFolderListHost(&host);
        InstallProgramPicker();
        FolderTesting::AddFavorite(L"Documents", Folder(L"Documents"));
        // Registered once for the process, since a second registration of the same class name
        // would fail; later tests use the first result.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = OtherProgram::Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"QzPickerTestOtherProgram";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        other = CreateWindowExW(0, L"QzPickerTestOtherProgram", L"Other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                100, 700, 500, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        // The menus are freed while the window they were opened over, the host and the settings
        // are still there. The base goes last, since it runs the remaining messages and judges the
        // errors.
        SetProgramPicker(nullptr);
        FolderMenuTesting::FreeMenus();
        if (other)
            DestroyWindow(other);
        SetFolderListHost(nullptr);
        FolderSettings = savedSettings;
        Picker::TearDown();
    }

    // The folder menu over the other window, and its "Add program/file..." chosen.
    void ChooseAddProgram()
    {
        SetForegroundWindow(other);
        Ui::Application().ProcessMessages();
        MenuTestAccess::MakeMain([](Ui::TComponent *, TFolderButton, const std::wstring &, const std::wstring &) {});
        TFolderMenuRequest request;
        request.Window = other;
        request.WindowType = wtDesktop;
        request.Point = {300, 300};
        ASSERT_TRUE(TfrmFolderMenu::ShowMain(request));
        TfrmFolderMenu *menu = TfrmFolderMenu::Main();
        ASSERT_TRUE(menu && menu->Visible());
        ASSERT_EQ(GetForegroundWindow(), menu->Handle());
        // The menu is reached through one known item: its parents are followed up to the root, and
        // the wanted entry is then looked for by its caption among the root's own items.
        Ui::TMenuItem *root = MenuTestAccess::NewTabItem(menu);
        while (root && root->Parent())
            root = root->Parent();
        ASSERT_NE(root, nullptr);
        Ui::TMenuItem *add = nullptr;
        for (size_t i = 0; i < root->Count(); ++i)
            if (root->Items(i)->Caption() == L"Add program/file...")
                add = root->Items(i);
        ASSERT_NE(add, nullptr);
        // Cleared only now, because bringing the other window to the front above has counted as an
        // activation too.
        OtherProgram::Activations = 0;
        MenuWatch::HidActive = false;
        // The menu's own procedure is swapped for the watching one, which passes the messages on
        // to it.
        MenuWatch::Kept = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(menu->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuWatch::Proc)));
        add->Click();
        // The picker need not be open when Click returns, so messages are run until it shows.
        ASSERT_TRUE(TestSupport::WaitUntil([] {
            Ui::Application().ProcessMessages();
            return SelectMenu() && SelectMenu()->Visible();
        }));
        ASSERT_TRUE(WaitForLoader());
        Ui::Application().ProcessMessages();
        // The procedure is put back because this function runs twice in the test. Over a menu
        // window that is still the same, a second swap would otherwise store the watcher as the
        // procedure to pass on to, and it would call itself without end.
        SetWindowLongPtrW(menu->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuWatch::Kept));
    }

    // The list host is installed by address, so it lives in the fixture and is taken out in
    // TearDown before the fixture goes.
    FolderTesting::FakeListHost host;
    TFolderSettings savedSettings;
    HWND other = nullptr;
};

} // namespace

// Opened from the folder menu over another program's window, the picker is in front, active and painted,
// and so again after Esc closed it. The menu gives way without handing the activation to the window below:
// that window would come over the picker, above it on the screen though under it in the z-order.
TEST_F(PickerFromTheFolderMenu, OpenedAgainAfterEscItIsInFrontActiveAndPainted)
{
    // The second pass finds a picker that already exists and is only hidden, which is a different
    // way to the screen from the first.
    for (const char *opening : {"the first opening", "the opening after Esc"})
    {
        SCOPED_TRACE(opening);
        ChooseAddProgram();
        TfrmFolderMenu *menu = TfrmFolderMenu::Main();
        TfrmSelectMenu *form = SelectMenu();
        ASSERT_NE(form, nullptr);
        HWND h = form->Handle();
        EXPECT_FALSE(menu && menu->Visible()) << "the folder menu gave way";
        EXPECT_FALSE(MenuWatch::HidActive) << "the folder menu was hidden while it was the active window";
        EXPECT_EQ(OtherProgram::Activations, 0) << "the window below took the activation meanwhile";
        EXPECT_TRUE(form->Visible() && IsWindowVisible(h));
        EXPECT_EQ(GetForegroundWindow(), h);
        EXPECT_EQ(GetActiveWindow(), h);
        EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // Walks up the z-order from the picker to the topmost window. Hidden windows may lie above
        // it; a visible one may not.
        for (HWND above = GetWindow(h, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
            EXPECT_FALSE(IsWindowVisible(above)) << "a window in front of the picker";
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_FALSE(IsRectEmpty(&r));
        EXPECT_TRUE(form->InsideWorkArea()) << "the picker shows on the screen";
        // A result of zero means that nothing is waiting to be painted. The rows are windows of
        // their own, so they are asked separately.
        EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "painted";
        EXPECT_FALSE(GetUpdateRect(form->Container->TopRow()->Handle(), nullptr, FALSE)) << "its rows painted";
        EXPECT_GE(form->Container->Count(), 14);

        // Nothing has been typed, so one Esc is enough to close the picker.
        PressKey(form->edtSearch->Handle(), VK_ESCAPE);
        EXPECT_FALSE(IsWindowVisible(h));
        EXPECT_EQ(GetForegroundWindow(), other) << "Esc gives the other window the activation back";
    }
}
