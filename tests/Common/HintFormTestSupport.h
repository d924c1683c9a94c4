#pragma once
// What both programs' hint tests check of a shown hint: its frame and its countdown, and a way to run
// steps inside its modal loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "Common/HintForm.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Timer.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

namespace HintFormTest
{

// Runs show, and steps inside the hint's modal loop when one shows (shown names it then); a hint still
// open after the steps is closed. False when no hint showed.
template <class THints>
bool Showing(const std::function<THints *()> &shown, const std::function<void()> &show,
             const std::function<void(THints &)> &steps)
{
    bool fired = false, wasShown = false;
    Ui::CallDelayed(10, [&] {
        fired = true;
        THints *form = shown();
        if (!form)
            return;
        wasShown = true;
        steps(*form);
        if (form->Modal())
            form->Close();
    });
    show();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return fired; }, 5000));
    return wasShown;
}

// A hint as it first shows: its size, a dialog frame without a system menu (no close box, so the
// button is the only way out), and the button counting down from 5.
inline void ExpectFreshHint(THintForm &form)
{
    RECT client{};
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 411);
    EXPECT_EQ(client.bottom, 286);
    LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_SYSMENU);
    EXPECT_EQ(form.btnOK->Caption(), L"5");
    EXPECT_FALSE(form.btnOK->Enabled());
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 1000u);
}

// The countdown to "Got it", closable only at its end, a late tick changing nothing, pictures at 96 and
// 144 dpi under shotName, and the button's click ending the modal loop.
inline void ExpectCountdownToGotIt(THintForm &form, const std::wstring &shotName)
{
    for (const wchar_t *caption : {L"4", L"3", L"2", L"1"})
    {
        form.Timer1Timer();
        EXPECT_EQ(form.btnOK->Caption(), caption);
        EXPECT_FALSE(form.btnOK->Enabled()) << "closable only after the countdown";
    }
    form.Timer1Timer();
    EXPECT_EQ(form.btnOK->Caption(), L"Got it");
    EXPECT_TRUE(form.btnOK->Enabled());
    EXPECT_FALSE(form.Timer1->Enabled());
    form.Timer1Timer();
    EXPECT_EQ(form.btnOK->Caption(), L"Got it") << "a late tick changes nothing";
    EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), shotName));
    form.ScaleForDpi(144);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), shotName + L"_144"));
    form.btnOK->Click();
    EXPECT_NE(form.ModalResult(), Ui::mrNone) << "the click ends the modal loop";
}

} // namespace HintFormTest
