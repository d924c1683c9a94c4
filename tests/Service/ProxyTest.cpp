// The proxy dialog: what it shows of the stored settings, which boxes the choices enable, what OK
// stores and saves, what Cancel and Esc leave alone, and its layout.
#include <gtest/gtest.h>

#include <windows.h>

#include "Common/Settings.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Service/Proxy.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/Screenshot.h"

namespace
{

// Lets the dialog work on default options and on a registry key of the test's own, so that what OK
// saves can be read back without touching the user's settings.
class ProxyDialog : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        GlobalOptions = {};
        XSettings::SetRegSuitePath(key.Path());
        // A process that loaded its settings saves them.
        SettingsLoaded = true;
    }
    void TearDown() override
    {
        // Turns the settings away from the test's key before the key member is destroyed with the
        // fixture.
        XSettings::SetRegSuitePath(L"");
        GlobalOptions = {};
        UiTest::TearDown();
        EXPECT_TRUE(errors.empty());
    }
    // Runs the steps while the dialog's modal loop is active, with closing the form as the way out
    // that is passed along. The result is the dialog's own: true after OK, false after Cancel or
    // Esc.
    bool Show(const std::function<void(TProxyForm &)> &steps, Ui::TForm *owner = nullptr)
    {
        return TestSupport::RunInsideModalLoop(
            ProxyForm, steps, [](Ui::TForm &form) { form.Close(); }, [&] { return ShowProxyDialog(owner); });
    }
    static void Click(Ui::TControl *button)
    {
        // The click is handled before SendMessageW returns, and the messages it posted are handled
        // after that. The next line of a test thus sees the boxes already switched.
        SendMessageW(button->Handle(), BM_CLICK, 0, 0);
        Ui::Application().ProcessMessages();
    }
    static bool Checked(Ui::TControl *radio)
    {
        // Asks the window and not the form's own fields, so the test sees what the user sees.
        return SendMessageW(radio->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    static std::vector<bool> ManualBoxesEnabled(TProxyForm &form)
    {
        // Four boxes and then their four labels, always in this order; the expected lists of eight
        // depend on it. The casts give the braced list one element type, which it needs to be
        // looped over.
        std::vector<bool> enabled;
        for (Ui::TControl *c :
             {static_cast<Ui::TControl *>(form.edtServer), static_cast<Ui::TControl *>(form.spePort),
              static_cast<Ui::TControl *>(form.edtName), static_cast<Ui::TControl *>(form.edtPassword), form.lblServer,
              form.lblPort, form.lblName, form.lblPassword})
            enabled.push_back(IsWindowEnabled(c->Handle()) != FALSE);
        return enabled;
    }

    TestSupport::RegistryTestKey key;
};

} // namespace

// The dialog's labels are the system's own under the class name that the program's painted labels
// give too. One of those is made first (this test comes first for that), so that it takes the name
// before the dialog's do.
TEST_F(ProxyDialog, TheLabelsShowTheirTextOnTheDialogsBackgroundEnabledOrNot)
{
    Ui::TForm holder(nullptr);
    Ui::CreateControl<Ui::TLabel>(&holder, &holder)->HandleNeeded();
    // Choice 2 is the manual proxy, which enables the labels, and choice 1 is auto-detect, which
    // disables them.
    for (int choice : {2, 1})
    {
        SCOPED_TRACE(choice == 2 ? "enabled" : "disabled");
        Show([&](TProxyForm &form) {
            form.Choose(choice);
            // The form's colour may be a system colour, so it is resolved to real red, green and
            // blue before pixels are compared with it.
            const COLORREF face = Ui::ColorToRGB(form.Color());
            for (Ui::TControl *label : {form.lblServer, form.lblPort, form.lblName, form.lblPassword})
            {
                const TestSupport::WindowPixels px = TestSupport::CaptureWindow(label->Handle());
                ASSERT_FALSE(px.Bgra.empty());
                int background = 0, ink = 0;
                // Each pixel takes four bytes in the order blue, green, red and a fourth that is
                // ignored, while RGB wants red first; hence the offsets 2, 1, 0. Whatever is not
                // exactly the form's colour counts as ink, the softened edges of letters included.
                for (size_t i = 0; i < px.Bgra.size(); i += 4)
                    if (RGB(px.Bgra[i + 2], px.Bgra[i + 1], px.Bgra[i]) == face)
                        ++background;
                    else
                        ++ink;
                // The two checks catch opposite failures. A label filled with another colour has
                // too little background: one of 100 by 13 pixels needs more than 650 of 1300. A
                // label that draws no text has too little ink.
                EXPECT_GT(background, px.Width * px.Height / 2) << Rtl::ToUtf8(label->Caption());
                EXPECT_GT(ink, 10) << Rtl::ToUtf8(label->Caption());
            }
            Click(form.btnCancel);
        });
    }
}

