/*
 * Drives the real filter dialog through its modal loop with key presses, clicks and typed text,
 * and checks the form, the shared filter table and the two results of ShowFilterEditor. The
 * fixture fills the table with three filters and answers message boxes and name prompts from
 * prepared data, so nothing waits for a user. Run opens the dialog for one pane's filter, executes
 * a test's steps inside it and closes it if they did not. Its return value says whether that pane
 * must refresh, while changed says whether any filter was altered.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Dialogs.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Settings/FilterEditor.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

namespace
{

// The members are public because the step functions in the case tables take the fixture by
// reference as a FilterEditor; protected members could not be reached that way from a test's
// derived class.
class FilterEditor : public UiTest, public TestSupport::AskedBoxes
{
  public:
    void SetUp() override
    {
        UiTest::SetUp();
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        IndividualSettingsTesting::Reset();
        logCapture.Start();
        // The filter table is shared by the whole process, so filters from an earlier test have to
        // go before the three known ones are added.
        GetFilters().clear();
        // Passing -1 adds a new filter and returns its index; passing an existing index replaces
        // that filter. The texts are name, include and exclude masks, and the two flags are hidden
        // files and subfolders.
        a = AddOrUpdateFilter({0, L"Alpha", L"*.a", L"", false, false}, -1);
        b = AddOrUpdateFilter({0, L"Beta", L"*.b", L"*.tmp", true, false}, -1);
        c = AddOrUpdateFilter({0, L"Gamma", L"*", L"", false, true}, -1);
        StartAnswering();
        // Records the prompt and the text it was preset with, then answers with the next entry of
        // names. A nullopt cancels, and so does an empty queue, so a dialog that keeps asking
        // after a refused name ends instead of looping for ever.
        Ui::SetInputQueryHook([this](const std::wstring &prompt, std::wstring &value) {
            prompts.push_back(prompt);
            presets.push_back(value);
            if (names.empty() || !names.front())
            {
                if (!names.empty())
                    names.pop_front();
                return false;
            }
            // Copied before pop_front, which destroys the string.
            value = *names.front();
            names.pop_front();
            return true;
        });
    }
    void TearDown() override
    {
        StopAnswering();
        // The hook captured this fixture and must not outlive it.
        Ui::SetInputQueryHook(nullptr);
        UiTest::TearDown();
        // Fails the test for any error gathered while it ran, even if its own checks passed, and
        // prints the first one.
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors[0]);
        IndividualSettingsTesting::Reset();
        logCapture.Stop();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
    }

    // Shows the dialog for a pane whose filter is initial and runs steps inside its modal loop;
    // a dialog the steps left open is closed with Esc.
    bool Run(int initial, const std::function<void(TfrmFilterEditor &)> &steps)
    {
        return TestSupport::RunInsideModalLoop(
            FilterEditorForm, steps, [](TfrmFilterEditor &form) { PressKey(form.lvFilters->Handle(), VK_ESCAPE); },
            [&] { return ShowFilterEditor(nullptr, initial, L"QuorvelleZivuvuruTest", changed); });
    }

    // Reads the captions from the top row down, so comparisons also cover the display order.
    static std::vector<std::wstring> Captions(TfrmFilterEditor &form)
    {
        std::vector<std::wstring> captions;
        for (int row = 0; row < form.lvFilters->Count(); ++row)
            captions.push_back(form.lvFilters->RowCaption(row));
        return captions;
    }
    static std::wstring SelectedCaption(TfrmFilterEditor &form)
    {
        int row = form.lvFilters->Selected();
        return row < 0 ? L"(none)" : form.lvFilters->RowCaption(row);
    }
    // A left click on the row, as the mouse gives it.
    static void ClickRow(TfrmFilterEditor &form, int filterIndex)
    {
        HWND list = form.lvFilters->Handle();
        RECT r{};
        // LVM_GETITEMRECT takes its request in the left field: LVIR_LABEL asks for the rectangle
        // of the text, which the call then writes over the structure.
        r.left = LVIR_LABEL;
        int row = form.lvFilters->FindFilter(filterIndex);
        // Rows run in the opposite order to the filters, so the row is looked up by filter index.
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_GE(row, 0);
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)));
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(list, WM_LBUTTONUP, 0, at);
        // Runs what is waiting in the message queue, so that anything the click posted is done
        // before the caller looks at the form.
        Ui::Application().ProcessMessages();
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture logCapture;
    std::wstring savedFolder;
    int a = 0, b = 0, c = 0;
    // Written by ShowFilterEditor on a run and read by the tests after the dialog has closed.
    bool changed = false;
    std::deque<std::optional<std::wstring>> names; // nullopt: the prompt is cancelled
    std::vector<std::wstring> prompts, presets;
};

} // namespace

TEST_F(FilterEditor, ListsTheFiltersLastFirstWithThePanesFilterSelectedAndOkWithoutEditsChangesNothing)
{
    bool refresh = Run(b, [&](TfrmFilterEditor &form) {
        EXPECT_EQ(form.Caption(), L"Filters");
        EXPECT_EQ(Captions(form), (std::vector<std::wstring>{L"Gamma", L"Beta", L"Alpha"}));
        EXPECT_EQ(SelectedCaption(form), L"Beta");
        EXPECT_EQ(form.edtCaption->Text(), L"Beta");
        EXPECT_EQ(form.edtInclude->Text(), L"*.b");
        EXPECT_EQ(form.edtExclude->Text(), L"*.tmp");
        EXPECT_TRUE(form.chkHidden->Checked());
        EXPECT_TRUE(form.edtCaption->Enabled());
        EXPECT_FALSE(form.chkSubfolders->Visible());
        // Gamma is the one filter created with the subfolder flag, so the hidden check box must
        // become checked when its row is selected.
        ClickRow(form, c);
        EXPECT_TRUE(form.chkSubfolders->Checked()); // travels with the filter though never shown
        PressKey(form.lvFilters->Handle(), VK_RETURN);
        EXPECT_EQ(form.ModalResult(), Ui::mrOk);
    });
    EXPECT_FALSE(refresh);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(boxes.empty());

    // A pane without a filter: no row selected, nothing to edit.
    Run(0, [&](TfrmFilterEditor &form) {
        // With nothing selected the fields are empty and disabled. The steps do not close the
        // form, so Run sends the Esc.
        EXPECT_EQ(form.lvFilters->Selected(), -1);
        EXPECT_FALSE(form.edtCaption->Enabled());
        EXPECT_FALSE(form.btnDelete->Enabled());
        EXPECT_EQ(form.edtInclude->Text(), L"");
    });
}

// Moving to another row is what triggers check and storage. Names are trimmed and compared without
// regard to case, so "GAMMA " clashes with Gamma, while "alpha" is fine on Alpha's own row. A lone
// "-" counts as no name. An empty include mask is stored as "*", and an exclude mask of "*", which
// would hide everything, is stored as empty.
TEST_F(FilterEditor, LeavingAnEditedRowValidatesAndStoresIt)
{
    struct Case
    {
        const wchar_t *name, *include, *exclude;
        const wchar_t *message; // nullptr: stored and the selection moves on
        const wchar_t *storedName = nullptr, *storedInclude = nullptr, *storedExclude = nullptr;
    } cases[] = {
        {L"", L"*.a", L"", L"Please enter a filter name"},
        {L"   ", L"*.a", L"", L"Please enter a filter name"},
        {L"-", L"*.a", L"", L"Please enter a filter name"},
        {L" - ", L"*.a", L"", L"Please enter a filter name"},
        {L"beta", L"*.a", L"", L"A filter with this name already exists"},
        {L"GAMMA ", L"*.a", L"", L"A filter with this name already exists"},
        {L"Alpha", L"[", L"", L"The filter is incorrect"},
        {L"Alpha", L"*", L"[!", L"The filter is incorrect"},
        {L"  Renamed ", L" *.txt;*.doc ", L" *.bak ", nullptr, L"Renamed", L"*.txt;*.doc", L"*.bak"},
        {L"alpha", L"", L"*", nullptr, L"alpha", L"*", L""},
        {L"Alpha", L"  ", L" * ", nullptr, L"Alpha", L"*", L""},
    };
    for (const Case &t : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(std::wstring(L"[") + t.name + L"] [" + t.include + L"] [" + t.exclude + L"]"));
        boxes.clear();
        // Restores the filter under its old index, because the accepted cases rename it and would
        // spoil the next round.
        AddOrUpdateFilter({a, L"Alpha", L"*.a", L"", false, false}, a);
        // Starts on Gamma, which has no edits, so the click on Alpha passes without a check and
        // the later click on Beta is the one being tested.
        Run(c, [&](TfrmFilterEditor &form) {
            ClickRow(form, a);
            Type(form.edtCaption, t.name);
            Type(form.edtInclude, t.include);
            Type(form.edtExclude, t.exclude);
            ClickRow(form, b);
            if (t.message)
            {
                EXPECT_EQ(SelectedCaption(form), L"Alpha");
                // Guards boxes[0] below: if no box came, the lambda returns here instead of
                // reading past the end.
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].Text, t.message);
                EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
            }
            else
            {
                EXPECT_EQ(SelectedCaption(form), L"Beta");
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(form.lvFilters->RowCaption(form.lvFilters->FindFilter(a)), t.storedName);
            }
        });
        // Looked up after the dialog was closed with Esc. An accepted edit is stored as soon as
        // the row is left, so Esc no longer undoes it; a refused one leaves the old filter.
        const TFilter &stored = GetFilters().at(a);
        if (t.message)
        {
            EXPECT_EQ(stored.Name, L"Alpha");
            EXPECT_EQ(stored.IncludeFilter, L"*.a");
        }
        else
        {
            EXPECT_EQ(stored.Name, t.storedName);
            EXPECT_EQ(stored.IncludeFilter, t.storedInclude);
            EXPECT_EQ(stored.ExcludeFilter, t.storedExclude);
        }
    }
}

// A refusal remembers its row. The second click in a row is refused silently and clears that
// memory, so the third attempt shows a box again. The selection stays on Alpha throughout.
TEST_F(FilterEditor, OfTwoRefusalsOfOneRowInARowOnlyTheFirstShowsItsBox)
{
    Run(0, [&](TfrmFilterEditor &form) {
        ClickRow(form, a);
        Type(form.edtCaption, L"");
        ClickRow(form, c);
        EXPECT_EQ(boxes.size(), 1u);
        ClickRow(form, c);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(SelectedCaption(form), L"Alpha");
        // The arrow keys leave the row through the same check; the memory was cleared, so it speaks.
        PressKey(form.lvFilters->Handle(), VK_UP);
        // Alpha is the bottom row, so Up is the arrow that has a neighbour to move to.
        EXPECT_EQ(boxes.size(), 2u);
        EXPECT_EQ(SelectedCaption(form), L"Alpha");
        // OK is refused too and leaves the dialog open.
        PressKey(form.edtCaption->Handle(), VK_RETURN);
        EXPECT_EQ(form.ModalResult(), Ui::mrNone);
        Type(form.edtCaption, L"Alpha 2");
        // The name is valid now, so the same click that was refused before stores the row and
        // moves on.
        ClickRow(form, c);
        EXPECT_EQ(SelectedCaption(form), L"Gamma");
    });
    EXPECT_EQ(GetFilters().at(a).Name, L"Alpha 2");
    EXPECT_TRUE(changed);
}

// Editing or deleting the pane's own filter sets both results; editing another one sets changed
// but asks for no refresh. Cancelling, by Esc or by answering No, sets neither.
TEST_F(FilterEditor, TheResultTellsWhetherThePanesFilterChanged)
{
    struct Case
    {
        const char *what;
        std::function<void(FilterEditor &, TfrmFilterEditor &)> steps;
        bool refresh, changed;
    } cases[] = {
        {"edit the pane's filter",
         [](FilterEditor &t, TfrmFilterEditor &form) {
             Type(form.edtInclude, L"*.bb");
             PressKey(form.edtInclude->Handle(), VK_RETURN);
             EXPECT_EQ(GetFilters().at(t.b).IncludeFilter, L"*.bb");
         },
         true, true},
        {"edit another filter",
         [](FilterEditor &t, TfrmFilterEditor &form) {
             ClickRow(form, t.a);
             // BM_CLICK toggles the box as a user would. Alpha starts without hidden files, so one
             // click turns the flag on.
             SendMessageW(form.chkHidden->Handle(), BM_CLICK, 0, 0);
             PressKey(form.lvFilters->Handle(), VK_RETURN);
             EXPECT_TRUE(GetFilters().at(t.a).ShowHiddenFiles);
         },
         false, true},
        {"Esc drops an edit not yet stored",
         [](FilterEditor &, TfrmFilterEditor &form) {
             Type(form.edtCaption, L"Changed");
             PressKey(form.edtCaption->Handle(), VK_ESCAPE);
         },
         false, false},
        {"delete the pane's filter, Yes",
         [](FilterEditor &t, TfrmFilterEditor &form) {
             t.answer = IDYES;
             form.btnDelete->Click();
             EXPECT_EQ(t.BoxTexts(), (std::vector<std::wstring>{L"Are you sure you want to delete it?"}));
             EXPECT_EQ(t.boxes[0].Flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
             EXPECT_EQ(Captions(form), (std::vector<std::wstring>{L"Gamma", L"Alpha"}));
             // No neighbour is selected after a deletion, so the delete button has nothing to act
             // on and is disabled.
             EXPECT_EQ(form.lvFilters->Selected(), -1);
             EXPECT_FALSE(form.btnDelete->Enabled());
             EXPECT_EQ(GetFilters().count(t.b), 0u);
             std::wstring log = t.logCapture.Text();
             EXPECT_NE(log.find(L"TfrmFilterEditor.btnDeleteClick"), std::wstring::npos);
             EXPECT_NE(log.find(L"Beta " + std::to_wstring(t.b)), std::wstring::npos);
         },
         true, true},
        {"delete, No",
         [](FilterEditor &t, TfrmFilterEditor &form) {
             t.answer = IDNO;
             form.btnDelete->Click();
             EXPECT_EQ(t.boxes.size(), 1u);
             EXPECT_EQ(Captions(form).size(), 3u);
             EXPECT_EQ(GetFilters().count(t.b), 1u);
         },
         false, false},
    };
    for (const Case &t : cases)
    {
        SCOPED_TRACE(t.what);
        boxes.clear();
        // Built anew for each case, since the edits and the deletion change the table. The indices
        // are taken again because the new filters need not get the old ones.
        GetFilters().clear();
        a = AddOrUpdateFilter({0, L"Alpha", L"*.a", L"", false, false}, -1);
        b = AddOrUpdateFilter({0, L"Beta", L"*.b", L"*.tmp", true, false}, -1);
        c = AddOrUpdateFilter({0, L"Gamma", L"*", L"", false, true}, -1);
        bool refresh = Run(b, [&](TfrmFilterEditor &form) { t.steps(*this, form); });
        EXPECT_EQ(refresh, t.refresh);
        // The flag is not cleared between cases. The Esc case follows one that set it, so
        // ShowFilterEditor itself has to set it back to false.
        EXPECT_EQ(changed, t.changed);
    }
    EXPECT_EQ(GetFilters().at(b).Name, L"Beta"); // the Esc case's edit was dropped
}

TEST_F(FilterEditor, AddAsksForAFreeNameAgainUntilGivenOrCancelled)
{
    // The first click uses up three answers: two count as empty and bring a box each, and the
    // third is accepted after trimming, as "Music". The nullopt is spare, in case the dialog asks
    // once more.
    names = {L"", L" - ", L"  Music  ", std::nullopt};
    bool refresh = Run(a, [&](TfrmFilterEditor &form) {
        form.btnAdd->Click();
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::wstring>{L"Please enter a filter name", L"Please enter a filter name"}));
        EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(Captions(form), (std::vector<std::wstring>{L"Music", L"Gamma", L"Beta", L"Alpha"}));
        EXPECT_EQ(SelectedCaption(form), L"Music");
        EXPECT_EQ(form.edtInclude->Text(), L"*");

        boxes.clear();
        // Replaces what is left of the queue: a name that differs from an existing one in case
        // only, then a cancel.
        names = {L"music", std::nullopt};
        presets.clear();
        form.btnAdd->Click();
        EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{L"A filter with this name already exists"}));
        // The first prompt opens empty and the second with the refused text, so the user can
        // correct it instead of typing it again.
        EXPECT_EQ(presets, (std::vector<std::wstring>{L"", L"music"}));
        EXPECT_EQ(Captions(form).size(), 4u);
        form.btnOK->Click();
    });
    EXPECT_EQ(prompts.front(), L"Please enter a filter name");
    // The pane shows Alpha, which was not touched, so adding a filter alters the table without a
    // need to refresh.
    EXPECT_FALSE(refresh);
    EXPECT_TRUE(changed);
    int added = 0;
    for (const auto &[index, filter] : GetFilters())
        if (filter.Name == L"Music")
        {
            added = index;
            EXPECT_EQ(filter.IncludeFilter, L"*");
            EXPECT_EQ(filter.ExcludeFilter, L"");
            EXPECT_FALSE(filter.ShowHiddenFiles);
        }
    // New filters get an index above the existing ones. If "Music" was not found, added is still 0
    // and this fails as well.
    EXPECT_GT(added, c);
}

// The invalid "-" in the current row has to be dealt with first. A name is ready in the queue, so
// the empty list of prompts shows that the dialog did not ask for it.
TEST_F(FilterEditor, AddWaitsForTheEditedRowToBeValid)
{
    names = {L"New"};
    Run(a, [&](TfrmFilterEditor &form) {
        Type(form.edtCaption, L"-");
        form.btnAdd->Click();
        EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{L"Please enter a filter name"}));
        EXPECT_TRUE(prompts.empty());
        EXPECT_EQ(Captions(form).size(), 3u);
    });
}

TEST_F(FilterEditor, Screenshot)
{
    Run(b, [&](TfrmFilterEditor &form) {
        Ui::Application().ProcessMessages();
        // Forces the form and its child windows to paint at once, so that the picture does not
        // catch them half drawn.
        RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"FilterEditor_Filters"));
        RECT hint = form.lblHint->BoundsRect();
        // More than two label heights means that the hint text runs over several lines and is not
        // cut off after the first.
        EXPECT_GT(hint.bottom - hint.top, 2 * (form.lblInclude->Height())); // wrapped
        // The check box must end above the OK button and, by the next line, begin below the hint,
        // so a taller hint may not push the controls into each other.
        EXPECT_LE(form.chkHidden->Top(), form.btnOK->Top() - form.chkHidden->Height());
        EXPECT_GE(form.chkHidden->Top(), hint.bottom);
    });
}
