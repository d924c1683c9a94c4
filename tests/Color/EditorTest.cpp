/*
 * Drives the colour rule editor and its rule dialog as real windows, with mouse and key messages,
 * and checks what reaches the rule list, the file and the view. The fixture puts three known rules
 * in the shared list and opens the editor over a workspace form. Edits stay in the editor's rows
 * until OK, so the tests compare the list after Esc and after Enter. The hooks ConfirmRemove,
 * EditFilter and PickColor answer in place of a user. EditColorFilter returns only when its dialog
 * closes, so the steps inside it are scheduled beforehand with CallDelayed.
 */
#include <gtest/gtest.h>

#include "Color/Collection.h"
#include "Color/Editor.h"
#include "Color/EditorItem.h"
#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/DelayedCall.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using TestSupport::ReadBytes;

namespace
{

// Stands in for the view behind the editor and counts refreshes, which lets a test tell OK (one
// refresh) from Esc (none).
class FakeView : public Ui::TComponent, public IColorEditorView
{
  public:
    FakeView() : Ui::TComponent(nullptr)
    {
    }
    void SmartRefresh() override
    {
        ++refreshes;
    }
    int refreshes = 0;
};

class ColorEditor : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        FreeColorFilters();
        ZivuvuruConfigurationFolder = dir.Path();
        // Three different kinds of rule: enabled without a background, disabled, and enabled with
        // a background of its own. The tests rely on this order when they index Rows().
        GetColorFilters() = {
            {true, L".exe;.bat", 0x683993, ColorNotSet},
            {false, L".txt;.doc", 0x50A038, ColorNotSet},
            {true, L".zip", 0xFFFFFF, 0x804000},
        };
        RebuildColorLookup();
        workspace.SetBounds(100, 100, 700, 500);
        workspace.Show();
    }
    void TearDown() override
    {
        // The windows go first, while the list and folder are still in place, and errors are
        // checked afterwards so that those raised while closing count too.
        UiTest::TearDown();
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors[0]);
        FreeColorFilters();
        ZivuvuruConfigurationFolder.clear();
    }
    TfrmColorEditor *Show()
    {
        ShowColorEditor(&workspace, &view);
        TfrmColorEditor *editor = ColorEditorForm();
        // Lets the pending messages run, so that the window is laid out and painted before a test
        // measures it or reads its pixels.
        Ui::Application().ProcessMessages();
        return editor;
    }
    // Pixels of the window in exactly this colour.
    static int CountColor(HWND wnd, COLORREF color)
    {
        TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(wnd);
        int count = 0;
        // The bytes of a pixel are blue, green, red and alpha, so the indexes run backwards to
        // build a COLORREF. Only exact matches count; the blended edges of smoothed text do not.
        for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
            count += RGB(pixels.Bgra[i + 2], pixels.Bgra[i + 1], pixels.Bgra[i]) == color;
        return count;
    }
    static std::vector<std::wstring> Captions(const TfrmColorEditor &editor)
    {
        std::vector<std::wstring> captions;
        // A removed row is only hidden and stays in Rows(), so the indexes of the other rows do
        // not shift. Filtering by visibility gives the list as the user sees it.
        for (TColorItem *row : editor.Rows())
            if (row->Visible())
                captions.push_back(row->chkEnabled->Caption());
        return captions;
    }

    TestSupport::TempDir dir;
    Ui::TForm workspace{nullptr};
    FakeView view;
};

} // namespace

// The dot is added to whatever does not start with one, so "*.txt" becomes ".*.txt" and not
// ".txt". The remaining lines keep their order.
TEST(ColorEditorItemRules, OkTrimsLowerCasesAndDotsEachLineAndDropsEmptyOnes)
{
    struct Case
    {
        const wchar_t *line;
        const wchar_t *stored; // nullptr: dropped
    } cases[] = {
        {L" .TXT ", L".txt"},
        {L"*.txt", L".*.txt"},
        {L"txt", L".txt"},
        {L"", nullptr},
        {L" \t ", nullptr},
        {L".Doc", L".doc"},
        {L"\u00C4\u00D6", L".\u00E4\u00F6"},
    };
    std::vector<std::wstring> lines, want;
    for (const auto &c : cases)
    {
        lines.push_back(c.line);
        if (c.stored)
            want.push_back(c.stored);
    }
    EXPECT_EQ(NormalizeExtensionLines(lines), want);
    EXPECT_TRUE(NormalizeExtensionLines({L"", L"  "}).empty());

    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // A background equal to the window colour is stored as unset. Flipping the lowest bit gives a
    // colour that surely differs, and it is kept.
    EXPECT_EQ(StoredBackColor(window, window), ColorNotSet);
    EXPECT_EQ(StoredBackColor(window ^ 1, window), window ^ 1);
}

