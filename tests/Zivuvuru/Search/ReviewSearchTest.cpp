// Faults of the file search found in review: the Everything arguments' closing quote, a release of
// Esc whose press the window never saw, the quick-search text as a name, and folders whose paths
// pass the classic path length.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Search/Search.h"
#include "Zivuvuru/Search/SearchForm.h"
#include "Zivuvuru/Search/SearchWalk.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

namespace
{

// The arguments as the system's command-line rules split them.
std::vector<std::wstring> SplitArguments(const std::wstring &parameters)
{
    std::vector<std::wstring> result;
    int count = 0;
    // A program name first: its own rules differ from those of the arguments.
    LPWSTR *argv = CommandLineToArgvW((L"tool.exe " + parameters).c_str(), &count);
    for (int i = 1; argv && i < count; ++i)
        result.emplace_back(argv[i]);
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
    for (const Case &c : cases)
        EXPECT_EQ(SplitArguments(EverythingParameters(c.folder, c.query)), c.arguments)
            << c.folder << L" | " << c.query << L" -> " << EverythingParameters(c.folder, c.query);
}

class ReviewSearchWindow : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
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
        UiTest::TearDown();
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors[0]);
    }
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
    TestSupport::WaitUntil([] { return false; }, 100);
    ASSERT_EQ(CurrentSearchFiles(), window);

    // The press that closes the drop-down.
    HWND path = window->SearchPath->Handle();
    SendMessageW(path, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageW(path, CB_GETDROPPEDSTATE, 0, 0));
    HWND pathEdit = FindWindowExW(path, nullptr, L"Edit", nullptr);
    HWND target = pathEdit ? pathEdit : path;
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1);
    Ui::Application().ProcessMessages();
    // Where the system's combo leaves the key alone, the list is closed as the user would see it.
    SendMessageW(path, CB_SHOWDROPDOWN, FALSE, 0);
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
        ASSERT_TRUE(TestSupport::WaitUntil([] { return CurrentSearchFiles() == nullptr; }, 2000));
    }
}

// Folders whose entries pass MAX_PATH are listed through the long form of their path.
TEST(ReviewSearchWalk, LongFoldersAreListedInTheLongForm)
{
    const std::wstring deep = L"\\" + std::wstring(MAX_PATH, L'x') + L"\\";
    struct Case
    {
        std::wstring folder, pattern;
    } cases[] = {
        {L"C:\\Work\\", L"C:\\Work\\*"},
        {L"\\\\server\\share\\", L"\\\\server\\share\\*"},
        {L"C:" + deep, L"\\\\?\\C:" + deep + L"*"},
        {L"C:/Work" + deep, L"\\\\?\\C:\\Work" + deep + L"*"},
        {L"\\\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep + L"*"},
        {L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep + L"*"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchFindPattern(c.folder), c.pattern) << c.folder.substr(0, 20);
}

// A tree whose deepest folder's path passes MAX_PATH, removed through the long form.
class DeepTree
{
  public:
    DeepTree()
    {
        std::wstring path = dir_.Path();
        for (int level = 0; path.size() < MAX_PATH + 40; ++level)
        {
            path += L"folder with a fairly long name " + std::to_wstring(level) + L"\\";
            folders_.push_back(path);
            CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
        }
        file_ = folders_.back() + L"deep.txt";
        HANDLE h = CreateFileW((L"\\\\?\\" + file_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    ~DeepTree()
    {
        DeleteFileW((L"\\\\?\\" + file_).c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
            RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
    }
    TestSupport::TempDir dir_;
    std::vector<std::wstring> folders_;
    std::wstring file_;
};

TEST(ReviewSearchWalk, FindsAFileBelowTheClassicPathLength)
{
    DeepTree tree;
    ASSERT_NE(GetFileAttributesW((L"\\\\?\\" + tree.file_).c_str()), INVALID_FILE_ATTRIBUTES);
    TSearchCriteria criteria;
    criteria.Folder = tree.dir_.Path();
    criteria.NameMasks = L"*.txt";
    TSearchWalk walk;
    std::vector<std::wstring> found;
    bool done = false;
    walk.Start(
        criteria,
        [&](std::vector<TSearchHit> &hits) {
            for (const TSearchHit &hit : hits)
                found.push_back(hit.Path);
        },
        [&](bool) { done = true; });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return done; }, 10000));
    // Listed as the user knows the path, without the long form's prefix.
    EXPECT_EQ(found, std::vector<std::wstring>{tree.file_});
}

} // namespace
