// The tab set's strip as a user meets it: the tips of New tab, the splits and Close all name the
// shortcut in force when the pointer comes over them, and help mode writes a label on each button.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"

namespace
{

using TabsWindowTesting::TabsWindow;

class TabsStripHints : public TabsWindow
{
  protected:
    void SetUp() override
    {
        TabsWindow::SetUp();
        HotkeysTesting::Reset();
        RegisterHotkeys(tabs->aclButtons, hlTabs, false);
        Fill(tabs, {L"C:\\"});
    }
    void TearDown() override
    {
        HotkeysTesting::Reset();
        TabsWindow::TearDown();
    }
    // The pointer leaves the button and comes over it again, as the system tells a window.
    static void Hover(Ui::TSpeedButton *button)
    {
        POINT at{3, 3};
        const HWND wnd = PaneTestAccess::MouseWindow(button, at);
        SendMessageW(wnd, WM_MOUSELEAVE, 0, 0);
        SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    }
    // The text the button shows besides its picture.
    static std::wstring Label(Ui::TSpeedButton *button)
    {
        if (auto *glyph = dynamic_cast<TGlyphButton *>(button))
            return glyph->Label();
        return button->Caption();
    }
};

TEST_F(TabsStripHints, TheTipNamesTheShortcutInForce)
{
    using namespace Ui;
    struct Case
    {
        TSpeedButton *TfrmTabs::*Button;
        const wchar_t *Action;
        const wchar_t *Default; // the tip with the default shortcut
        TShortCut User;
        const wchar_t *WithUser; // after the user gave the action another shortcut
        const wchar_t *Plain;    // after the user took the shortcut away
    };
    const Case cases[] = {
        {&TfrmTabs::btnNewTab, L"actNewTab", L"Open new tab (Ctrl+N)", scCtrl | scShift | 'O',
         L"Open new tab (Shift+Ctrl+O)", L"Open new tab"},
        {&TfrmTabs::btnHorisontal, L"actHorSplit", L"Horizontal split (Ctrl+G)", scAlt | 'H',
         L"Horizontal split (Alt+H)", L"Horizontal split"},
        {&TfrmTabs::btnVertical, L"actVertSplit", L"Vertical split (Ctrl+D)", VK_F9, L"Vertical split (F9)",
         L"Vertical split"},
        {&TfrmTabs::btnCloseAll, L"actCloseAll", L"Close all tabs (Shift+Ctrl+W)", scCtrl | 'Q',
         L"Close all tabs (Ctrl+Q)", L"Close all tabs"},
    };
    // The buttons are painted parts of the strip: the tab bar is the only window in it.
    int windows = 0;
    for (HWND w = GetWindow(tabs->pnlTop->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        ++windows;
    EXPECT_EQ(windows, 1);
    for (const Case &c : cases)
    {
        TSpeedButton *button = tabs->*c.Button;
        const std::string name = Rtl::ToUtf8(c.Action);
        Hover(button);
        EXPECT_EQ(button->Hint(), c.Default) << name;
        ChangeHotkey(c.Action, c.User, false);
        Hover(button);
        EXPECT_EQ(button->Hint(), c.WithUser) << name;
        ChangeHotkey(c.Action, 0, false);
        Hover(button);
        EXPECT_EQ(button->Hint(), c.Plain) << name;
        // The action's own hint, which the palette lists, never takes the shortcut in.
        EXPECT_EQ(tabs->aclButtons->FindAction(c.Action)->Hint(), c.Plain) << name;
    }
    // The other buttons keep their own tips.
    EXPECT_EQ(tabs->btnWorkspace->Hint(), L"Workspaces");
    EXPECT_EQ(tabs->btnOptions->Hint(), L"Options");
}

TEST_F(TabsStripHints, HelpModeLabelsEveryButtonAndLeavingGivesTheSquaresBack)
{
    workspace->SetBounds(10, 10, 900, 300);
    workspace->Show(-1);
    struct Case
    {
        Ui::TSpeedButton *TfrmTabs::*Button;
        const wchar_t *Label;
    };
    const Case cases[] = {
        {&TfrmTabs::btnNewTab, L"New Tab"},
        {&TfrmTabs::btnCloseAll, L"Close all"},
        {&TfrmTabs::btnWorkspace, L"Workspaces"},
        {&TfrmTabs::btnOptions, L"Options"},
        {&TfrmTabs::btnHorisontal, L"Horizontal Split"},
        {&TfrmTabs::btnVertical, L"Vertical Split"},
    };
    const int square = tabs->btnWorkspace->Height();
    ASSERT_GT(square, 5);
    tabs->SetHelpMode(true);
    for (const Case &c : cases)
    {
        Ui::TSpeedButton *button = tabs->*c.Button;
        EXPECT_EQ(Label(button), c.Label) << Rtl::ToUtf8(c.Label);
        // The label fits beside the picture.
        EXPECT_GT(button->Width(), ControlTextWidth(*button, c.Label)) << Rtl::ToUtf8(c.Label);
    }
    // The strip keeps its order: the tab bar between the left and the right group.
    EXPECT_LT(tabs->btnCloseAll->Left() + tabs->btnCloseAll->Width(), tabs->btnVertical->Left());
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"TabsStrip_HelpMode"));

    tabs->SetHelpMode(false);
    for (const Case &c : cases)
    {
        Ui::TSpeedButton *button = tabs->*c.Button;
        EXPECT_EQ(Label(button), L"") << Rtl::ToUtf8(c.Label);
        EXPECT_EQ(button->Width(), square) << Rtl::ToUtf8(c.Label);
    }
}

} // namespace