TEST_F(ColorEditor, ListsTheRulesInTheirColoursAndChangesNothingWithoutOk)
{
    TfrmColorEditor *editor = Show();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Caption(), L"Color filters");
    // The editor is centred on the workspace, which is 700 wide and starts at 100: an editor 400
    // wide would be placed at 250.
    EXPECT_EQ(editor->Left(), 100 + (700 - editor->Width()) / 2);
    EXPECT_EQ(editor->Top(), 100 + (500 - editor->Height()) / 2);
    EXPECT_EQ(Captions(*editor), (std::vector<std::wstring>{L".exe;.bat", L".txt;.doc", L".zip"}));
    ASSERT_EQ(editor->Rows().size(), 3u);
    EXPECT_TRUE(editor->Rows()[0]->chkEnabled->Checked());
    EXPECT_FALSE(editor->Rows()[1]->chkEnabled->Checked());
    EXPECT_EQ(editor->Rows()[0]->Color(), Ui::clWindow);
    EXPECT_EQ(editor->Rows()[2]->Color(), 0x804000);
    EXPECT_EQ(editor->Rows()[1]->Top() - editor->Rows()[0]->Top(), 25);

    // The active row shows its buttons; it is the one the mouse is on.
    TColorItem *second = editor->Rows()[1];
    // The message goes to the check box, not to the row, because a child window receives the mouse
    // messages over its area. The row must become active from there too.
    PostMessageW(second->chkEnabled->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(30, 5));
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(second->btnEdit->Visible());
    // The two buttons are placed 60 pixels apart, with Remove ending at the row's right edge.
    EXPECT_EQ(second->btnEdit->Left() + 60, second->btnRemove->Left());
    EXPECT_EQ(second->btnRemove->Left() + 60, second->ClientWidth());
    EXPECT_FALSE(editor->Rows()[0]->btnEdit->Visible());
    TestSupport::SaveScreenshot(editor->Handle(), L"ColorEditor");

    // The captions show in the rules' text colours on their rows' colours, also after a click.
    second->chkEnabled->SetChecked(true);
    Ui::Application().ProcessMessages();
    EXPECT_GT(CountColor(editor->Rows()[0]->chkEnabled->Handle(), 0x683993), 0);
    EXPECT_GT(CountColor(second->chkEnabled->Handle(), 0x50A038), 0);
    EXPECT_GT(CountColor(editor->Rows()[2]->chkEnabled->Handle(), 0xFFFFFF), 0);
    // The background fills most of the check box, so more than a hundred pixels are expected,
    // while for thin text a single exact pixel is enough.
    EXPECT_GT(CountColor(editor->Rows()[2]->chkEnabled->Handle(), 0x804000), 100);

    // Checking a row and removing another, then Esc: the list stays, the next opening shows it.
    editor->ConfirmRemove = [] { return true; };
    editor->RemoveRow(editor->Rows()[0]);
    EXPECT_EQ(Captions(*editor), (std::vector<std::wstring>{L".txt;.doc", L".zip"}));
    PressKey(editor->Handle(), VK_ESCAPE);
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(GetColorFilters().size(), 3u);
    EXPECT_FALSE(GetColorFilters()[1].Enabled);
    EXPECT_EQ(view.refreshes, 0);

    editor = Show();
    EXPECT_EQ(Captions(*editor), (std::vector<std::wstring>{L".exe;.bat", L".txt;.doc", L".zip"}));
    EXPECT_FALSE(editor->Rows()[1]->chkEnabled->Checked());
}

TEST_F(ColorEditor, OkKeepsTheVisibleRowsSavesAndRefreshesTheView)
{
    TfrmColorEditor *editor = Show();
    ASSERT_NE(editor, nullptr);
    editor->ConfirmRemove = [] { return false; };
    editor->RemoveRow(editor->Rows()[2]);
    EXPECT_EQ(Captions(*editor).size(), 3u) << "No keeps the row";
    editor->ConfirmRemove = [] { return true; };
    editor->RemoveRow(editor->Rows()[0]);
    // Index 1 is still the ".txt" rule, although the row before it has been removed.
    editor->Rows()[1]->chkEnabled->SetChecked(true);
    // Leaves ColorBack alone, so the edited ".zip" rule keeps 0x804000 while the new rule keeps
    // ColorNotSet.
    editor->EditFilter = [](TColorFilter &filter) {
        filter.Masks = L".log";
        filter.ColorText = 0x0000FF;
        return true;
    };
    // The new row is added at the end, after the ".zip" row, which is why the line below still
    // edits index 2.
    editor->NewClick();
    editor->EditRow(editor->Rows()[2]);
    // A cancelled dialog must add no row, so this second click leaves no trace in the expected
    // list.
    editor->EditFilter = [](TColorFilter &) { return false; };
    editor->NewClick();

    PressKey(editor->Handle(), VK_RETURN);
    EXPECT_FALSE(editor->Visible());
    const std::vector<TColorFilter> want = {
        {true, L".txt;.doc", 0x50A038, ColorNotSet},
        {true, L".log", 0x0000FF, 0x804000},
        {true, L".log", 0x0000FF, ColorNotSet},
    };
    EXPECT_EQ(GetColorFilters(), want);
    EXPECT_EQ(view.refreshes, 1);
    uint32_t text = 0, back = 0;
    // OK also rebuilds the lookup: ".txt" now colours because its row was checked, and ".exe" no
    // longer does.
    EXPECT_TRUE(GetColorsForFile(L"a.txt", text, back));
    EXPECT_FALSE(GetColorsForFile(L"a.exe", text, back));
    // Drops the list in memory, so the comparison below reads what OK wrote to colors.ini.
    FreeColorFilters();
    EXPECT_EQ(GetColorFilters(), want) << "saved";
}

