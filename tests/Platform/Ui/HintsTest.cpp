/*
 * Checks how hint texts become the tools of a form's tooltip window. A hint is split at its first
 * bar into a short part, which the tip shows, and a long part. The window tests change hints,
 * ShowHint or parents and then read the tool list back from the tooltip control, comparing it as a
 * map from window to text. ToolTipOf looks up the tooltip that a form has now, while
 * ToolTipMadeFor serves where one must exist without waiting for the mouse.
 */
#include "Platform/Ui/Hints.h"

#include <commctrl.h>

#include <map>
#include <string>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

using namespace Ui;

namespace
{

// The tools of a tooltip window: the tool's window and the text it shows.
std::map<HWND, std::wstring> Tools(HWND tip)
{
    // Stays empty for a null tip, so a form without a tooltip compares equal to one without tools.
    std::map<HWND, std::wstring> tools;
    if (!tip)
        return tools;
    auto count = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i)
    {
        wchar_t text[1024] = {};
        TTTOOLINFOW ti{};
        // This size ends before the structure's trailing reserved field.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        // The control copies the text into this buffer without being told its length, so hints in
        // these tests must fit into 1024 characters.
        ti.lpszText = text;
        // The tools are identified by window, so uId holds a window handle. A tool that cannot be
        // read is left out of the map.
        if (SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)))
            tools[reinterpret_cast<HWND>(ti.uId)] = text;
    }
    return tools;
}

std::wstring ClassOf(HWND wnd)
{
    // Starts zeroed, so a failed call gives an empty name; a name of 64 characters or more is cut.
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    return name;
}

// Called by EnumPropsExW once for each window property, with data pointing to the caller's int.
// The name is not touched, as it may be an atom instead of a string. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CountProperty(HWND, LPWSTR, HANDLE, ULONG_PTR data)
{
    ++*reinterpret_cast<int *>(data);
    return TRUE;
}

} // namespace

