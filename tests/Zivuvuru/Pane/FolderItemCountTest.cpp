/*
 * Counts the items of a real folder on disk, first by a direct call and then through a background
 * counter that answers by callback. Each test builds its own folder and hands its pidl to the code
 * under test. The answer reaches the main thread only while the test waits, so every check on it
 * follows a wait.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/Pidl.h"
#include "Zivuvuru/Pane/FolderItemCount.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

namespace
{

// A folder of two files, a subfolder and a hidden file.
struct CountedFolder
{
    CountedFolder()
    {
        TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
        TestSupport::WriteBytes(dir.File(L"b.dll"), "b");
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
        TestSupport::WriteBytes(dir.File(L"hidden.ini"), "h");
        // Hidden only after the write, since the attribute needs an existing file. The folder then
        // holds four items, three of them not hidden.
        SetFileAttributesW(dir.File(L"hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN);
        // The result is not checked here; each test asserts the pidl before using it.
        SHParseDisplayName(dir.Path().c_str(), nullptr, pidl.Put(), 0, nullptr);
    }
    TestSupport::TempDir dir;
    Shl::Pidl pidl;
};

class FolderItemCountTest : public UiTest
{
};

} // namespace

TEST_F(FolderItemCountTest, TheCountTakesFilesAndFoldersAndHiddenOnesOnlyWhenShown)
{
    CountedFolder folder;
    ASSERT_TRUE(folder.pidl);
    EXPECT_EQ(CountFolderItems(folder.pidl.Get(), true), 4);
    EXPECT_EQ(CountFolderItems(folder.pidl.Get(), false), 3);
    TestSupport::TempDir empty;
    Shl::Pidl emptyPidl;
    ASSERT_TRUE(SUCCEEDED(SHParseDisplayName(empty.Path().c_str(), nullptr, emptyPidl.Put(), 0, nullptr)));
    EXPECT_EQ(CountFolderItems(emptyPidl.Get(), false), 0);
    EXPECT_EQ(CountFolderItems(nullptr, false), -1);
}

TEST_F(FolderItemCountTest, TheAnswerComesOnTheMainThreadOnceAndNotAfterACancel)
{
    CountedFolder folder;
    ASSERT_TRUE(folder.pidl);
    // Starts at -2 because 0 and -1 are both real answers: an empty folder and a null pidl.
    int answers = 0, count = -2;
    DWORD thread = 0;
    TFolderItemCount counter;
    counter.Start(folder.pidl.Get(), false, [&](int n) {
        ++answers;
        count = n;
        thread = GetCurrentThreadId();
    });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return answers > 0; }));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(thread, Rtl::MainThreadId());
    EXPECT_FALSE(counter.Running());

    // A count cancelled, or replaced by the next one, never answers.
    int dropped = 0;
    counter.Start(folder.pidl.Get(), false, [&](int) { ++dropped; });
    counter.Cancel();
    {
        // Destroyed at the end of this block with its count just started, which must drop the
        // answer as a cancel does.
        TFolderItemCount gone;
        gone.Start(folder.pidl.Get(), false, [&](int) { ++dropped; });
    }
    counter.Start(folder.pidl.Get(), false, [&](int) { ++dropped; });
    counter.Start(folder.pidl.Get(), true, [&](int n) { count = n; });
    // The count still holds 3 from the first run, so 4 can only come from the last start, the one
    // that includes hidden items.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return count == 4; }));
    // Waits out the full 200 ms so that a late answer from a dropped count would still be seen.
    TestSupport::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(answers, 1);
}