TEST_F(ColorEditor, TheRuleDialogStoresNormalisedExtensionsAndTheWindowColourAsUnset)
{
    TfrmColorEditor *editor = Show();
    ASSERT_NE(editor, nullptr);
    TColorFilter filter{false, L".a;.b", 0x123456, 0x654321};

    // Nothing left: a beep, the dialog stays; Esc leaves the rule as it was.
    bool stayedOpen = false;
    // Scheduled first, because EditColorFilter blocks; the callback then runs from the dialog's
    // own message loop.
    Ui::CallDelayed(20, [&] {
        TfrmColorEditorItem *item = ColorEditorItemForm();
        item->memExtensions->SetCaption(L"  \r\n\r\n");
        item->btnOK->Click();
        // While ModalResult is mrNone the dialog goes on running. The Esc below is needed to end
        // it, or EditColorFilter would not return.
        stayedOpen = item->Visible() && item->ModalResult() == Ui::mrNone;
        PressKey(item->memExtensions->Handle(), VK_ESCAPE);
    });
    EXPECT_FALSE(EditColorFilter(editor, filter));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(filter, (TColorFilter{false, L".a;.b", 0x123456, 0x654321}));

    Ui::CallDelayed(20, [&] {
        TfrmColorEditorItem *item = ColorEditorItemForm();
        EXPECT_EQ(item->memExtensions->Lines().Items(), (std::vector<std::wstring>{L".a", L".b"}));
        EXPECT_EQ(item->pnlTextColor->Color(), 0x123456);
        EXPECT_EQ(item->Left(), editor->Left() + (editor->Width() - item->Width()) / 2);
        item->memExtensions->SetCaption(L" .TXT \r\n\r\n*.txt\r\nlog");
        item->PickColor = [](COLORREF &color) {
            color = GetSysColor(COLOR_WINDOW);
            return true;
        };
        // Pressing and releasing on the panel makes a click, which calls PickColor. The messages
        // are only posted, so they must be processed before Enter closes the dialog.
        PostMessageW(item->pnlBackColor->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(item->pnlBackColor->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Ui::Application().ProcessMessages();
        TestSupport::SaveScreenshot(item->Handle(), L"ColorEditorItem");
        // Enter in the extension box confirms the dialog instead of adding a line.
        PressKey(item->memExtensions->Handle(), VK_RETURN);
    });
    EXPECT_TRUE(EditColorFilter(editor, filter));
    // " .TXT " becomes ".txt", the blank line is dropped, "*.txt" becomes ".*.txt" and "log"
    // becomes ".log". The picked window colour is stored as unset, and Enabled is left as it was.
    EXPECT_EQ(filter, (TColorFilter{false, L".txt;.*.txt;.log", 0x123456, ColorNotSet}));

    // A rule with unset colours shows the system's; OK stores the text colour as plain RGB.
    TColorFilter fresh{true, L".x", ColorNotSet, ColorNotSet};
    Ui::CallDelayed(20, [&] {
        TfrmColorEditorItem *item = ColorEditorItemForm();
        EXPECT_EQ(item->pnlTextColor->Color(), Ui::clWindowText);
        EXPECT_EQ(item->pnlBackColor->Color(), Ui::clWindow);
        item->btnOK->Click();
    });
    EXPECT_TRUE(EditColorFilter(editor, fresh));
    // Only the background returns to unset, because it equals the window colour. The text colour
    // has no such rule, so after OK it no longer follows the system.
    EXPECT_EQ(fresh, (TColorFilter{true, L".x", GetSysColor(COLOR_WINDOWTEXT), ColorNotSet}));
}