TEST_F(ProxyDialog, ItShowsTheStoredChoiceAndEnablesTheBoxesOnlyForAManualProxy)
{
    const std::vector<bool> on(8, true), off(8, false);
    // The on switch is decisive: with it off, a leftover auto-detect flag changes nothing. With it
    // on, the flag chooses between auto-detect and manual.
    struct Case
    {
        const char *what;
        uint8_t proxyOn, autoDetect;
        int checked; // 0 no proxy, 1 auto, 2 manual
    } cases[] = {
        {"off", 0, 0, 0},
        {"off, auto-detect left over", 0, 1, 0},
        {"auto-detect", 1, 1, 1},
        {"manual", 1, 0, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stored before the dialog opens, because the steps inside check what it took over from
        // these options.
        ProxyOn = c.proxyOn;
        ProxyAutoDetect = c.autoDetect;
        ProxyServer = L"proxy.example";
        ProxyPort = 8080;
        ProxyName = L"me";
        ProxyPassword = L"secret";
        EXPECT_FALSE(Show([&](TProxyForm &form) {
            EXPECT_EQ(Checked(form.rbNoProxy), c.checked == 0);
            EXPECT_EQ(Checked(form.rbAutoDetect), c.checked == 1);
            EXPECT_EQ(Checked(form.rbManual), c.checked == 2);
            // The stored values are shown in the boxes even when these are disabled, so switching
            // back to manual loses nothing.
            EXPECT_EQ(ManualBoxesEnabled(form), c.checked == 2 ? on : off);
            EXPECT_EQ(form.edtServer->Caption(), L"proxy.example");
            EXPECT_EQ(form.Port(), 8080);
            EXPECT_EQ(form.edtName->Caption(), L"me");
            EXPECT_EQ(form.edtPassword->Caption(), L"secret");
            // Every click of a choice decides anew.
            Click(form.rbManual);
            EXPECT_EQ(ManualBoxesEnabled(form), on);
            Click(form.rbNoProxy);
            EXPECT_EQ(ManualBoxesEnabled(form), off);
            Click(form.rbAutoDetect);
            EXPECT_EQ(ManualBoxesEnabled(form), off);
            Click(form.btnCancel);
        }));
    }
}

TEST_F(ProxyDialog, OkStoresAndSavesWhatTheUserChoseAndCancelOrEscStoresNothing)
{
    struct Case
    {
        const char *what;
        int choice;
        // The first digit is auto-detect and the second is the proxy switch: manual is off and on,
        // "01", auto-detect is "11" and no proxy is "00".
        const wchar_t *settingsDigits; // 9 and 10 of "Settings"
    } cases[] = {
        {"manual", 2, L"01"},
        {"auto-detect", 1, L"11"},
        {"no proxy", 0, L"00"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the previous case stored, so the values checked below must come from this
        // showing.
        GlobalOptions = {};
        SettingsLoaded = true;
        EXPECT_TRUE(Show([&](TProxyForm &form) {
            // Manual comes first because the boxes are enabled only then. After the typing, Choose
            // moves to the choice under test.
            Click(form.rbManual);
            TestSupport::AskedBoxes::Type(form.edtServer, L"proxy.example");
            TestSupport::AskedBoxes::Type(form.spePort, L"3128");
            TestSupport::AskedBoxes::Type(form.edtName, L"user");
            TestSupport::AskedBoxes::Type(form.edtPassword, L"p\u00e4ss:word");
            form.Choose(c.choice);
            Click(form.btnOk);
        }));
        EXPECT_EQ(ProxyOn, c.choice != 0);
        EXPECT_EQ(ProxyAutoDetect, c.choice == 1);
        // Server, port, name and password are expected to be stored for each choice, also for no
        // proxy, where they are not in use.
        EXPECT_EQ(ProxyServer, L"proxy.example");
        EXPECT_EQ(ProxyPort, 3128);
        EXPECT_EQ(ProxyName, L"user");
        EXPECT_EQ(ProxyPassword, L"p\u00e4ss:word");
        // Counting from 0, position 8 is the ninth character, and two are taken from there.
        EXPECT_EQ(key.Stored(L"Settings").substr(8, 2), c.settingsDigits);
        EXPECT_EQ(key.Stored(L"ProxyServer"), L"proxy.example");
        // A DWORD with its lowest byte first: 3128 is 0x0C38, so 38 comes before 0C.
        EXPECT_EQ(key.Get(L"ProxyPort")->data, std::vector<BYTE>({0x38, 0x0C, 0, 0}));
        // The password is not stored as typed.
        EXPECT_NE(key.Stored(L"ProxyPassword"), L"p\u00e4ss:word");
    }

    // Cancel and Esc leave the options and the registry as they were.
    const std::wstring saved = key.Stored(L"ProxyServer");
    // Builds on what the last OK above left behind, so a changed server name would show up both in
    // the option and in the registry.
    for (bool esc : {false, true})
    {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        EXPECT_FALSE(Show([&](TProxyForm &form) {
            Click(form.rbManual);
            TestSupport::AskedBoxes::Type(form.edtServer, L"other.example");
            if (esc)
                PressKey(form.edtServer->Handle(), VK_ESCAPE);
            else
                Click(form.btnCancel);
        }));
        EXPECT_EQ(ProxyServer, L"proxy.example");
        EXPECT_EQ(key.Stored(L"ProxyServer"), saved);
    }
}

TEST_F(ProxyDialog, ThePortStaysWithinWhatAConnectionCanUse)
{
    // The port is held between 1 and 65535: 0 and an empty box become 1, 100000 becomes 65535, and
    // both limits pass unchanged.
    struct Case
    {
        std::wstring typed;
        int port;
    } cases[] = {{L"0", 1}, {L"1", 1}, {L"65535", 65535}, {L"100000", 65535}, {L"", 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.typed));
        Show([&](TProxyForm &form) {
            Click(form.rbManual);
            TestSupport::AskedBoxes::Type(form.spePort, c.typed);
            // Checked before OK and again after it, so the value is already limited while the
            // dialog is open and is stored in that form.
            EXPECT_EQ(form.Port(), c.port);
            Click(form.btnOk);
        });
        EXPECT_EQ(ProxyPort, c.port);
    }
}

TEST_F(ProxyDialog, TheDialogIsLaidOutAsDesignedAndCentredOverItsOwner)
{
    Ui::TForm owner(nullptr);
    // Odd numbers make the rounding visible: a form 400 wide starts at 101 + (801 - 400) / 2 =
    // 301, the half pixel being dropped.
    owner.SetBounds(101, 81, 801, 601);
    // The owner is never shown, but its window has to exist, since the dialog is expected to take
    // that handle as its popup parent.
    owner.HandleNeeded();
    ProxyOn = 1;
    ProxyAutoDetect = 0;
    ProxyServer = L"proxy.example.org";
    ProxyPort = 3128;
    ProxyName = L"alice";
    ProxyPassword = L"secret";
    Show(
        [&](TProxyForm &form) {
            EXPECT_EQ(form.ClassName(), L"TProxyForm");
            wchar_t className[64] = {};
            // The registered window class is checked as well as the object's own name for it, as
            // the two could differ.
            GetClassNameW(form.Handle(), className, 64);
            EXPECT_STREQ(className, L"TProxyForm");
            EXPECT_EQ(form.Caption(), L"Configure Proxies to Access the Internet");
            EXPECT_EQ(form.PopupParent(), owner.Handle());
            EXPECT_EQ(form.Left(), 101 + (801 - form.Width()) / 2);
            EXPECT_EQ(form.Top(), 81 + (601 - form.Height()) / 2);
            EXPECT_EQ(form.rbNoProxy->Caption(), L"No prox&y");
            EXPECT_EQ(form.rbAutoDetect->Caption(), L"Auto-detect proxy settings for the net&work");
            EXPECT_EQ(form.rbManual->Caption(), L"&Manual proxy configuration:");
            EXPECT_EQ(form.lblServer->Caption(), L"HTTP Pro&xy:");
            EXPECT_EQ(form.lblPort->Caption(), L"&Port:");
            EXPECT_EQ(form.lblName->Caption(), L"&User name (optional):");
            EXPECT_EQ(form.lblPassword->Caption(), L"Pa&ssword (optional):");
            EXPECT_EQ(form.btnOk->Caption(), L"OK");
            EXPECT_EQ(form.btnCancel->Caption(), L"Cancel");
            // The password shows as stars.
            EXPECT_EQ(SendMessageW(form.edtPassword->Handle(), EM_GETPASSWORDCHAR, 0, 0) != 0, true);
            // Everything inside the client area, the buttons at the bottom right.
            const RECT client = form.ClientRect();
            // Left and Top count from the corner of the client area, so they compare directly with
            // its right and bottom. A control may touch the edge but not cross it.
            for (Ui::TControl *c :
                 {form.rbAutoDetect, static_cast<Ui::TControl *>(form.spePort),
                  static_cast<Ui::TControl *>(form.edtPassword), static_cast<Ui::TControl *>(form.btnCancel)})
            {
                EXPECT_LE(c->Left() + c->Width(), client.right);
                EXPECT_LE(c->Top() + c->Height(), client.bottom);
            }
            EXPECT_LT(form.btnOk->Left(), form.btnCancel->Left());
            EXPECT_GT(form.btnOk->Top(), form.edtPassword->Top());
            TestSupport::SaveScreenshot(form.Handle(), L"ProxyForm");
        },
        &owner);
}
