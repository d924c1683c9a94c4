/*
 * Shows a wait form over a 600 by 400 owner, checks its place, text and window state, then hides
 * it and checks that the owner is enabled again. ShowWaitForm, HideWaitForm and CurrentWaitForm
 * work on one shared current form, so each step starts from the state the step before it left.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Common/WaitForm.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "tests/Support/Screenshot.h"

namespace
{

// Measures one line of text on the screen's device context. The former font is selected again
// before the context is released, so the caller's font does not stay in use there.
SIZE TextExtent(HFONT font, const std::wstring &text)
{
    SIZE size{};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

} // namespace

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
    // The words stand whole inside the form, in letters well above the usual size.
    const SIZE text = TextExtent(wait->lblWait->Font().Handle(), L"Please wait");
    const SIZE usual = TextExtent(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), L"Please wait");
    EXPECT_GT(text.cy, 2 * usual.cy);
    EXPECT_LE(text.cx, wait->ClientWidth());
    EXPECT_LE(text.cy, wait->ClientHeight());
    EXPECT_LT(wait->Width(), 600) << "smaller than the form it covers";
    EXPECT_LT(wait->Height(), 400);
    EXPECT_FALSE(GetWindowLongW(wait->Handle(), GWL_STYLE) & WS_CAPTION);
    // Centred on the covered form.
    EXPECT_EQ(wait->Left(), 100 + (600 - wait->Width()) / 2);
    // With a wait form 100 high, for example, the top would be 100 + (400 - 100) / 2 = 250.
    EXPECT_EQ(wait->Top(), 100 + (400 - wait->Height()) / 2);
    TestSupport::SaveScreenshot(wait->Handle(), L"WaitForm");

    // The handle is copied while the form exists; after the hide only its number is needed, to ask
    // whether that window is gone.
    HWND waitWnd = wait->Handle();
    HideWaitForm();
    EXPECT_EQ(CurrentWaitForm(), nullptr);
    EXPECT_FALSE(IsWindow(waitWnd));
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    // A hide with nothing shown must leave the owner enabled.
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
