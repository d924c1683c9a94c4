// The message window's dispatch and the global exception handler, in this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Folder/Model/Services.h"
#include "FolderProgram/Main.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Service/GlobalErrorForm.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{

// Takes the place of the real folder services. The two calls without arguments are counted, while
// the other two keep their code and lParam as pairs in order of arrival, so a test can compare the
// whole sequence.
struct FakeFolderServices : IFolderServices
{
    int reloads = 0;
    int settingsLoads = 0;
    std::vector<std::pair<WPARAM, LPARAM>> dialogs, pins;
    void ReloadFavorites() override
    {
        ++reloads;
    }
    void LoadFolderSettings() override
    {
        ++settingsLoads;
    }
    void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        dialogs.emplace_back(code, lParam);
    }
    void PinsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        pins.emplace_back(code, lParam);
    }
};

// A window procedure has no access to the fixture, so SetUp lends it the fixture's vector through
// this pointer and TearDown takes it back. Null means that nothing is recorded.
std::vector<std::pair<WPARAM, LPARAM>> *received = nullptr;

// The message window as the program makes it: every message goes through WindowProc; the test sees
// which registered messages arrived.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ZIVUVURU_FOLDER && received)
        received->emplace_back(wParam, lParam);
    // Recording comes before the dispatch, so a message that the dispatch itself causes is listed
    // after the one that caused it.
    return WindowProc(window, message, wParam, lParam);
}

class FolderMainDispatch : public UiTest
{
  protected:
    // The message, the services and the recording vector are in place before the window exists,
    // because CreateWindowExW already sends messages through RecordingProc.
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        RegisterZivuvuruMessage();
        SetFolderServices(&services);
        received = &messages;
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FolderMainDispatchTest";
        // The class stays registered between tests, so a repeated call in the same process fails
        // and the window uses the existing class, which has the same procedure.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The window goes first: its destruction still sends messages through WindowProc, which
        // may need the services and the vector.
        DestroyWindow(window);
        received = nullptr;
        SetFolderServices(nullptr);
        // The hook may hold a lambda that refers to a local of the finished test body.
        FolderMainTesting::SetShowFolderMenuAtCursor(nullptr);
        logCapture.Stop();
        UiTest::TearDown();
    }
    LRESULT Send(WPARAM code, LPARAM lParam)
    {
        // The window belongs to the calling thread, so the procedure has run by the time this
        // returns; whatever it posts still waits in the queue.
        return SendMessageW(window, WM_ZIVUVURU_FOLDER, code, lParam);
    }

    TestSupport::LogCapture logCapture;
    FakeFolderServices services;
    std::vector<std::pair<WPARAM, LPARAM>> messages;
    HWND window = nullptr;
};

} // namespace

TEST_F(FolderMainDispatch, EachCodeReachesItsHandlerWithItsLParam)
{
    Send(pcReloadFavorites, 0);
    EXPECT_EQ(services.reloads, 1);
    Send(pcFolderSettingsChanged, 0);
    EXPECT_EQ(services.settingsLoads, 1) << "code 19 reloads the folder menu's options";
    // Adding the code gives every call its own lParam, for example 0x1234 + 14 = 0x1242, so a
    // mixed-up pair would show.
    for (WPARAM code : {pcRecentDialogAdd, pcRecentDialogRemove, pcRecentDialogUpdate})
        Send(code, 0x1234 + code);
    for (WPARAM code : {pcRecentPinAdd, pcRecentPinRemove})
        Send(code, 0x2345 + code);
    using Calls = std::vector<std::pair<WPARAM, LPARAM>>;
    // The plain numbers pin the values of the codes as well: renumbering the enumeration fails
    // here.
    EXPECT_EQ(services.dialogs, (Calls{{14, 0x1234 + 14}, {15, 0x1234 + 15}, {16, 0x1234 + 16}}));
    EXPECT_EQ(services.pins, (Calls{{17, 0x2345 + 17}, {18, 0x2345 + 18}}));
    EXPECT_EQ(services.reloads, 1);
    EXPECT_FALSE(FolderMainTesting::ShutdownDone());
}

