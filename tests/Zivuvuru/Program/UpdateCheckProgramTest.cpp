// The built program's update check end to end against the service stand-in: the first start checks
// once and shows the offer, and "Chec&k for Updates..." in a tab set's options menu shows it again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "tests/Zivuvuru/ServiceProgramFixture.h"

using namespace TestProgram;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

// Prepares the state of a first start and the scripted service answers before the program runs,
// and gives the test its view of the requests made and the dialog shown.
class UpdateCheckRun : public TestProgram::ServiceProgram
{
  protected:
    void SetUp() override
    {
        ServiceProgram::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // asked for here before the settings are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A first start: never checked, the automatic check on by default.
        Keep(ProgramKey, L"LastAutoUpdate").Delete();
        Keep(ProgramKey, L"LastAutoUpdateVersion").Delete();
        Keep(SuiteKey, L"Settings").Delete();
        ServiceStub::Script({{"/info/versions/", R"({"body":"$zivuvuru_full_ver=\"4.2.0.1234\";\n"})"},
                             {"/info/changes/zivuvuru/release/", R"({"body":"- Faster\r\n"})"}});
        stub.Mark();
    }
    // Keeps repeats and the order of RequestsTo, so a comparison also catches a doubled request.
    std::vector<std::wstring> Paths() const
    {
        std::vector<std::wstring> paths;
        for (const Json &r : RequestsTo(L"/info/"))
            paths.push_back(r[L"path"].text);
        return paths;
    }
    HWND WaitForDialog(DWORD process)
    {
        HWND dialog = nullptr;
        // The predicate stores the window it finds, so dialog is still null when the 20 s run out.
        TestSupport::WaitUntil([&] { return (dialog = ShownTopWindow(process, L"TUpdatesForm")) != nullptr; }, 20000);
        return dialog;
    }
    static bool Shows(HWND dialog, const std::wstring &text)
    {
        // Compares whole texts: a version inside a longer label does not count.
        for (const std::wstring &t : ChildTexts(dialog))
            if (t == text)
                return true;
        return false;
    }
};

} // namespace

TEST_F(UpdateCheckRun, TheFirstStartChecksOnceAndTheMenuItemShowsTheOfferAgain)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    const DWORD process = GetProcessId(first);
    HWND dialog = WaitForDialog(process);
    ASSERT_NE(dialog, nullptr) << "no TUpdatesForm after the first start";
    EXPECT_TRUE(Shows(dialog, L"4.2.0.1234"));
    // Exactly two entries: a second automatic check would lengthen the list and fail here.
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"/info/versions/", L"/info/changes/zivuvuru/release/"}));
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    // The close is only posted. Without this wait, the next WaitForDialog could find the first
    // dialog still shown and pass without the menu item having opened anything.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }, 5000));

    HWND workspace = WaitForWorkspace(process);
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(ChooseOption(process, workspace, Option::CheckForUpdates));
    dialog = WaitForDialog(process);
    ASSERT_NE(dialog, nullptr) << "no TUpdatesForm after Check for Updates";
    EXPECT_TRUE(Shows(dialog, L"4.2.0.1234"));
    // The list still holds the first check's two requests, so 2 + 2 = 4 shows that the menu item
    // asked the service again.
    EXPECT_EQ(Paths().size(), 4u);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }, 5000));
    PostMessageW(window, WM_DESTROY, 0, 0);
    EXPECT_TRUE(Ended(first));
}