// Only the first bar splits, so "a|b|c" gives "a" and "b|c". Without a bar both parts are the
// whole hint; with a bar at either end one part is empty. No window is needed, hence a suite name
// apart from HintsTest: a suite cannot mix TEST and TEST_F.
TEST(Hints, ShortAndLongParts)
{
    struct Case
    {
        const wchar_t *Hint, *Short, *Long;
    } cases[] = {
        {L"", L"", L""},
        {L"Open", L"Open", L"Open"},
        {L"Open|Opens the file", L"Open", L"Opens the file"},
        {L"|Only for the status line", L"", L"Only for the status line"},
        {L"Only a tip|", L"Only a tip", L""},
        {L"a|b|c", L"a", L"b|c"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(GetShortHint(c.Hint), c.Short) << "hint \"" << testing::PrintToString(std::wstring(c.Hint)) << "\"";
        EXPECT_EQ(GetLongHint(c.Hint), c.Long) << "hint \"" << testing::PrintToString(std::wstring(c.Hint)) << "\"";
    }
}

using HintsTest = UiTest;

TEST_F(HintsTest, ControlWithShowHintIsAToolOfItsFormsTooltip)
{
    // Declared outside the block so that the handle can still be tested after the form is
    // destroyed.
    HWND tip = nullptr;
    {
        TForm form(nullptr);
        form.SetBounds(100, 100, 320, 200);
        auto *panel = Own<TPanel>(&form);
        panel->SetBounds(0, 0, 320, 200);
        panel->SetParent(&form);
        // The hint is there before the window.
        auto *button = Own<TButton>(&form);
        button->SetHint(L"Save|Saves the file");
        button->SetBounds(20, 20, 120, 30);
        button->SetParent(panel);
        auto *edit = Own<TEdit>(&form);
        edit->SetBounds(20, 70, 120, 24);
        edit->SetParent(panel);
        edit->SetHint(L"Name");
        // Setting ShowHint directly also ends following the parent, which is why the form's later
        // switch does not reach the edit.
        edit->SetShowHint(false);
        EXPECT_EQ(ToolTipOf(form.Handle()), nullptr) << "no control shows hints yet";

        // The button and the panel follow the form (ParentShowHint); the edit keeps its own.
        form.SetShowHint(true);
        EXPECT_TRUE(button->ShowHint());
        EXPECT_FALSE(edit->ShowHint());
        EXPECT_FALSE(edit->ParentShowHint());
        EXPECT_EQ(ToolTipOf(form.Handle()), nullptr) << "made when the mouse first comes to a tool";
        // Made only now, the tooltip has to pick up controls whose hints were set long before it
        // existed.
        tip = ToolTipMadeFor(form.Handle());
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(ClassOf(tip), TOOLTIPS_CLASSW);
        EXPECT_EQ(GetWindow(tip, GW_OWNER), form.Handle());
        using ToolMap = std::map<HWND, std::wstring>;
        EXPECT_EQ(Tools(tip), (ToolMap{{button->Handle(), L"Save"}})) << "the short part; the panel has no hint";

        button->SetHint(L"Save all|Saves every file");
        // The edit follows its parent again and becomes a tool at once, in the tooltip that
        // already exists.
        edit->SetParentShowHint(true);
        EXPECT_EQ(Tools(tip), (ToolMap{{button->Handle(), L"Save all"}, {edit->Handle(), L"Name"}}));

        // The setting passes down from form to panel to children, so one switch in the middle
        // removes both tools.
        panel->SetShowHint(false);
        EXPECT_EQ(Tools(tip), ToolMap{}) << "the panel's children follow the panel";
        panel->SetParentShowHint(true);
        EXPECT_EQ(Tools(tip).size(), 2u);

        edit->SetHint(L"|Only for the status line");
        EXPECT_EQ(Tools(tip), (ToolMap{{button->Handle(), L"Save all"}})) << "no short part, no tip";

        // Kept because the button cannot be asked for its handle once it is deleted.
        HWND buttonWnd = button->Handle();
        delete button;
        EXPECT_EQ(Tools(tip), ToolMap{});
        EXPECT_FALSE(IsWindow(buttonWnd));

        // A control moved to another form moves to that form's tooltip.
        auto *late = Own<TButton>(&form);
        late->SetHint(L"Late");
        late->SetParent(&form);
        EXPECT_EQ(Tools(tip), (ToolMap{{late->Handle(), L"Late"}}));
        TForm other(nullptr);
        other.SetShowHint(true);
        late->SetParent(&other);
        EXPECT_EQ(Tools(tip), ToolMap{});
        EXPECT_EQ(Tools(ToolTipMadeFor(other.Handle())), (ToolMap{{late->Handle(), L"Late"}}));
        // other is destroyed before form, being declared later. Moving the button back first means
        // it is not a child of other when that form goes.
        late->SetParent(&form);
    }
    EXPECT_FALSE(IsWindow(tip)) << "the tooltip goes with its form";
    EXPECT_TRUE(errors.empty());
}

TEST_F(HintsTest, TipShowsTheShortHintUnderTheMouse)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 320, 160);
    form.SetShowHint(true);
    auto *button = Own<TButton>(&form);
    button->SetCaption(L"Save");
    button->SetHint(L"Save the file|Writes the file to disk");
    button->SetBounds(20, 20, 120, 30);
    button->SetParent(&form);
    form.Show();
    // A tooltip without the TTS_ALWAYSTIP style shows only while its owner's window is active.
    form.BringToForeground();
    EXPECT_EQ(ToolTipOf(form.Handle()), nullptr) << "no tooltip window before the mouse comes to a tool";

    // The first move over the button makes the form's tooltip, which shows the button's tip.
    POINT at = button->ClientToScreen({60, 15});
    // The real cursor goes to the button's middle (60, 15 of 120 by 30), and the posted message
    // brings the move even if the cursor was already there.
    SetCursorPos(at.x, at.y);
    PostMessageW(button->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(60, 15));
    HWND tip = nullptr;
    DWORD start = GetTickCount();
    // Tooltip timers need messages, so the loop pumps them until the tip is visible or 3 seconds
    // are over. The unsigned difference stays right when the tick count wraps.
    while (!(tip && IsWindowVisible(tip)) && GetTickCount() - start < 3000)
    {
        Application().ProcessMessages();
        // Entered once, when the tooltip first appears, to shorten its initial delay to one
        // millisecond.
        if (!tip && (tip = ToolTipOf(form.Handle())) != nullptr)
            SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 1);
        Sleep(10);
    }
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(IsWindowVisible(tip));
    wchar_t text[256] = {};
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.lpszText = text;
    ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(reinterpret_cast<HWND>(ti.uId), button->Handle());
    EXPECT_STREQ(text, L"Save the file");
    EXPECT_TRUE(TestSupport::SaveScreenshot(tip, L"HintTooltip"));

    // The tip hears of the mouse from our window procedure: the button carries no property of a
    // tooltip's subclass, which every message to it would have to look up.
    int properties = 0;
    EnumPropsExW(button->Handle(), &CountProperty, reinterpret_cast<LPARAM>(&properties));
    EXPECT_EQ(properties, 0);
}

