// The preview's keyboard against its neighbours: the rename box of its file list keeps its keys, Esc
// closes only when it was pressed there, Alt alone means Alt alone, and the path label starts nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <string>

#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Text/TextView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "tests/Zivuvuru/PaneFixture.h"

namespace
{

using PaneTesting::Lower;
using PaneTesting::Pump;

TEST(ReviewPreviewLabel, InternetShortcutsAndProgramsNeverOpen)
{
    const std::wstring pathext = L".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WSF";
    struct Case
    {
        const wchar_t *path;
        bool opens;
    };
    const Case cases[] = {
        {L"C:\\d\\site.url", false}, {L"C:\\d\\SITE.URL", false}, {L"C:\\d\\a.lnk", false},    {L"C:\\d\\s.scr", false},
        {L"C:\\d\\p.cpl", false},    {L"C:\\d\\x.js", false},     {L"C:\\d\\notes.log", true}, {L"C:\\d\\a.txt", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathLabelOpens(c.path, pathext), c.opens) << Rtl::ToUtf8(c.path);
}

class ReviewPreview : public PaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        TestSupport::WriteBytes(files.File(L"a.log"), "the log\r\n");
        TestSupport::WriteBytes(files.File(L"b.log"), "the other\r\n");
        workspace->SetBounds(20, 20, 900, 560);
        pane = AddTab(files.Path());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return pane->IsPopulated(); }, 10000));
        const int row = pane->shvShellView->IndexOf(files.File(L"a.log"));
        ASSERT_GE(row, 0);
        pane->shvShellView->SelectItem(row, SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED);
        ASSERT_TRUE(ShowFilePreview(pane));
        form = pane->FilePreview;
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return !form->Timer1->Enabled(); }, 10000));
        ASSERT_TRUE(TestSupport::WaitUntil(
            [this] { return !form->IsLoadingText() && form->snmMemo->Visible() && !form->snmMemo->Text().empty(); },
            5000));
    }

    // Opens the rename box on the preview list's selected file; answers the box.
    HWND StartRename()
    {
        form->shvFiles->SetFocus();
        form->shvFiles->ItemRename();
        Ui::Application().ProcessMessages();
        HWND editor = reinterpret_cast<HWND>(SendMessageW(form->shvFiles->ListViewHandle(), LVM_GETEDITCONTROL, 0, 0));
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(form->shvFiles->IsEditMode());
        return editor;
    }
    // A key pressed and released as the keyboard would deliver it: each half to the window that has
    // the focus at that moment.
    static void Press(WORD key)
    {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        Ui::Application().ProcessMessages();
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        Ui::Application().ProcessMessages();
    }

    TestSupport::TempDir files;
    TZivuvuruInstance *pane = nullptr;
    TfrmFilePreview *form = nullptr;
};

// The rename box of the preview's list is an edit box: Backspace and Ctrl+A edit the name instead of
// taking the pane up a folder or selecting in the hidden list.
TEST_F(ReviewPreview, TheRenameBoxKeepsItsEditingKeys)
{
    struct Case
    {
        WORD key;
        bool ctrl;
    };
    const std::wstring folder = Lower(pane->Path());
    for (const Case c : {Case{VK_BACK, false}, Case{'A', true}})
    {
        HWND editor = StartRename();
        ASSERT_NE(editor, nullptr);
        const int paneSelected = pane->shvShellView->SelCount();
        if (c.ctrl)
            HoldKey(VK_CONTROL, true);
        PostMessageW(editor, WM_KEYDOWN, c.key, 1);
        Ui::Application().ProcessMessages();
        if (c.ctrl)
            HoldKey(VK_CONTROL, false);
        Pump(100);
        EXPECT_EQ(pane->ViewMode, emPreview) << c.key;
        EXPECT_EQ(Lower(pane->Path()), folder) << c.key;
        EXPECT_EQ(pane->shvShellView->SelCount(), paneSelected) << c.key;
        SendMessageW(form->shvFiles->ListViewHandle(), LVM_CANCELEDITLABEL, 0, 0);
        Ui::Application().ProcessMessages();
    }
    EXPECT_TRUE(TestSupport::FileExists(files.File(L"a.log")));
}