TEST_F(FolderMainDispatch, CodeTwentyTwoReachesTheReloadOnceThroughTheQueueWithItsLParam)
{
    Send(pcFavoritesSaved, 7);
    EXPECT_EQ(services.reloads, 0) << "not called directly: the reload waits for the queue";
    // The second pass would deliver a further reload posted while the first one was handled, so
    // the count of 1 also rules out a repeat.
    Ui::Application().ProcessMessages();
    Ui::Application().ProcessMessages();
    EXPECT_EQ(services.reloads, 1);
    using Calls = std::vector<std::pair<WPARAM, LPARAM>>;
    EXPECT_EQ(messages, (Calls{{pcFavoritesSaved, 7}, {pcReloadFavorites, 7}}));
}

TEST_F(FolderMainDispatch, UnknownCodesAreLoggedAndOtherwiseIgnored)
{
    for (WPARAM code : {0, 3, 4, 12, 23, 1000})
        EXPECT_EQ(Send(code, 0), 0);
    for (const wchar_t *code : {L"PARAMS: 0", L"PARAMS: 3", L"PARAMS: 12", L"PARAMS: 23", L"PARAMS: 1000"})
        EXPECT_TRUE(logCapture.Contains(std::wstring(L"wParam unknown ") + code)) << Rtl::ToUtf8(code);
    // Both counters only grow from 0, so a zero sum means that neither was touched.
    EXPECT_EQ(services.reloads + services.settingsLoads, 0);
}

TEST_F(FolderMainDispatch, CodeEightDeletesItsAtomAndIsRefusedWithALogLine)
{
    const std::wstring text = L"c:\\tools\\app.exe!@#$-x";
    ATOM atom = GlobalAddAtomW(text.c_str());
    ASSERT_NE(atom, 0);
    Send(pcRunAsAdmin, atom);
    wchar_t buffer[300];
    UINT length = GlobalGetAtomNameW(atom, buffer, 300);
    // The global atom table is shared with other processes, so a freed number may already carry
    // another text; both outcomes count as deleted.
    EXPECT_TRUE(length == 0 || std::wstring(buffer, length) != text) << "the atom is deleted";
    EXPECT_TRUE(logCapture.Contains(L"Run as administrator refused PARAMS: c:\\tools\\app.exe!@#$-x"));

    // A value outside the string-atom range is no atom of the sender's: it is left alone.
    ATOM integerAtom = GlobalAddAtomW(L"#123");
    // "#123" yields the integer atom 123, below 0xC000 where string atoms begin.
    Send(pcRunAsAdmin, integerAtom);
    EXPECT_EQ(GlobalFindAtomW(L"#123"), integerAtom);
    GlobalDeleteAtom(integerAtom);
}

TEST_F(FolderMainDispatch, TheHotKeyOpensTheMenuWhateverItsIdentifier)
{
    int shown = 0;
    FolderMainTesting::SetShowFolderMenuAtCursor([&] { ++shown; });
    for (WPARAM id : {0, 1, 0xBFFF})
        SendMessageW(window, WM_HOTKEY, id, 0);
    EXPECT_EQ(shown, 3);
}

// The error dialog is modal: an exception raised while it shows (a timer, a message it pumps) must not
// stack a second dialog or replace the record of the first.
TEST_F(FolderMainDispatch, ASecondExceptionWhileTheErrorDialogShowsOpensNoSecondDialog)
{
    FolderMain::TExceptClassEx handler;
    std::vector<std::wstring> dialogs;
    // Raising the second exception inside the dialog procedure nests it in the first call. Without
    // a guard against re-entry, the procedure would call itself without end.
    SetGlobalErrorDialogProc([&](const std::wstring &message) {
        dialogs.push_back(message);
        handler.GlobalException(nullptr, std::make_exception_ptr(std::runtime_error("second")));
    });
    handler.GlobalException(nullptr, std::make_exception_ptr(std::runtime_error("first")));
    // Cleared before the assertion, which may leave the test early, since the lambda refers to
    // locals.
    SetGlobalErrorDialogProc(nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find(L"first"), std::wstring::npos);
    std::wstring log = logCapture.Text();
    EXPECT_NE(log.find(L"Global error: first"), std::wstring::npos);
    EXPECT_EQ(log.find(L"second"), std::wstring::npos) << "no second record";

    // Once it is closed, the next exception shows again.
    SetGlobalErrorDialogProc([&](const std::wstring &message) { dialogs.push_back(message); });
    handler.GlobalException(nullptr, std::make_exception_ptr(std::runtime_error("third")));
    SetGlobalErrorDialogProc(nullptr);
    // "first" and "third" make two: the second exception was dropped, not kept for later.
    EXPECT_EQ(dialogs.size(), 2u);
}