TEST_F(HintsTest, ToolsSurviveTheFormsWindowMadeAnew)
{
    TForm form(nullptr);
    form.SetShowHint(true);
    auto *panel = CreateControl<TPanel>(&form, &form);
    panel->SetBounds(0, 0, 200, 100);
    auto *button = CreateControl<TButton>(&form, panel);
    button->SetHint(L"Save|Saves the file");
    form.SetHint(L"The form");
    // The form has a hint as well, so its own window is a tool beside the button. That entry must
    // change handles when the window is made anew.
    HWND oldTip = ToolTipMadeFor(form.Handle());
    ASSERT_NE(oldTip, nullptr);
    using ToolMap = std::map<HWND, std::wstring>;
    ASSERT_EQ(Tools(oldTip), (ToolMap{{button->Handle(), L"Save"}, {form.Handle(), L"The form"}}));

    // The old window takes its tooltip with it; the kept child windows join the new one's.
    form.RecreateWnd();
    // form.Handle() now gives a new window, so the expected map below pairs the form's hint with
    // the new handle and the button's with its unchanged one.
    HWND tip = ToolTipMadeFor(form.Handle());
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(IsWindow(oldTip));
    EXPECT_EQ(Tools(tip), (ToolMap{{button->Handle(), L"Save"}, {form.Handle(), L"The form"}}));
    EXPECT_TRUE(errors.empty());
}

// A pane (an embedded form) taken out of its host becomes a top-level window with a tooltip of
// its own; put back, its tools return to the host's.
TEST_F(HintsTest, ToolsFollowAFormInAndOutOfItsHost)
{
    TForm host(nullptr);
    host.SetShowHint(true);
    auto *pane = CreateControl<TForm>(&host, &host);
    // Set on the pane itself and not inherited, so it still holds while the pane has no parent to
    // follow.
    pane->SetShowHint(true);
    auto *button = CreateControl<TButton>(pane, pane);
    button->SetHint(L"Close");
    host.Show();
    pane->Show();
    using ToolMap = std::map<HWND, std::wstring>;
    ASSERT_EQ(Tools(ToolTipMadeFor(host.Handle())), (ToolMap{{button->Handle(), L"Close"}}));

    pane->SetParent(nullptr);
    // The button's root window decides which tooltip it belongs to, so the test first makes sure
    // that the root has really changed from the host to the pane.
    ASSERT_EQ(GetAncestor(button->Handle(), GA_ROOT), pane->Handle());
    EXPECT_EQ(Tools(ToolTipMadeFor(host.Handle())), ToolMap{});
    EXPECT_EQ(Tools(ToolTipMadeFor(pane->Handle())), (ToolMap{{button->Handle(), L"Close"}}));

    pane->SetParent(&host);
    EXPECT_EQ(Tools(ToolTipMadeFor(host.Handle())), (ToolMap{{button->Handle(), L"Close"}}));
    EXPECT_TRUE(errors.empty());
}
