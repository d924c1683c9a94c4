#include <gtest/gtest.h>

#include "Common/WaitForm.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "tests/Support/Screenshot.h"

TEST(WaitForm, CoversAndDisablesItsFormUntilHidden)
{
    Ui::Application().OnException = [](const void *, const std::exception_ptr &e) {
        ADD_FAILURE() << Rtl::ToUtf8(Rtl::ExceptionMessage(e));
    };
    HideWaitForm();
    EXPECT_EQ(CurrentWaitForm(), nullptr);

    Ui::TForm owner(nullptr);
    owner.SetBounds(100, 100, 600, 400);
    owner.Show();
    ShowWaitForm(&owner);
    TWaitForm *wait = CurrentWaitForm();
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
    EXPECT_TRUE(IsWindowVisible(wait->Handle()));
    EXPECT_EQ(wait->MainForm.Get(), &owner);
    EXPECT_EQ(wait->Owner(), &owner);
    EXPECT_EQ(wait->lblWait->Caption(), L"Please wait");
    EXPECT_EQ(wait->lblWait->Font().Size(), 20);
    EXPECT_EQ(wait->ClientWidth(), 244);
    EXPECT_EQ(wait->ClientHeight(), 127);
    EXPECT_FALSE(GetWindowLongW(wait->Handle(), GWL_STYLE) & WS_CAPTION);
    // Centred on the covered form.
    EXPECT_EQ(wait->Left(), 100 + (600 - wait->Width()) / 2);
    EXPECT_EQ(wait->Top(), 100 + (400 - wait->Height()) / 2);
    TestSupport::SaveScreenshot(wait->Handle(), L"WaitForm");

    HWND waitWnd = wait->Handle();
    HideWaitForm();
    EXPECT_EQ(CurrentWaitForm(), nullptr);
    EXPECT_FALSE(IsWindow(waitWnd));
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    HideWaitForm();
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));

    // Showing twice leaves one wait form, and hiding once gives the form back.
    ShowWaitForm(&owner);
    ShowWaitForm(&owner);
    HideWaitForm();
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    ShowWaitForm(nullptr);
    EXPECT_EQ(CurrentWaitForm(), nullptr);
    Ui::Application().OnException = nullptr;
}
