/*
 * Checks two block formats for exchanging data, shell ID list arrays and CF_HDROP file lists, down
 * to single bytes. The helpers lay out a valid block in a byte vector, and each malformed case
 * spoils a fresh copy before the parser gets it. In the parser tests a refusal means a false
 * result and an empty output. The last two tests put such blocks into a data object, so that its
 * readers are exercised on top of the formats.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Platform/Ui/DataObject.h"

using namespace Ui;

namespace
{

using Bytes = std::vector<BYTE>;

// Overwrites four bytes in the machine's own byte order, the width of the counts and offsets in
// these blocks. Nothing checks bounds: at + 4 must not exceed the size of b.
void PutUint(Bytes &b, size_t at, UINT v)
{
    memcpy(b.data() + at, &v, sizeof(v));
}

// Copying bytes instead of storing through a USHORT pointer matters here, because sizes also land
// on odd offsets such as 21 and 23.
void PutUshort(Bytes &b, size_t at, USHORT v)
{
    memcpy(b.data() + at, &v, sizeof(v));
}

// A "Shell IDList Array" of a folder ID list with one item and two items of one item each:
// count 2, offsets 16, 23, 30; folder [cb 5 "abc"][0], items [cb 5 "de"+x][0], [cb 5 "fg"+y][0].
Bytes ValidIdListArray()
{
    // 16 bytes of header (the count and three offsets) and three lists of 7 bytes: 16 + 3 * 7 =
    // 37. The block ends with the last terminator, so any cut at its end damages the last list.
    Bytes b(37, 0);
    PutUint(b, 0, 2);
    PutUint(b, 4, 16);
    PutUint(b, 8, 23);
    PutUint(b, 12, 30);
    for (size_t at : {16u, 23u, 30u})
    {
        PutUshort(b, at, 5);
        // The first data byte depends on the offset (113, 120 and 127), so a comparison notices
        // when the wrong list was copied.
        b[at + 2] = 'a' + static_cast<BYTE>(at);
        b[at + 3] = 'b';
        b[at + 4] = 'c';
        // An item's size counts its own two bytes, so a size of 5 puts the next item at at + 5,
        // where a zero size ends the list.
        PutUshort(b, at + 5, 0);
    }
    return b;
}

// A wide CF_HDROP block of names.
Bytes WideFileList(const std::wstring &doubleNullList)
{
    // The string's length decides the block size and no terminator is added, so callers must count
    // the embedded and closing nulls in the length they pass.
    Bytes b(sizeof(DROPFILES) + doubleNullList.size() * sizeof(wchar_t), 0);
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    memcpy(b.data(), &header, sizeof(header));
    memcpy(b.data() + sizeof(DROPFILES), doubleNullList.data(), doubleNullList.size() * sizeof(wchar_t));
    return b;
}

// The caller owns the returned handle until it hands it on, as the tests do with SetDataBlock.
HGLOBAL ToGlobal(const Bytes &b)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

} // namespace

TEST(DataObjectTest, AWellFormedIdListArrayGivesTheFolderJoinedWithEachItem)
{
    Bytes b = ValidIdListArray();
    TIdListArray lists;
    ASSERT_TRUE(ParseIdListArray(b.data(), b.size(), lists));
    ASSERT_TRUE(lists.Folder);
    // One item of 5 bytes and the 2-byte terminator.
    EXPECT_EQ(ILGetSize(lists.Folder.Get()), 7u);
    ASSERT_EQ(lists.Items.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // Folder item + the item's own, one terminator.
        ASSERT_EQ(ILGetSize(lists.Items[i].Get()), 12u);
        // Bytes 0 to 4 hold the folder's item, 5 to 9 the item's own and 10 to 11 the terminator.
        // The folder's terminator must be dropped in joining, or the list would end after the
        // folder.
        const BYTE *p = reinterpret_cast<const BYTE *>(lists.Items[i].Get());
        EXPECT_EQ(memcmp(p, b.data() + 16, 5), 0);
        EXPECT_EQ(memcmp(p + 5, b.data() + (i == 0 ? 23 : 30), 5), 0);
    }
}

TEST(DataObjectTest, AMalformedIdListArrayIsRefused)
{
    struct Case
    {
        const char *name;
        std::function<void(Bytes &)> spoil;
    };
    // A count of 9 needs a table of 4 + 10 * 4 = 44 bytes in a block of 37; with 0xFFFFFFFF the
    // same sum wraps to 4 in 32 bits and looks small enough. Offset 36 leaves one byte for a
    // two-byte size, a size of 200 at 30 reaches 230, and cutting to 35 bytes removes just the
    // last terminator.
    const Case cases[] = {
        {"count larger than the offset table", [](Bytes &b) { PutUint(b, 0, 9); }},
        {"count that wraps the table size", [](Bytes &b) { PutUint(b, 0, 0xFFFFFFFF); }},
        {"folder offset past the block", [](Bytes &b) { PutUint(b, 4, 0x10000); }},
        {"item offset past the block", [](Bytes &b) { PutUint(b, 12, 0x10000); }},
        {"item offset at the last byte", [](Bytes &b) { PutUint(b, 12, 36); }},
        {"item whose size runs past the block", [](Bytes &b) { PutUshort(b, 30, 200); }},
        {"item with no terminator inside the block", [](Bytes &b) { b.resize(35); }},
        {"item size below its own field", [](Bytes &b) { PutUshort(b, 23, 1); }},
        {"block shorter than the count", [](Bytes &b) { b.resize(3); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes b = ValidIdListArray();
        c.spoil(b);
        TIdListArray lists;
        EXPECT_FALSE(ParseIdListArray(b.data(), b.size(), lists));
        EXPECT_FALSE(lists.Folder);
        EXPECT_TRUE(lists.Items.empty());
    }
}

TEST(DataObjectTest, AFileListIsReadWideOrAnsi)
{
    std::vector<std::wstring> paths;
    // The explicit length keeps the embedded nulls: 8 characters, a null, 8 characters and two
    // nulls make 19. Without it the string would stop at the first null.
    Bytes wide = WideFileList(std::wstring(L"C:\\a.txt\0D:\\b c\\d\0\0", 19));
    ASSERT_TRUE(ParseFileList(wide.data(), wide.size(), paths));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\a.txt", L"D:\\b c\\d"}));

    // The literal's implicit null follows the written one and forms the closing double null;
    // sizeof counts it too, giving 11 bytes.
    const char ansiNames[] = "C:\\x\0C:\\y\0";
    Bytes ansi(sizeof(DROPFILES) + sizeof(ansiNames), 0);
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    memcpy(ansi.data(), &header, sizeof(header));
    memcpy(ansi.data() + sizeof(DROPFILES), ansiNames, sizeof(ansiNames));
    // paths still holds the wide result, so this also shows that a parse replaces the output
    // instead of adding to it.
    ASSERT_TRUE(ParseFileList(ansi.data(), ansi.size(), paths));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\x", L"C:\\y"}));
}

TEST(DataObjectTest, AMalformedFileListIsRefused)
{
    struct Case
    {
        const char *name;
        std::function<void(Bytes &)> spoil;
    };
    // The starting list is 6 wide characters, 12 bytes. Cutting 2 bytes leaves a single null,
    // cutting 4 leaves none, and cutting 1 leaves half of the last null.
    const Case cases[] = {
        {"list not terminated inside the block", [](Bytes &b) { b.resize(b.size() - 2); }},
        {"last name not terminated", [](Bytes &b) { b.resize(b.size() - 4); }},
        {"odd byte at the end of a wide list", [](Bytes &b) { b.resize(b.size() - 1); }},
        {"names past the block", [](Bytes &b) { PutUint(b, 0, 0x10000); }},
        {"names inside the header", [](Bytes &b) { PutUint(b, 0, 4); }},
        {"block shorter than the header", [](Bytes &b) { b.resize(sizeof(DROPFILES) - 1); }},
        {"ANSI list not terminated",
         [](Bytes &b) {
             // Offset 16 is fWide, behind pFiles (4 bytes), the drop point (8) and fNC (4).
             PutUint(b, 16, FALSE);
             std::fill(b.begin() + sizeof(DROPFILES), b.end(), 'x');
         }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes b = WideFileList(std::wstring(L"C:\\a\0\0", 6));
        c.spoil(b);
        // Starts filled, to show that a refused parse clears what the caller had in it.
        std::vector<std::wstring> paths{L"stale"};
        EXPECT_FALSE(ParseFileList(b.data(), b.size(), paths));
        EXPECT_TRUE(paths.empty());
    }
}

TEST(DataObjectTest, BuiltBlocksAreWhatTheSystemReadsAndWhatWeRead)
{
    std::vector<std::wstring> names{L"C:\\one.txt", L"C:\\folder\\two"};
    HGLOBAL drop = BuildFileList(names);
    ASSERT_NE(drop, nullptr);
    // An HDROP is a handle to a block that begins with DROPFILES, so the shell can read the built
    // block without a real drop.
    auto hdrop = static_cast<HDROP>(drop);
    // The index 0xFFFFFFFF asks for the number of names instead of a name.
    ASSERT_EQ(DragQueryFileW(hdrop, 0xFFFFFFFF, nullptr, 0), 2u);
    wchar_t name[MAX_PATH];
    DragQueryFileW(hdrop, 1, name, MAX_PATH);
    EXPECT_STREQ(name, L"C:\\folder\\two");
    GlobalFree(drop);
    // An empty name would put two nulls in a row and so read as the end of the list; no block is
    // built then.
    EXPECT_EQ(BuildFileList({L"C:\\x", L""}), nullptr);

    Rtl::ComPtr<IDataObject> data = NewDataObject();
    ASSERT_EQ(SetDataBlock(data.Get(), CF_HDROP, BuildFileList(names)), S_OK);
    std::vector<std::wstring> read;
    ASSERT_TRUE(ReadFileList(data.Get(), read));
    EXPECT_EQ(read, names);
    // No IDList array in this data object.
    TIdListArray lists;
    EXPECT_FALSE(ReadIdListArray(data.Get(), lists));
}

TEST(DataObjectTest, ADataObjectRefusesMalformedBlocksItHolds)
{
    Rtl::ComPtr<IDataObject> data = NewDataObject();
    Bytes cida = ValidIdListArray();
    // Offset 8 holds the first item's offset. SetDataBlock still takes the block: the content is
    // judged when it is read.
    PutUint(cida, 8, 0x10000);
    ASSERT_EQ(SetDataBlock(data.Get(), ShellIdListFormat(), ToGlobal(cida)), S_OK);
    Bytes drop = WideFileList(std::wstring(L"C:\\a\0\0", 6));
    drop.resize(drop.size() - 2);
    ASSERT_EQ(SetDataBlock(data.Get(), CF_HDROP, ToGlobal(drop)), S_OK);

    TIdListArray lists;
    EXPECT_FALSE(ReadIdListArray(data.Get(), lists));
    std::vector<std::wstring> paths;
    EXPECT_FALSE(ReadFileList(data.Get(), paths));

    // What the data object offers, through the system's enumerator.
    Rtl::ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats.Put()), S_OK);
    // Room for four while two are expected, so that a surplus format would show in the count.
    FORMATETC f[4];
    ULONG got = 0;
    formats->Next(4, f, &got);
    EXPECT_EQ(got, 2u);
    FORMATETC bitmap{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&bitmap), DV_E_FORMATETC);
}
