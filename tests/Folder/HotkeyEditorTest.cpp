// The folder menu's hot key editor: the combinations it takes and refuses, Default, the keys that end
// it, a second request while it shows, and its layout.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "Folder/Model/Settings.h"
#include "Folder/Ui/HotkeyEditor.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/HotKey.h"
#include "Platform/Ui/Label.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/Screenshot.h"

namespace
{

// The low byte holds the virtual-key code and the bits above it the modifiers, which is how
// PressInto takes the value apart; a capital letter serves as its own virtual-key code.
constexpr Ui::TShortCut CtrlShiftK = Ui::scCtrl | Ui::scShift | 'K';
constexpr Ui::TShortCut CtrlShiftL = Ui::scCtrl | Ui::scShift | 'L';

// Another program's hot key: a window of its own thread holds the combination while it lives.
class ForeignHotkey
{
  public:
    // Returns once the thread has tried to register, or after five seconds, so Registered() can be
    // asked right after construction.
    explicit ForeignHotkey(UINT modifiers, UINT key)
    {
        // A manual-reset event that starts unsignalled. It has to exist before the thread starts,
        // since the thread sets it.
        ready_ = Rtl::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // Started in the constructor's body rather than its initialiser list: threadId_ and
        // registered_ are declared after thread_ and must have their starting values before the
        // thread writes them.
        thread_ = std::thread([this, modifiers, key] {
            // Stored before the event is set, because the destructor posts to this id.
            threadId_ = GetCurrentThreadId();
            HWND wnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            registered_ = RegisterHotKey(wnd, 7, modifiers, key) != FALSE;
            // Both fields are written by now, so the constructor's wait also orders those writes
            // before any read on the test's thread.
            SetEvent(ready_.Get());
            MSG msg;
            // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the
            // loop for both.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            // A hot key and a window can only be released by the thread that made them, so this
            // happens here and not in the destructor.
            UnregisterHotKey(wnd, 7);
            DestroyWindow(wnd);
        });
        WaitForSingleObject(ready_.Get(), 5000);
    }
    ~ForeignHotkey()
    {
        // WM_QUIT goes to the thread, not to the window. The thread has a message queue to receive
        // it, because it created a window before it set the event.
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        // Waits until the combination is released, so that whatever runs next can register it.
        thread_.join();
    }
    bool Registered() const
    {
        return registered_;
    }

  private:
    Rtl::UniqueHandle ready_;
    std::thread thread_;
    DWORD threadId_ = 0;
    bool registered_ = false;
};

// Counts the error beeps through a hook and runs the editor modally, with the test's steps
// executed inside its loop.
class FolderHotkeyEditor : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Ui::SetErrorBeepHook([this] { ++beeps; });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        Ui::SetErrorBeepHook(nullptr);
        UiTest::TearDown();
        // Looked at after the base tear-down, so an entry added during it fails the test as well.
        EXPECT_TRUE(errors.empty());
    }

    // hotKey goes in as the starting combination and comes back as the answer; the result is the
    // editor's own. Steps may leave the dialog open, as the layout test does, because CloseForm is
    // handed over as the way to end it.
    bool Edit(Ui::TShortCut &hotKey, const std::function<void(TfrmFolderHotkeyEditor &)> &steps,
              Ui::TForm *owner = nullptr)
    {
        return TestSupport::RunInsideModalLoop(FolderHotkeyEditorForm, steps, CloseForm,
                                               [&] { return ShowFolderHotkeyEditor(nullptr, owner, hotKey); });
    }
    static void CloseForm(Ui::TForm &form)
    {
        form.Close();
    }

    // A combination pressed in the hot-key control as the user presses it: the modifiers go down first
    // and up last, each key with its scan code (the control reads the key from it).
    static void PressInto(TfrmFolderHotkeyEditor &form, Ui::TShortCut shortCut)
    {
        HWND wnd = form.htkHotkey->Handle();
        const bool alt = shortCut & Ui::scAlt;
        auto keyMessage = [wnd, alt](WORD vk, bool up) {
            // lParam as the keyboard would fill it: repeat count 1 in the low word, the scan code
            // from bit 16, bit 29 while Alt is down, and bits 30 and 31 on a release. With scan
            // code 0x25 a press without Alt gives 0x00250001 and its release 0xC0250001.
            const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
            const UINT message = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
            PostMessageW(wnd, message, vk, 1 | scan | (alt ? 0x20000000 : 0) | (up ? 0xC0000000 : 0));
        };
        std::vector<WORD> modifiers;
        if (shortCut & Ui::scCtrl)
            modifiers.push_back(VK_CONTROL);
        if (shortCut & Ui::scShift)
            modifiers.push_back(VK_SHIFT);
        if (alt)
            modifiers.push_back(VK_MENU);
        for (WORD m : modifiers)
        {
            // A posted key message does not change the thread's key state, so the modifier is
            // marked as held separately from its message.
            HoldKey(m, true);
            keyMessage(m, false);
        }
        keyMessage(shortCut & 0xFF, false);
        keyMessage(shortCut & 0xFF, true);
        // The posted messages run here, while the modifiers still count as held. Letting go of
        // them first would bring the key to the control without its modifiers.
        Ui::Application().ProcessMessages();
        for (WORD m : modifiers)
        {
            HoldKey(m, false);
            keyMessage(m, true);
        }
        Ui::Application().ProcessMessages();
    }

    // Starts at zero for each test, as googletest builds a new fixture object for every one.
    int beeps = 0;
};