// Esc leaves the preview when it was pressed and released there; an Esc that ends a rename, or one
// whose press went elsewhere (a menu or dialog it closed), is not the preview's.
TEST_F(ReviewPreview, EscClosesOnlyWhenPressedInThePreview)
{
    HWND editor = StartRename();
    ASSERT_NE(editor, nullptr);
    Press(VK_ESCAPE);
    EXPECT_FALSE(form->shvFiles->IsEditMode());
    EXPECT_EQ(pane->ViewMode, emPreview) << "the Esc that ended the rename closed the preview";
    EXPECT_TRUE(form->Visible());

    form->shvFiles->SetFocus();
    PostMessageW(form->shvFiles->ListViewHandle(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(pane->ViewMode, emPreview) << "a release without its press closed the preview";

    Press(VK_ESCAPE);
    EXPECT_EQ(pane->ViewMode, emZivuvuru);
    EXPECT_FALSE(form->Visible());
}

// Up and Back move the pane's list without SetPath: the preview of the old folder leaves with it; a
// refresh of the same folder keeps it.
TEST_F(ReviewPreview, UpLeavesThePreviewARefreshKeepsIt)
{
    const std::wstring folder = Lower(pane->Path());
    pane->shvShellView->Refresh(Shl::TRefreshLevel::rfFull);
    Pump(200);
    EXPECT_EQ(pane->ViewMode, emPreview);
    EXPECT_TRUE(form->Visible());
    pane->actUpExecute();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Lower(pane->Path()) != folder; }, 5000));
    EXPECT_EQ(pane->ViewMode, emZivuvuru);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(pane->shvShellView->Visible());
    EXPECT_TRUE(pane->pnlTop->Visible());
}

// F3 twice before any message runs: the preview is gone again, with nothing of it still working.
TEST_F(ReviewPreview, F3TwiceQuicklyLeavesNothingRunning)
{
    HideFilePreview(pane);
    pane->FilePreviewExecute();
    pane->FilePreviewExecute();
    EXPECT_EQ(pane->ViewMode, emZivuvuru);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->IsLoadingText());
    Pump(300);
    EXPECT_EQ(pane->ViewMode, emZivuvuru);
    EXPECT_TRUE(pane->shvShellView->Visible());
    EXPECT_EQ(beeps, 0);
}

// The workspace closes while a text is on its way: the pane and its preview go, and the answer finds
// no one to hand its text to.
TEST_F(ReviewPreview, ClosingWithATextOnItsWayIsQuiet)
{
    const int row = form->shvFiles->IndexOf(files.File(L"b.log"));
    ASSERT_GE(row, 0);
    form->shvFiles->SelectItem(row, SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED);
    EXPECT_TRUE(form->IsLoadingText());
    workspace.reset();
    ClearZivuvuruPool();
    Pump(200);
    EXPECT_TRUE(errors.empty());
}

// A preview opened while the window is hidden (a command from elsewhere) cannot take the focus; its
// set-up still ends, leaving no redraw bracket open.
TEST_F(ReviewPreview, OpeningInAHiddenWindowFinishesItsSetUp)
{
    HideFilePreview(pane);
    workspace->Hide();
    Ui::Application().ProcessMessages();
    logCapture.Stop();
    logCapture.Start();
    ASSERT_TRUE(ShowFilePreview(pane));
    EXPECT_EQ(pane->ViewMode, emPreview);
    EXPECT_FALSE(form->IsUpdating);
    EXPECT_TRUE(form->IsInit);
    EXPECT_EQ(Lower(form->PreviewPrev), Lower(files.File(L"a.log")));
    EXPECT_EQ(logCapture.Text().find(L"ShowFilePreview"), std::wstring::npos) << Rtl::ToUtf8(logCapture.Text());
    EXPECT_TRUE(errors.empty());
}

// Alt+Tab away from the text and back: the Alt pressed here and the one released here are different
// presses, and no palette opens. The keys go through the application's key preview only: a lone Alt
// handed on to the window would start the system's menu mode.
TEST_F(ReviewPreview, AltTabAwayAndBackOpensNoPalette)
{
    form->snmMemo->SetFocus();
    Ui::Application().ProcessMessages();
    HWND memo = form->snmMemo->Handle();
    auto key = [memo](UINT message, WPARAM vk, LPARAM flags) {
        MSG msg{memo, message, vk, flags, GetTickCount(), {}};
        return Ui::Application().PreTranslateMessage(msg);
    };
    PaletteTesting::Reset();
    key(WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    // The switch takes the focus away; the return gives it back, and the release of the returning
    // Alt arrives here.
    form->shvFiles->SetFocus();
    Ui::Application().ProcessMessages();
    form->snmMemo->SetFocus();
    Ui::Application().ProcessMessages();
    EXPECT_FALSE(key(WM_KEYUP, VK_MENU, 0xC0000001));
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
    // Alt alone still opens it.
    key(WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    EXPECT_TRUE(key(WM_KEYUP, VK_MENU, 0xC0000001));
    EXPECT_NE(PaletteTesting::LastShown(), nullptr);
}

} // namespace
