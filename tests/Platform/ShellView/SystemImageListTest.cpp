/*
 * Checks that TSystemImageList hands out shared small and large icon lists and finds an icon's
 * index by path, by ID list or by a bare name with attributes. The fixture supplies two text files
 * and a folder, while the lists themselves outlive the objects that use them. The tests therefore
 * compare handles, indexes and counts with each other instead of with fixed numbers.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <memory>

#include "Platform/Shell/ShellItem.h"
#include "Platform/ShellView/SystemImageList.h"
#include "tests/Support/TempDir.h"

using Shl::TSystemImageList;
using Shl::TSystemImageSize;

namespace
{

class SystemImageListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Two files with the same extension, so a test can tell an icon chosen by type from one
        // chosen by file.
        for (const wchar_t *name : {L"a.txt", L"b.txt"})
            TestSupport::WriteBytes(dir.File(name), "text");
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    }
    TestSupport::TempDir dir;
};

// The lists made ahead on another thread are the process's own: the window's thread then takes the
// very same list.
TEST_F(SystemImageListTest, TheListsPreparedOnAThreadOfTheirOwnAreTheOnesTheWindowsTake)
{
    Shl::PrepareSystemImageLists();
    Shl::PrepareSystemImageLists(); // once per process
    DWORD thread = 0;
    // The lists are made on another thread, so the test has to wait before it can compare handles;
    // the call also fills in that thread's id.
    const HIMAGELIST prepared = Shl::SystemImageListTesting::WaitPrepared(10000, thread);
    ASSERT_NE(prepared, nullptr);
    EXPECT_NE(thread, GetCurrentThreadId());
    TSystemImageList images(nullptr, TSystemImageSize::Small);
    EXPECT_EQ(images.Handle(), prepared);
    EXPECT_GE(images.IconIndex(dir.File(L"a.txt")), 0);
}

TEST_F(SystemImageListTest, FilesOfOneTypeShareAnIconAndAFolderHasAnother)
{
    for (TSystemImageSize size : {TSystemImageSize::Small, TSystemImageSize::Large})
    {
        SCOPED_TRACE(size == TSystemImageSize::Small ? "small" : "large");
        TSystemImageList images(nullptr, size);
        int a = images.IconIndex(dir.File(L"a.txt"));
        int folder = images.IconIndex(dir.File(L"sub"));

        ASSERT_GE(a, 0);
        // The count is an exclusive upper bound: in a list of 10 icons the last valid index is 9.
        EXPECT_LT(a, ImageList_GetImageCount(images.Handle()));
        EXPECT_EQ(images.IconIndex(dir.File(L"b.txt")), a);
        EXPECT_GE(folder, 0);
        EXPECT_NE(folder, a);
        Shl::ShellItem item = Shl::ShellItem::Parse(dir.File(L"a.txt"));
        EXPECT_EQ(images.IconIndex(item.IdList()), a);
        // The fixture makes no other.txt, so the name's extension and the attributes given have to
        // be enough.
        EXPECT_EQ(images.IconIndexOfName(L"other.txt", FILE_ATTRIBUTE_NORMAL), a);
        EXPECT_EQ(images.IconIndexOfName(L"any", FILE_ATTRIBUTE_DIRECTORY), folder);
    }
}

TEST_F(SystemImageListTest, TheListsHaveTheSystemsIconSizes)
{
    TSystemImageList small(nullptr, TSystemImageSize::Small);
    TSystemImageList large(nullptr, TSystemImageSize::Large);

    ASSERT_NE(small.Handle(), nullptr);
    ASSERT_NE(large.Handle(), nullptr);
    EXPECT_EQ(small.Width(), GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(small.Height(), GetSystemMetrics(SM_CYSMICON));
    EXPECT_EQ(large.Width(), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(large.Height(), GetSystemMetrics(SM_CYICON));
}

TEST_F(SystemImageListTest, AMissingItemHasNoIndex)
{
    TSystemImageList images(nullptr);

    // A miss is -1, because 0 is a valid index.
    EXPECT_EQ(images.IconIndex(dir.File(L"missing.txt")), -1);
    EXPECT_EQ(images.IconIndex(std::wstring()), -1);
    EXPECT_EQ(images.IconIndex(static_cast<PCIDLIST_ABSOLUTE>(nullptr)), -1);
}

TEST_F(SystemImageListTest, TheListOutlivesItsHolders)
{
    HIMAGELIST handle;
    int count;
    {
        TSystemImageList first(nullptr);
        // Looks up an icon first so that the list isn't empty when it is counted.
        first.IconIndex(dir.File(L"a.txt"));
        handle = first.Handle();
        count = ImageList_GetImageCount(handle);
        ASSERT_GT(count, 0);
    }

    TSystemImageList second(nullptr);
    // The same handle with no fewer icons shows that destroying the first holder neither freed nor
    // emptied the list.
    EXPECT_EQ(second.Handle(), handle);
    EXPECT_GE(ImageList_GetImageCount(handle), count);
    EXPECT_GE(second.IconIndex(dir.File(L"b.txt")), 0);
}

} // namespace
