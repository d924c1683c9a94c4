/*
 * Runs a modal text prompt once per closing key and checks both what it showed and what it left in
 * the caller's string.
 */
#include <string>

#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Dialogs.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

using namespace Ui;

using InputQueryTest = UiTest;

TEST_F(InputQueryTest, EnterConfirmsTheTypedTextAndEscLeavesTheValue)
{
    struct
    {
        WORD Key;
        bool Confirmed;
        const wchar_t *Value;
    } cases[] = {
        {VK_RETURN, true, L"typed"},
        {VK_ESCAPE, false, L"preset"},
    };
    for (const auto &c : cases)
    {
        std::wstring shownText, shownPrompt;
        // Scheduled before InputQuery, which blocks until the box closes; the call runs inside
        // that wait, while the captured locals are still alive.
        CallDelayed(10, [&] {
            // The title must match the caption given to InputQuery below, or the box is not found.
            HWND box = FindWindowW(L"TForm", L"Question");
            HWND edit = FindWindowExW(box, nullptr, L"TEdit", nullptr);
            HWND label = FindWindowExW(box, nullptr, L"TLabel", nullptr);
            wchar_t text[64] = {};
            GetWindowTextW(edit, text, 64);
            shownText = text;
            GetWindowTextW(label, text, 64);
            shownPrompt = text;
            if (c.Confirmed)
            {
                EXPECT_TRUE(TestSupport::SaveScreenshot(box, L"InputQuery_Box"));
            }
            // Typed in both cases, so after Esc a value of "preset" proves the new text was
            // discarded.
            SetWindowTextW(edit, L"typed");
            PressKey(edit, c.Key);
            // Still open after a failed key: close it so the case ends.
            if (IsWindowVisible(box))
                PostMessageW(box, WM_CLOSE, 0, 0);
        });
        std::wstring value = L"preset";
        EXPECT_EQ(InputQuery(L"Question", L"Your name", value), c.Confirmed) << c.Key;
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(shownText, L"preset");
        EXPECT_EQ(shownPrompt, L"Your name");
    }
}