// How wide the text the control shows is: from the first to the last column of its client area that
// holds a dark pixel.
int ShownTextWidth(HWND control)
{
    // The picture covers the whole window, border included, so the client area's offset within the
    // window is worked out below and a dark border is not taken for text.
    const TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(control);
    RECT window{}, client{};
    GetWindowRect(control, &window);
    GetClientRect(control, &client);
    POINT origin{};
    ClientToScreen(control, &origin);
    const int left = origin.x - window.left, top = origin.y - window.top;
    int first = -1, last = -1;
    for (int y = top; y < top + client.bottom && y < pixels.Height; ++y)
        for (int x = left; x < left + client.right && x < pixels.Width; ++x)
        {
            // Four bytes a pixel, blue first, rows without padding. The cast makes the
            // multiplication run in size_t.
            const uint8_t *p = &pixels.Bgra[(static_cast<size_t>(y) * pixels.Width + x) * 4];
            // All three channels must be dark, so light edge smoothing and strongly coloured
            // pixels do not count.
            if (p[0] < 128 && p[1] < 128 && p[2] < 128)
            {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    // Both ends count: dark columns from 10 to 60 give 51. Without a dark pixel the width is 0.
    return first < 0 ? 0 : last - first + 1;
}

// The width of text in the control's font.
int TextWidth(HWND control, const wchar_t *text)
{
    HDC dc = GetDC(control);
    // A fresh device context carries the system font, so the control's own is selected for
    // measuring and the old one put back before the release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

} // namespace

TEST(FolderHotkeyRules, AHotKeyNeedsARealKeyWithCtrlOrAltExceptTheFunctionKeys)
{
    struct Case
    {
        // Wide enough for the last entries to keep their values up to the call: cut to 16 bits,
        // 70000 (0x11170) would become 0x1170.
        long long value;
        bool usable;
    } cases[] = {
        {0, false},                                  // Ctrl twice: no hot key
        {Ui::scCtrl | 'F', true},                    // Ctrl+F
        {Ui::scAlt | 'Q', true},                     // Alt+Q
        {Ui::scCtrl | Ui::scShift | VK_SPACE, true}, // Shift+Ctrl+Space
        {VK_F2, true},                               // F2 alone
        {VK_F24, true},                              // F24 alone
        {Ui::scShift | VK_F5, true},                 // Shift+F5
        {'A', false},                                // a plain letter
        {Ui::scShift | 'A', false},                  // Shift+A types a character
        {VK_HOME, false},                            // a plain editing key
        {Ui::scCtrl, false},                         // Ctrl without a key
        {Ui::scCtrl | VK_CONTROL, false},            // the modifier as its own key
        {Ui::scAlt | VK_LBUTTON, false},             // a mouse button
        {Ui::scCtrl | 0x07, false},                  // a code no key sends
        {Ui::scCtrl | 0x1000 | 'A', false},          // a bit that belongs to no modifier
        {70000, false},                              // beyond 16 bits
        {-(Ui::scCtrl | 'A'), false},                // negative
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsUsableFolderHotkey(c.value), c.usable) << std::hex << c.value;
}

TEST_F(FolderHotkeyEditor, OkWithoutAChangeAnswersFalseAndDefaultAnswersTrueWithZero)
{
    Ui::TShortCut hotKey = 0;
    EXPECT_FALSE(Edit(hotKey, [&](TfrmFolderHotkeyEditor &form) {
        EXPECT_EQ(form.ShortCut(), 0);
        form.btnOk->Click();
        // OK on an unchanged combination counts as cancelling, which is why the editor answers
        // false.
        EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
    }));
    EXPECT_EQ(hotKey, 0);

    struct Case
    {
        const char *what;
        // Default answers true even from 0, where the value stays the same; in that it differs
        // from OK.
        Ui::TShortCut before;
    } cases[] = {{"from a combination", CtrlShiftK}, {"from Ctrl twice", 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        hotKey = c.before;
        EXPECT_TRUE(Edit(hotKey, [&](TfrmFolderHotkeyEditor &form) {
            EXPECT_EQ(form.ShortCut(), c.before);
            form.btnDefault->Click();
        }));
        EXPECT_EQ(hotKey, 0);
    }
}

// 0 is no hot key: Ctrl pressed twice opens the menu. The control would call it "None".
TEST_F(FolderHotkeyEditor, NoHotKeyShowsCtrlTwiceUntilACombinationIsPressed)
{
    Ui::TShortCut hotKey = 0;
    EXPECT_TRUE(Edit(hotKey, [&](TfrmFolderHotkeyEditor &form) {
        HWND control = form.htkHotkey->Handle();
        for (int dpi : {96, 144})
        {
            SCOPED_TRACE(dpi);
            if (dpi != 96)
                form.ScaleForDpi(dpi);
            // The measured width includes the blank space beside the letters while the shown one
            // runs from ink to ink, hence the tolerance of 4 pixels.
            EXPECT_NEAR(ShownTextWidth(control), TextWidth(control, L"Ctrl twice"), 4);
            TestSupport::SaveScreenshot(form.Handle(), L"FolderHotkeyEditor_CtrlTwice_" + std::to_wstring(dpi));
        }
        // The dialog is made once per process: the later tests take it at its design size.
        form.ScaleForDpi(96);
        PressInto(form, CtrlShiftK);
        EXPECT_GT(ShownTextWidth(control), TextWidth(control, L"Ctrl twice") + 4) << "the combination shows";
        EXPECT_EQ(form.ShortCut(), CtrlShiftK);
        form.btnDefault->Click();
        EXPECT_NEAR(ShownTextWidth(control), TextWidth(control, L"Ctrl twice"), 4) << "Default is Ctrl twice again";
    }));
}

TEST_F(FolderHotkeyEditor, AFreeCombinationIsTakenAndEnterConfirmsWhileEscCancels)
{
    Ui::TShortCut hotKey = 0;
    EXPECT_TRUE(Edit(hotKey, [&](TfrmFolderHotkeyEditor &form) {
        EXPECT_EQ(GetFocus(), form.htkHotkey->Handle());
        PressInto(form, CtrlShiftK);
        EXPECT_EQ(form.ShortCut(), CtrlShiftK);
        PressKey(form.htkHotkey->Handle(), VK_RETURN);
        EXPECT_EQ(form.ModalResult(), Ui::mrOk);
    }));
    EXPECT_EQ(hotKey, CtrlShiftK);
    EXPECT_EQ(beeps, 0);
    // The test registration let go of the combination at once.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT, 'K'));
    // Otherwise this thread would go on holding the combination after the check.
    UnregisterHotKey(nullptr, 1);

    // Starts from the combination just confirmed. The control takes the new one, yet Esc leaves
    // the caller's variable as it was.
    EXPECT_FALSE(Edit(hotKey, [&](TfrmFolderHotkeyEditor &form) {
        PressInto(form, CtrlShiftL);
        EXPECT_EQ(form.ShortCut(), CtrlShiftL);
        PressKey(form.htkHotkey->Handle(), VK_ESCAPE);
        EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
    }));
    EXPECT_EQ(hotKey, CtrlShiftK);
}

TEST_F(FolderHotkeyEditor, ACombinationAnotherProgramHoldsOrNoHotKeyCanBeBeepsAndGoesBack)
{
    ForeignHotkey foreign(MOD_CONTROL | MOD_ALT, 'J');
    // Stops here if something else on the machine already holds Ctrl+Alt+J, as the thread's
    // registration would then have failed.
    ASSERT_TRUE(foreign.Registered());
    struct Case
    {
        const char *what;
        Ui::TShortCut pressed;
    } cases[] = {
        {"held by another program", Ui::scCtrl | Ui::scAlt | 'J'},
        {"Shift+A", Ui::scShift | 'A'},
        {"a plain letter", 'B'},
    };
    Ui::TShortCut hotKey = CtrlShiftK;
    EXPECT_FALSE(Edit(hotKey, [&](TfrmFolderHotkeyEditor &form) {
        for (const auto &c : cases)
        {
            SCOPED_TRACE(c.what);
            // Compared with the count before the press, so each case answers for exactly one beep
            // of its own.
            const int before = beeps;
            PressInto(form, c.pressed);
            EXPECT_EQ(beeps, before + 1);
            EXPECT_EQ(form.ShortCut(), CtrlShiftK);
        }
        // Every refused press put the starting combination back, so OK finds nothing changed and
        // the answer is false.
        form.btnOk->Click();
    }));
    EXPECT_EQ(hotKey, CtrlShiftK);
}

TEST_F(FolderHotkeyEditor, ASecondRequestWhileTheEditorShowsCancelsTheFirst)
{
    Ui::TShortCut first = CtrlShiftK;
    Ui::TShortCut second = 0;
    bool secondAnswer = false;
    const bool firstAnswer = Edit(first, [&](TfrmFolderHotkeyEditor &) {
        // Runs inside the first call's loop. The second request starts from 0, takes Ctrl+Shift+L
        // and answers true; only then does the first call return, with false and its Ctrl+Shift+K
        // untouched.
        secondAnswer = Edit(second, [&](TfrmFolderHotkeyEditor &form) {
            EXPECT_EQ(form.ShortCutInitial, 0);
            EXPECT_EQ(form.ShortCut(), 0);
            PressInto(form, CtrlShiftL);
            form.btnOk->Click();
        });
    });
    EXPECT_FALSE(firstAnswer);
    EXPECT_EQ(first, CtrlShiftK);
    EXPECT_TRUE(secondAnswer);
    EXPECT_EQ(second, CtrlShiftL);
    // The form outlives both calls, hidden and no longer modal, ready for the next request.
    ASSERT_NE(FolderHotkeyEditorForm(), nullptr);
    EXPECT_FALSE(FolderHotkeyEditorForm()->Modal());
    EXPECT_FALSE(FolderHotkeyEditorForm()->Visible());
}

TEST_F(FolderHotkeyEditor, TheDialogIsLaidOutAsDesignedAndCentredOverItsOwner)
{
    Ui::TForm owner(nullptr);
    // Odd numbers bring the integer division into play: a form 180 wide would stand at 201 + 221 /
    // 2 = 311.
    owner.SetBounds(201, 101, 401, 301);
    // The owner is not shown, so its window is created explicitly for the editor to attach to.
    owner.HandleNeeded();
    Ui::TShortCut hotKey = CtrlShiftK;
    Edit(
        hotKey,
        [&](TfrmFolderHotkeyEditor &form) {
            EXPECT_EQ(form.PopupParent(), owner.Handle());
            EXPECT_EQ(form.Left(), 201 + (401 - form.Width()) / 2);
            EXPECT_EQ(form.Top(), 101 + (301 - form.Height()) / 2);
            // The design size in pixels at 96 dpi. It holds only if a test that scaled the shared
            // form has scaled it back.
            EXPECT_EQ(form.ClientWidth(), 173);
            EXPECT_EQ(form.ClientHeight(), 77);
            EXPECT_EQ(form.lblText->Caption(), L"Shortcut:");
            EXPECT_EQ(form.htkHotkey->Width(), 158);
            EXPECT_GT(form.htkHotkey->Top(), form.lblText->Top());
            EXPECT_EQ(form.btnDefault->Caption(), L"Default");
            EXPECT_EQ(form.btnOk->Caption(), L"OK");
            // Default at the bottom left, OK at the bottom right, both inside the client area.
            EXPECT_LT(form.btnDefault->Left(), form.btnOk->Left());
            EXPECT_EQ(form.btnDefault->Top(), form.btnOk->Top());
            EXPECT_LE(form.btnOk->Left() + form.btnOk->Width(), 173);
            EXPECT_LE(form.btnOk->Top() + form.btnOk->Height(), 77);
            TestSupport::SaveScreenshot(form.Handle(), L"FolderHotkeyEditor");
        },
        &owner);
}
