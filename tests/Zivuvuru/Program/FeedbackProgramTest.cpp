// End to end: "Have a Question?" in a tab set's options menu of the built program opens the feedback
// form, and what the user types there reaches the service stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/Zivuvuru/ServiceProgramFixture.h"

using namespace TestProgram;
using TestSupport::Json;

namespace
{

class FeedbackProgram : public TestProgram::ServiceProgram
{
  protected:
    void SetUp() override
    {
        ServiceProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program writes the address the user typed.
        Keep(SuiteKey, L"UserEmail").Set(L"");
    }
};

} // namespace

TEST_F(FeedbackProgram, HaveAQuestionSendsTheContactMessageToTheService)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    const DWORD process = GetProcessId(first);
    std::vector<HWND> shown;
    ASSERT_TRUE(TestProgram::WaitUntil(
        [&] { return (shown = TestProgram::ShownWorkspaceWindows(process)).size() == 1; }, 15000));
    // The options menu's "Have a Question?".
    ASSERT_TRUE(ChooseOption(process, shown[0], Option::HaveAQuestion));

    HWND form = nullptr;
    ASSERT_TRUE(TestProgram::WaitUntil([&] { return (form = ShownTopWindow(process, L"TfrmFeedback")) != nullptr; }));
    EXPECT_EQ(TextOf(form), L"Quorvelle Zivuvuru");
    const std::vector<HWND> memos = ShownChildren(form, L"TMemo");
    const std::vector<HWND> edits = ShownChildren(form, L"TEdit");
    std::vector<HWND> buttons = ShownChildren(form, L"TButton");
    ASSERT_EQ(memos.size(), 1u);
    ASSERT_EQ(edits.size(), 1u);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(TextOf(buttons[0]), L"Send");
    SetText(memos[0], L"Where do I find the workspaces?");
    SetText(edits[0], L"asker@example.org");
    PostMessageW(buttons[0], BM_CLICK, 0, 0);

    // The thanks come once the upload is through.
    HWND thanks = nullptr;
    ASSERT_TRUE(
        TestProgram::WaitUntil([&] { return (thanks = ShownTopWindow(process, L"#32770")) != nullptr; }, 30000));
    // The program's automatic update check asks the same service.
    auto requests = RequestsTo(L"/sent-bug-report/");
    ASSERT_EQ(requests.size(), 1u);
    const Json &parts = requests[0][L"upload"][L"parts"];
    EXPECT_EQ(parts[0][L"filename"].text, L"feedback.txt");
    EXPECT_EQ(parts[1][L"text"].text, L"Quorvelle Zivuvuru contact");
    EXPECT_EQ(parts[2][L"text"].text, L"asker%40example.org");
    EXPECT_FALSE(TestSupport::FileExists(dir.Path() + L"feedback.txt"));
    PostMessageW(thanks, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(TestProgram::WaitUntil([&] { return !IsWindow(form); }));

    const std::wstring log = ShutDownAndReadLog(window);
    EXPECT_NE(log.find(L"Thank you. We will reply to you shortly."), std::wstring::npos);
}
