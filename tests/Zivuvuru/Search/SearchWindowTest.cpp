/*
 * Drives the file search window in-process and checks what a user would see: its size, its
 * controls, the rows found, and how it stops and closes. ShowSearchFiles either hands the query to
 * an external tool through the launcher or opens a TfrmSearchFiles, which the tests then reach
 * through CurrentSearchFiles. Searching goes on after the opening call returns, so results are
 * read after waiting for Searching to turn false. The current window, the settings, the tool probe
 * and the workspace services are shared by the whole process, so both fixtures set them up before
 * a test and put them back afterwards. A test that opens several windows waits for the old one to
 * vanish before it shows the next.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Search/Search.h"
#include "Zivuvuru/Search/SearchForm.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Support/NullWorkspaceServices.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "Zivuvuru/Search/SearchWalk.h"

namespace
{

// The threads of this process now.
int ThreadCount()
{
    // The thread snapshot covers the whole system whatever process id is passed, so the loop has
    // to filter by owner.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    // -1 cannot be mistaken for a real count, since a running process has at least one thread.
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int n = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is filled in beforehand, and the count would then stay 0.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++n;
    CloseHandle(snapshot);
    return n;
}

class SearchWindow : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The window's one-time hint would wait for the user; these tests open no workspace either.
        SetWorkspaceServices(&workspaces);
        ZivuvuruCommonTesting::ResetSettings();
        // Set after the settings reset so that these values are the ones in force; the opening
        // test expects exactly 900 by 555.
        DefaultWidth = 900;
        DefaultHeight = 555;
        SearchFilesTesting::Reset();
        // No tool anywhere unless a test puts one into its own program-files folder.
        NoEverything();
    }
    void TearDown() override
    {
        // A test may end with its window open, also when an ASSERT left it early. The window has
        // to be gone before the settings and services it may use are reset below.
        if (TfrmSearchFiles *window = CurrentSearchFiles())
            window->Close();
        EXPECT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
        SearchFilesTesting::SetEverythingProbe(L"", L"", L"");
        SearchFilesTesting::ForgetEverything();
        SearchFilesTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        // The registered object is a member of this fixture, so the pointer must be dropped before
        // the fixture is destroyed.
        SetWorkspaceServices(nullptr);
        UiTest::TearDown();
        // Checked after the base teardown, so that an error recorded while closing down still
        // fails the test; the first one is printed.
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors[0]);
    }

    void NoEverything()
    {
        // Every place the probe is given lies in this test's empty folder or under a key made up
        // for the tests, so a copy installed on the machine does not change the outcome.
        SearchFilesTesting::SetEverythingProbe(programFiles.Path(), L"Software\\QuorvelleTests\\NoSuchUninstallKey",
                                               programFiles.File(L"Nowhere\\Everything.exe"));
    }
    std::wstring InstallEverything()
    {
        CreateDirectoryW(programFiles.File(L"Everything").c_str(), nullptr);
        std::wstring exe = programFiles.File(L"Everything\\Everything.exe");
        TestSupport::WriteBytes(exe, "MZ");
        SearchFilesTesting::ForgetEverything();
        return exe;
    }

    // Waits until the window's search ended.
    static bool WaitForSearch(TfrmSearchFiles *window, unsigned timeoutMs = 10000)
    {
        // Returns false when the time runs out, so callers assert the result before they read any
        // rows.
        return TestSupport::WaitUntil([window] { return !window->Searching(); }, timeoutMs);
    }
    // Reads the first column as the list displays it, not the path kept in the hit. The names are
    // sorted because the order in which a walk finds files is not part of what the tests promise.
    static std::vector<std::wstring> FoundNames(TfrmSearchFiles *window)
    {
        std::vector<std::wstring> names;
        for (int row = 0; row < static_cast<int>(window->SearchResultList->Hits().size()); ++row)
            names.push_back(window->SearchResultList->CellText(row, 0));
        std::sort(names.begin(), names.end());
        return names;
    }

    TestSupport::NullWorkspaceServices workspaces;
    TestSupport::TempDir programFiles;
};

TEST_F(SearchWindow, EverythingRunsOnlyWhenChosenAndPresentAndNeverElevated)
{
    struct Case
    {
        bool chosen;
        bool present;
        bool launches;
    };
    // The tool needs both the setting and the file: chosen and present launches it, while either
    // one alone opens the built-in window.
    for (const Case &c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}})
    {
        SCOPED_TRACE(std::to_string(c.chosen) + " " + std::to_string(c.present));
        // The first case leaves its file behind, and the second would otherwise find the tool it
        // expects to be absent. On the first pass there is nothing to delete, which does no harm.
        DeleteFileW(programFiles.File(L"Everything\\Everything.exe").c_str());
        NoEverything();
        std::wstring exe = c.present ? InstallEverything() : L"";
        SearchFilesTesting::ForgetEverything();
        UseEverythingSearchEngine = c.chosen;
        // Created anew for each case, so Calls holds the launches of that case alone.
        TFakeLauncher launcher;
        ShowSearchFiles(nullptr, L"D:\\Work", L"QuorvelleTestSearch", L"invoice");
        ASSERT_EQ(SearchFilesTesting::Requests().size(), 1u);
        // Clears the recorded request, because the next case again expects exactly one.
        SearchFilesTesting::Reset();
        if (c.launches)
        {
            ASSERT_EQ(launcher.Calls.size(), 1u);
            EXPECT_EQ(launcher.Calls[0], L"execute|" + exe + L"||-matchpath -search \"D:\\Work\\ invoice\"|||" +
                                             std::to_wstring(SW_SHOWNORMAL));
            EXPECT_EQ(CurrentSearchFiles(), nullptr);
            continue;
        }
        EXPECT_TRUE(launcher.Calls.empty());
        TfrmSearchFiles *window = CurrentSearchFiles();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->Visible());
        EXPECT_EQ(window->Caption(), L"File Search");
        window->Close();
        EXPECT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
    }
}

TEST_F(SearchWindow, OpensWithTheDefaultSizeCentredOnTheFormOnTheFolderWithoutSearching)
{
    Ui::TForm form(nullptr);
    form.SetBounds(100, 80, 1200, 800);
    TestSupport::TempDir dir;
    ShowSearchFiles(&form, dir.Path(), L"QuorvelleTestSearch", L"");
    TfrmSearchFiles *window = CurrentSearchFiles();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Width(), 900);
    EXPECT_EQ(window->Height(), 555);
    // Centring on the form gives 100 + 300 / 2 = 250 for the left edge and, with integer division,
    // 80 + 245 / 2 = 202 for the top.
    EXPECT_EQ(window->Left(), 100 + (1200 - 900) / 2);
    EXPECT_EQ(window->Top(), 80 + (800 - 555) / 2);
    // This style gives the window its own taskbar button even when another window owns it.
    EXPECT_NE(GetWindowLongPtrW(window->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(window->SearchFolder(), dir.Path());
    EXPECT_EQ(window->SearchOptionControl->ActivePage(), 0);
    EXPECT_FALSE(window->Searching());
    EXPECT_TRUE(window->StartSearchButton->Enabled());
    EXPECT_FALSE(window->StopSearchButton->Enabled());
    // Date and size apply only when checked; their controls follow the check.
    EXPECT_FALSE(window->SearchMinDate->Enabled());
    window->chkSize->SetChecked(true);
    EXPECT_TRUE(window->FileSize->Enabled());
    EXPECT_TRUE(window->lblKB->Enabled());
    window->chkSize->SetChecked(false);
    // Once the box is cleared, neither bound may remain in the criteria.
    EXPECT_FALSE(window->Criteria().MaxSize || window->Criteria().MinSize);
    // The second page at the smallest size, everything enabled.
    window->SetBounds(window->Left(), window->Top(), 651, 350);
    window->ShowPage(1);
    window->chkDate->SetChecked(true);
    window->chkSize->SetChecked(true);
    // Lets pending paint and layout messages run, so the picture shows the new size and page.
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(window->Handle(), L"SearchFiles_DateSize"));
    window->Close();
    // An ASSERT, because the second half needs a newly opened window and not the one still
    // closing.
    ASSERT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));

    // No folder: the Computer folder, which searches without a start folder.
    ShowSearchFiles(nullptr, L"", L"", L"");
    window = CurrentSearchFiles();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SearchPath->Text(), L"Computer");
    EXPECT_EQ(window->SearchFolder(), L"");
    EXPECT_EQ(window->Criteria().Folder, L"");
}

TEST_F(SearchWindow, FindsTheSmallDllsOfATreeAndListsThem)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    // The sizes sit around the limit of 5 set below. 5000 bytes is found and 5001 is not, so the
    // unit is 1000 bytes; with 1024 the limit would be 5120 and large.dll would appear too.
    // small.txt fits the size but not the mask.
    TestSupport::WriteBytes(dir.File(L"small.dll"), std::string(100, 'x'));
    TestSupport::WriteBytes(dir.File(L"exact.dll"), std::string(5000, 'x'));
    TestSupport::WriteBytes(dir.File(L"large.dll"), std::string(5001, 'x'));
    TestSupport::WriteBytes(dir.File(L"small.txt"), std::string(10, 'x'));
    TestSupport::WriteBytes(dir.File(L"sub\\deep.dll"), std::string(4000, 'x'));
    TestSupport::WriteBytes(dir.File(L"sub\\deeplarge.dll"), std::string(9000, 'x'));

    ShowSearchFiles(nullptr, dir.Path(), L"", L"");
    TfrmSearchFiles *window = CurrentSearchFiles();
    ASSERT_NE(window, nullptr);
    window->SearchField->SetText(L"*.dll");
    window->chkSize->SetChecked(true);
    // Entry 1 makes the size an upper bound that includes the limit itself, as exact.dll in the
    // result shows.
    window->FileSizeCombo->SetItemIndex(1);
    window->FileSize->SetText(L"5");
    // Enter anywhere in the window runs "Find Now".
    PressKey(window->SearchField->Handle(), VK_RETURN);
    ASSERT_TRUE(WaitForSearch(window));
    EXPECT_EQ(FoundNames(window), (std::vector<std::wstring>{L"deep.dll", L"exact.dll", L"small.dll"}));
    EXPECT_EQ(window->StatusBar1->SimpleText(), L"Items found: 3");
    EXPECT_TRUE(window->StartSearchButton->Enabled());
    EXPECT_FALSE(window->StopSearchButton->Enabled());
    // Asks the native control for its own row count, which could differ from the hits the window
    // holds.
    EXPECT_EQ(static_cast<int>(SendMessageW(window->SearchResultList->Handle(), LVM_GETITEMCOUNT, 0, 0)), 3);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(window->Handle(), L"SearchFiles_Results"));

    // Without subfolders only the top is searched.
    window->SearchSubfoldes->SetChecked(false);
    // Mask and size limit are still set, so the only change is that deep.dll in the subfolder
    // drops out.
    window->FindNow();
    ASSERT_TRUE(WaitForSearch(window));
    EXPECT_EQ(FoundNames(window), (std::vector<std::wstring>{L"exact.dll", L"small.dll"}));

    // A double click on a row opens its file through the launcher.
    TFakeLauncher launcher;
    HWND list = window->SearchResultList->Handle();
    // LVM_GETITEMRECT reads the wanted part of the row from the left field and then overwrites the
    // structure with the rectangle, here of row 0's label in client coordinates.
    RECT row{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    // The point lies just inside the label at half the row's height, so the hit falls on row 0.
    // The release follows to complete the mouse sequence.
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 2, (row.top + row.bottom) / 2));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(row.left + 2, (row.top + row.bottom) / 2));
    // Exactly one call: the double click must not open the file twice.
    ASSERT_EQ(launcher.Calls.size(), 1u);
    EXPECT_EQ(launcher.Calls[0],
              L"execute|" + window->SearchResultList->Hits()[0].Path + L"|||||" + std::to_wstring(SW_SHOWNORMAL));
}

TEST_F(SearchWindow, AQueryStartsTheSearchWhenTheWindowShows)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"one.txt"), "1");
    TestSupport::WriteBytes(dir.File(L"two.log"), "2");
    ShowSearchFiles(nullptr, dir.Path(), L"", L"*.txt");
    TfrmSearchFiles *window = CurrentSearchFiles();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SearchField->Text(), L"*.txt");
    // Nothing here presses a button or calls FindNow; the query passed at opening is what starts
    // the search.
    ASSERT_TRUE(WaitForSearch(window));
    EXPECT_EQ(FoundNames(window), std::vector<std::wstring>{L"one.txt"});
    EXPECT_EQ(window->StatusBar1->SimpleText(), L"Items found: 1");
}

TEST_F(SearchWindow, StopAndCloseEndALongSearchPromptlyAndLeaveNoThread)
{
    // Counted before the window exists, so threads the search starts are not part of the baseline.
    const int threadsBefore = ThreadCount();
    ShowSearchFiles(nullptr, L"C:\\windows", L"", L"*");
    TfrmSearchFiles *window = CurrentSearchFiles();
    ASSERT_NE(window, nullptr);
    // The folder has to be large enough that the search is still running here, or stopping it
    // would prove nothing.
    ASSERT_TRUE(window->Searching());
    // The result is ignored on purpose: a first hit makes the stop more telling, but the checks
    // below hold without one.
    TestSupport::WaitUntil([window] { return !window->SearchResultList->Hits().empty(); }, 5000);

    ULONGLONG start = GetTickCount64();
    window->StopSearchButton->Click();
    EXPECT_LT(GetTickCount64() - start, 2000u);
    // Checked without a wait, so the click itself must not return before the search has ended. The
    // rows found so far stay, and the status line counts them.
    EXPECT_FALSE(window->Searching());
    EXPECT_EQ(window->StatusBar1->SimpleText(),
              L"Items found: " + std::to_wstring(window->SearchResultList->Hits().size()));
    EXPECT_TRUE(window->StartSearchButton->Enabled());

    // Again, and Esc released closes the window mid-search.
    window->FindNow();
    ASSERT_TRUE(window->Searching());
    TestSupport::WaitUntil([window] { return !window->SearchResultList->Hits().empty(); }, 5000);
    start = GetTickCount64();
    PressKey(window->SearchField->Handle(), VK_ESCAPE);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    EXPECT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
    // At most the earlier number, not exactly it, since unrelated threads of the process may have
    // ended meanwhile. The wait allows for a thread that is still on its way out.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return ThreadCount() <= threadsBefore; }, 2000));
}

} // namespace

// The Everything arguments' closing quote, a release of Esc whose press the window never saw, and the
// quick-search text as a name.
namespace
{

// The arguments as the system's command-line rules split them.
std::vector<std::wstring> SplitArguments(const std::wstring &parameters)
{
    std::vector<std::wstring> result;
    int count = 0;
    // A program name first: its own rules differ from those of the arguments.
    LPWSTR *argv = CommandLineToArgvW((L"tool.exe " + parameters).c_str(), &count);
    // Starts at 1 to skip the program name put in front. If the split fails, argv is null and the
    // result stays empty.
    for (int i = 1; argv && i < count; ++i)
        result.emplace_back(argv[i]);
    // The strings and the pointer array are one block, so a single LocalFree releases both; it
    // accepts null as well.
    LocalFree(argv);
    return result;
}

// A backslash that ends the search text must not turn the closing quote into a literal one.
TEST(ReviewSearchEverything, SearchTextSurvivesTheCommandLineRules)
{
    struct Case
    {
        std::wstring folder, query;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"D:\\Work", L"invoice", {L"-matchpath", L"-search", L"D:\\Work\\ invoice"}},
        {L"", L"invoice", {L"-search", L"invoice"}},
        {L"", L"a\" -x \"b", {L"-search", L"a -x b"}},
        {L"", L"sub\\", {L"-search", L"sub\\"}},
        {L"", L"sub\\\\", {L"-search", L"sub\\\\"}},
        {L"D:\\Work", L"reports\\", {L"-matchpath", L"-search", L"D:\\Work\\ reports\\"}},
        {L"D:\\Work", L"a\\\" -x", {L"-matchpath", L"-search", L"D:\\Work\\ a\\ -x"}},
        {L"D:\\Work", L"", {L"-matchpath", L"-search", L"D:\\Work\\ "}},
        {L"", L"\\", {L"-search", L"\\"}},
    };
    // Compares the arguments after splitting and not the raw string, so any quoting that yields
    // the same arguments passes.
    for (const Case &c : cases)
        EXPECT_EQ(SplitArguments(EverythingParameters(c.folder, c.query)), c.arguments)
            << c.folder << L" | " << c.query << L" -> " << EverythingParameters(c.folder, c.query);
}

// Sets up the same isolation as the fixture above, but without a default size or a way to install
// the tool, so a search here opens the built-in window.
class ReviewSearchWindow : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The window's one-time hint would wait for the user; these tests open no workspace either.
        SetWorkspaceServices(&workspaces);
        ZivuvuruCommonTesting::ResetSettings();
        SearchFilesTesting::Reset();
        SearchFilesTesting::SetEverythingProbe(programFiles.Path(), L"Software\\QuorvelleTests\\NoSuchUninstallKey",
                                               programFiles.File(L"Nowhere\\Everything.exe"));
    }
    void TearDown() override
    {
        if (TfrmSearchFiles *window = CurrentSearchFiles())
            window->Close();
        EXPECT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
        SearchFilesTesting::SetEverythingProbe(L"", L"", L"");
        SearchFilesTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        SetWorkspaceServices(nullptr);
        UiTest::TearDown();
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors[0]);
    }
    TestSupport::NullWorkspaceServices workspaces;
    TestSupport::TempDir programFiles;
};

// Esc closes the window on its release only when the window took the press: a press that closed a
// dialog on top (the folder browser) or the folder list's drop-down leaves the window open.
TEST_F(ReviewSearchWindow, EscReleaseClosesOnlyAfterItsOwnPress)
{
    TestSupport::TempDir dir;
    ShowSearchFiles(nullptr, dir.Path(), L"", L"");
    TfrmSearchFiles *window = CurrentSearchFiles();
    ASSERT_NE(window, nullptr);
    HWND field = window->SearchField->Handle();

    // The release of a press another window had.
    PostMessageW(field, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Ui::Application().ProcessMessages();
    // The condition can never hold, so this waits the full 100 ms and gives a wrongly started
    // close time to show.
    TestSupport::WaitUntil([] { return false; }, 100);
    ASSERT_EQ(CurrentSearchFiles(), window);

    // The press that closes the drop-down.
    HWND path = window->SearchPath->Handle();
    SendMessageW(path, CB_SHOWDROPDOWN, TRUE, 0);
    // Without an open list the press below would count as the window's own, and the test would
    // check the wrong case.
    ASSERT_TRUE(SendMessageW(path, CB_GETDROPPEDSTATE, 0, 0));
    HWND pathEdit = FindWindowExW(path, nullptr, L"Edit", nullptr);
    // A combo box with an edit field has the keyboard focus in that child, so the key goes there;
    // one without it takes the key itself.
    HWND target = pathEdit ? pathEdit : path;
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1);
    Ui::Application().ProcessMessages();
    // Where the system's combo leaves the key alone, the list is closed as the user would see it.
    SendMessageW(path, CB_SHOWDROPDOWN, FALSE, 0);
    // The release goes to the same control as the press. That press was spent on the list, so the
    // window must stay.
    PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Ui::Application().ProcessMessages();
    TestSupport::WaitUntil([] { return false; }, 100);
    ASSERT_EQ(CurrentSearchFiles(), window);

    // A whole press and release of its own closes it.
    PressKey(field, VK_ESCAPE);
    EXPECT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
}

// The "Search in Subfolders" button hands over the quick-search text, which the pane matched as a
// part of the names: the search finds the same names below the folder.
TEST_F(ReviewSearchWindow, AQuickSearchWordFindsTheNamesThatHoldIt)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"invoice 2026.pdf"), "1");
    TestSupport::WriteBytes(dir.File(L"sub\\old invoice.txt"), "2");
    TestSupport::WriteBytes(dir.File(L"receipt.txt"), "3");
    struct Case
    {
        // A plain word matches anywhere in a name, so voice finds both invoice files, one of them
        // in the subfolder. A pattern has to fit the whole name: *.txt finds old invoice.txt and
        // receipt.txt, while invoice* finds only invoice 2026.pdf, as old invoice.txt starts
        // differently.
        std::wstring query;
        size_t found;
    } cases[] = {{L"voice", 2}, {L"*.txt", 2}, {L"invoice*", 1}};
    for (const Case &c : cases)
    {
        ShowSearchFiles(nullptr, dir.Path(), L"", c.query);
        TfrmSearchFiles *window = CurrentSearchFiles();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([window] { return !window->Searching(); }, 10000));
        EXPECT_EQ(window->SearchResultList->Hits().size(), c.found) << c.query;
        window->Close();
        // Stops the test if the old window lingers, because the next pass would otherwise read
        // that window's hits.
        ASSERT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
    }
}

} // namespace
