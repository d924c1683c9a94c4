// A pane covered by its file preview: the focus it gives goes to the preview's file list, a layout
// change repaints the shell's preview, and the commands that would act on the hidden list of the
// pane leave it alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <string>

#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/FilePreviewControl.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "tests/Support/ClipboardText.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Pump;

class PanePreviewMode : public PreviewPaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // No highlighter takes ".bin": the shell's preview shows it.
        TestSupport::WriteBytes(files.File(L"a.bin"), "one");
        TestSupport::WriteBytes(files.File(L"b.bin"), "two");
        ASSERT_NO_FATAL_FAILURE(ListFiles());
        form = OpenPreview(L"a.bin");
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(pane->ViewMode(), emPreview);
    }

    // The focus lies in the preview's file list.
    bool FilesFocused() const
    {
        const HWND focus = GetFocus();
        const HWND files = form->shvFiles->Handle();
        return focus && (focus == files || IsChild(files, focus));
    }

    TfrmFilePreview *form = nullptr;
};

TEST_F(PanePreviewMode, TheFocusGoesToThePreviewsFileList)
{
    struct Case
    {
        bool force;
        const char *name;
    };
    for (const Case c : {Case{true, "forced"}, Case{false, "unforced"}})
    {
        // The focus elsewhere in the window: the tab set's strip.
        SetFocus(workspace->Tabs()->pnlTop->Handle());
        ASSERT_FALSE(FilesFocused()) << c.name;
        pane->SetZivuvuruFocus(c.force, true, false);
        Ui::Application().ProcessMessages();
        EXPECT_TRUE(FilesFocused()) << c.name;
        EXPECT_TRUE(pane->AllowBasicOperations()) << c.name;
    }
}

// Counts the paints of a window.
LRESULT CALLBACK CountPaints(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    if (msg == WM_PAINT)
        ++*reinterpret_cast<int *>(data);
    return DefSubclassProc(wnd, msg, wp, lp);
}

TEST_F(PanePreviewMode, ALayoutChangeRepaintsTheShellsPreview)
{
    Ui::TControl *preview = form->jfpPreview;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return preview->Visible() && preview->HandleAllocated(); }, 5000));
    Pump(100);
    int paints = 0;
    ASSERT_TRUE(SetWindowSubclass(preview->Handle(), CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints)));
    ValidateRect(preview->Handle(), nullptr);
    pane->UpdateVisibility();
    EXPECT_GT(paints, 0);

    // Back in the list there is no preview to repaint.
    HideFilePreview(pane);
    Ui::Application().ProcessMessages();
    paints = 0;
    pane->UpdateVisibility();
    EXPECT_EQ(paints, 0);
    RemoveWindowSubclass(preview->Handle(), CountPaints, 1);
}

// The hidden list keeps the selection it had when the preview opened; no command of the pane may
// rename, select or copy there while the user sees another list.
TEST_F(PanePreviewMode, ItemCommandsLeaveTheHiddenListAlone)
{
    TJamSystemShellView *hidden = pane->View();
    form->shvFiles->SetFocus();
    ASSERT_TRUE(pane->AllowBasicOperations());
    const std::wstring sentinel = L"the user's own clipboard";
    for (const wchar_t *name : {L"actRename", L"actSelectAll", L"actSelectInvert", L"actCopyPath", L"actCopyName"})
    {
        ASSERT_TRUE(TestSupport::PutClipboardText(nullptr, sentinel));
        Ui::TAction *action = pane->aclActions->FindAction(name);
        ASSERT_NE(action, nullptr) << Rtl::ToUtf8(name);
        action->Update();
        EXPECT_FALSE(action->Enabled()) << Rtl::ToUtf8(name);
        // Run as a caller that does not look at the state would run it.
        action->OnExecute(action);
        Ui::Application().ProcessMessages();
        EXPECT_EQ(hidden->SelCount(), 1) << Rtl::ToUtf8(name);
        EXPECT_EQ(hidden->IndexOf(files.File(L"a.bin")), hidden->SelectedIndex()) << Rtl::ToUtf8(name);
        EXPECT_FALSE(hidden->IsEditMode()) << Rtl::ToUtf8(name);
        EXPECT_EQ(Ui::ClipboardText(), sentinel) << Rtl::ToUtf8(name);
    }

    // F2 with the focus outside the preview's list reaches the pane's own Rename.
    SetFocus(form->pnlTop->Handle());
    ASSERT_FALSE(pane->AllowBasicOperations());
    ExecuteHotkey(workspace.get(), VK_F2, 0, pane->AllowBasicOperations());
    Ui::Application().ProcessMessages();
    EXPECT_FALSE(hidden->IsEditMode());
    EXPECT_FALSE(form->shvFiles->IsEditMode());
    EXPECT_EQ(pane->ViewMode(), emPreview);

    // Back in the list, the commands act there again.
    HideFilePreview(pane);
    Ui::Application().ProcessMessages();
    Ui::TAction *selectAll = pane->aclActions->FindAction(L"actSelectAll");
    selectAll->Update();
    EXPECT_TRUE(selectAll->Enabled());
    pane->View()->SetFocus();
    EXPECT_TRUE(selectAll->Execute());
    EXPECT_EQ(hidden->SelCount(), 2);
}

} // namespace
