/*
 * Tests what a paste makes of the Windows clipboard: text, RTF and pictures become a new file in a
 * folder, and shell items are handed to a paste target as a copy or a move. Small builders make
 * the format blocks, the fixture puts them on the real clipboard, and the tests compare the bytes
 * written or the calls a fake target recorded. Two tests skip the clipboard and give raw blocks
 * straight to the functions that measure content and read the drop effect.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Handles.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/DataObject.h"
#include "Zivuvuru/View/Clipboard.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

const std::string Bom = "\xEF\xBB\xBF";

// The bytes of a literal, nulls included.
template <size_t N> std::string Bytes(const char (&s)[N])
{
    // N counts the literal's terminating null, so it is left out; building from the pointer alone
    // would stop at the first null inside.
    return std::string(s, N - 1);
}

// The length goes first as four big-endian bytes and counts the data alone, not the type or the
// CRC: 13 bytes of IHDR data give 00 00 00 0D.
std::string Chunk(const char *type, const std::string &data)
{
    std::string c;
    for (int shift = 24; shift >= 0; shift -= 8)
        c += static_cast<char>((data.size() >> shift) & 0xFF);
    return c + type + data + std::string(4, '\x5A'); // the CRC is not looked at
}

// A PNG's chunk structure: an IHDR, an IDAT and the IEND.
std::string Png()
{
    // The explicit lengths keep the nulls inside the literals. The whole is 8 + 25 + 21 + 12 = 66
    // bytes.
    return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13)) +
           Chunk("IDAT", std::string("x\x9C\x63\0\0\0\x02\0\x01", 9)) + Chunk("IEND", "");
}

// A JPEG whose EXIF block holds a thumbnail with its own end-of-image marker.
std::string Jpeg()
{
    // The literal is split before Exif because a hex escape takes in the hex digits after it, and
    // E is one. The thumbnail's end marker stops at offset 14, the picture's own at 23.
    return Bytes("\xFF\xD8\xFF\xE1\0\x0C"
                 "Exif\xFF\xD8\xFF\xD9"
                 "\xFF\xDA\0\x04\x11\x22\x33\xFF\xD9");
}

// A GIF with a global colour table, an extension and an image whose data holds the trailer's byte.
std::string Gif()
{
    // The flag 0x80 announces a colour table, here two entries in 6 bytes. The image data is one
    // block of 3 bytes that holds 0x3B twice, so a plain search for the trailer would end too
    // early; the real one is byte 44, the last.
    return std::string("GIF89a\1\0\1\0\x80\0\0", 13) + std::string(6, '\x7F') +
           std::string("\x21\xF9\x04\0\0\0\0\0", 8) + std::string("\x2C\0\0\0\0\1\0\1\0\0", 10) +
           std::string("\x02\x03\x3B\x3B\x01\0", 6) + "\x3B";
}

std::string Padded(const std::string &bytes, char fill = '\0', size_t count = 64)
{
    return bytes + std::string(count, fill);
}

UINT Format(const wchar_t *name)
{
    return RegisterClipboardFormatW(name);
}

struct Block
{
    UINT Format;
    std::string Bytes;
};

// The clipboard of the test prefix, owned by a window of the test while blocks are put on it.
class ClipboardFixture : public testing::Test
{
  protected:
    // SetClipboardData fails after the clipboard was emptied without an owner window, so the tests
    // need one; a message-only window never shows.
    void SetUp() override
    {
        owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        Put({});
        DestroyWindow(owner);
    }

    bool Open()
    {
        // Another program may have the clipboard open for a moment, so up to 50 tries are made,
        // about half a second in all. After true the caller has to close it.
        for (int i = 0; i < 50; ++i)
        {
            if (OpenClipboard(owner))
                return true;
            Sleep(10);
        }
        return false;
    }

    // Replaces the clipboard's content by blocks, each in global memory of exactly its size.
    void Put(const std::vector<Block> &blocks)
    {
        ASSERT_TRUE(Open());
        EmptyClipboard();
        for (const Block &b : blocks)
        {
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, b.Bytes.size());
            ASSERT_NE(memory, nullptr);
            memcpy(GlobalLock(memory), b.Bytes.data(), b.Bytes.size());
            GlobalUnlock(memory);
            // On success the system owns the memory, so it is not freed here.
            EXPECT_NE(SetClipboardData(b.Format, memory), nullptr);
        }
        CloseClipboard();
        // The program hears of the change with its next messages, before the next idle update.
        Ui::Application().ProcessMessages();
    }

    void PutText(const std::wstring &text)
    {
        // CF_UNICODETEXT ends with a null character, so it is counted in, at two bytes each: "new"
        // makes a block of 8 bytes.
        Put({{CF_UNICODETEXT, std::string(reinterpret_cast<const char *>(text.c_str()), (text.size() + 1) * 2)}});
    }

    // A "Shell IDList Array" of one file of the test's folder.
    std::string IdListArray()
    {
        WriteBytes(dir.File(L"item.txt"), "x");
        Shl::Pidl item(ILCreateFromPathW(dir.File(L"item.txt").c_str()));
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a string.
        EXPECT_TRUE(item);
        HGLOBAL block = Ui::BuildIdListArray(nullptr, {item.Get()});
        EXPECT_NE(block, nullptr);
        std::string bytes(static_cast<const char *>(GlobalLock(block)), GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return bytes;
    }

    TempDir dir;
    HWND owner = nullptr;
};

// Records the paste calls in order, so comparing the whole list also shows that no other of them
// ran. Path and AllowPaste leave no trace.
class FakeTarget : public IPasteTarget
{
  public:
    std::wstring Folder;
    bool Allow = true;
    std::vector<std::wstring> Calls;
    size_t ItemCount = 0;

    std::wstring Path() override
    {
        return Folder;
    }
    bool AllowPaste() override
    {
        return Allow;
    }
    void PastedFile(const std::wstring &fileName) override
    {
        Calls.push_back(L"PastedFile " + fileName);
    }
    void NothingPasted() override
    {
        Calls.push_back(L"NothingPasted");
    }
    void PasteItems(const Ui::TIdListArray &items, bool move) override
    {
        ItemCount = items.Items.size();
        Calls.push_back(move ? L"Move" : L"Copy");
    }
    void ShellPaste() override
    {
        Calls.push_back(L"ShellPaste");
    }
};

using ClipboardPaste = ClipboardFixture;

TEST_F(ClipboardPaste, TextTwiceGivesTheNextFreeNameAndEndsEveryLine)
{
    PutText(L"first\r\nzweite \u00fcber \u20ac");
    // UTF-8 after the byte order mark: the euro sign becomes E2 82 AC, and the text gains the line
    // end it lacked. The literal is split because b and e would be read as further digits of \xBC.
    const std::string expected = Bom + "first\r\nzweite \xC3\xBC"
                                       "ber \xE2\x82\xAC\r\n";

    std::wstring first = PasteNonFile(dir.Path());
    std::wstring second = PasteNonFile(dir.Path());

    EXPECT_EQ(first, dir.File(L"Clipboard File.txt"));
    EXPECT_EQ(second, dir.File(L"Clipboard File (2).txt"));
    EXPECT_EQ(ReadBytes(first), expected);
    EXPECT_EQ(ReadBytes(second), expected);
}

TEST_F(ClipboardPaste, ATakenNameIsSkippedAndKept)
{
    WriteBytes(dir.File(L"Clipboard File.txt"), "mine");
    WriteBytes(dir.File(L"Clipboard File (2).txt"), "mine too");
    // A folder takes a name just as a file does, so the search has to go on to 4.
    CreateDirectoryW(dir.File(L"Clipboard File (3).txt").c_str(), nullptr);
    PutText(L"new");

    // Without the trailing backslash, as a pane's path may come.
    std::wstring folder = dir.Path().substr(0, dir.Path().size() - 1);
    EXPECT_EQ(PasteNonFile(folder), dir.File(L"Clipboard File (4).txt"));
    EXPECT_EQ(ReadBytes(dir.File(L"Clipboard File.txt")), "mine");
    EXPECT_EQ(ReadBytes(dir.File(L"Clipboard File (2).txt")), "mine too");
    EXPECT_EQ(ReadBytes(dir.File(L"Clipboard File (4).txt")), Bom + "new\r\n");
}

TEST_F(ClipboardPaste, TextLineEnds)
{
    // A lone LF or CR becomes CRLF and a last line without an end gets one, while an end already
    // there is not doubled. Empty text gets no line end, so its file holds the byte order mark
    // alone.
    struct Case
    {
        std::wstring Text;
        std::string Written;
    } cases[] = {
        {L"a\nb", "a\r\nb\r\n"},
        {L"a\rb\r\n", "a\r\nb\r\n"},
        {L"a\r\n\r\n", "a\r\n\r\n"},
        {L"", ""},
    };
    for (const Case &c : cases)
    {
        TempDir folder;
        PutText(c.Text);
        std::wstring name = PasteNonFile(folder.Path());
        EXPECT_EQ(ReadBytes(name), Bom + c.Written) << c.Written;
    }
}

TEST_F(ClipboardPaste, TheFirstFormatOfTheOrderWins)
{
    const std::string text("t\0e\0x\0t\0\0\0", 10);
    const std::string rtf = "{\\rtf1 rich}";
    // A fixed preference decides, not the order of placing: plain text wins over Rich Text Format
    // although that is put first, yet loses to PNG and RTF As Text. JPEG and PNG win over GIF.
    struct Case
    {
        std::vector<Block> Blocks;
        std::wstring Name;
        std::string Written;
    } cases[] = {
        {{{CF_UNICODETEXT, text}, {Format(L"PNG"), Png()}}, L"Clipboard File.png", Png()},
        {{{CF_UNICODETEXT, text}, {Format(L"RTF As Text"), rtf}}, L"Clipboard File.rtf", rtf},
        {{{Format(L"Rich Text Format"), rtf}, {CF_UNICODETEXT, text}}, L"Clipboard File.txt", Bom + "text\r\n"},
        {{{Format(L"Rich Text Format"), rtf + '\0'}}, L"Clipboard File.rtf", rtf},
        {{{Format(L"image/gif"), Gif()}, {Format(L"image/jpeg"), Jpeg()}}, L"Clipboard File.jpg", Jpeg()},
        {{{Format(L"image/gif"), Gif()}, {Format(L"image/x-png"), Png()}}, L"Clipboard File.png", Png()},
        {{{Format(L"image/gif"), Gif()}}, L"Clipboard File.gif", Gif()},
    };
    for (const Case &c : cases)
    {
        // A new folder for each case, since two cases expect the same .png name and the second
        // would get a number.
        TempDir folder;
        Put(c.Blocks);
        EXPECT_EQ(PasteNonFile(folder.Path()), folder.File(c.Name));
        EXPECT_EQ(ReadBytes(folder.File(c.Name)), c.Written);
    }
}

TEST_F(ClipboardPaste, APaddedPngIsWrittenThroughItsEnd)
{
    // The padding is not null bytes, so trimming nulls would not find the end; the chunks have to
    // be followed to IEND.
    Put({{Format(L"PNG"), Padded(Png(), '\x42', 4096)}});
    EXPECT_EQ(ReadBytes(PasteNonFile(dir.Path())), Png());
}

TEST_F(ClipboardPaste, ABitmapBecomesAnOpaquePng)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(Open());
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    CloseClipboard();

    std::string png = ReadBytes(PasteNonFile(dir.Path()));
    // The signature's 8 bytes and the 25 of the IHDR chunk, so the reads below stay inside.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(png.substr(12, 12), std::string("IHDR\0\0\0\3\0\0\0\2", 12));
    EXPECT_EQ(png[25], 2) << "colour type: RGB without alpha";
    EXPECT_TRUE(FileExists(dir.File(L"Clipboard File.png")));
}

TEST_F(ClipboardPaste, ShellItemsAloneWriteNothing)
{
    Put({{Format(CFSTR_SHELLIDLIST), IdListArray()}});
    // Shell items count as pasteable although PasteNonFile writes no file for them and returns an
    // empty name; PasteFromClipboard hands them to its target.
    EXPECT_TRUE(CanPasteNonFile(true));
    EXPECT_EQ(PasteNonFile(dir.Path()), L"");
    EXPECT_FALSE(FileExists(dir.File(L"Clipboard File.txt")));
    EXPECT_FALSE(FileExists(dir.File(L"Clipboard File.png")));
}

TEST_F(ClipboardPaste, CanPasteFollowsEveryChangeOfTheClipboard)
{
    // The answers run yes, no, yes, no, yes, yes, no, so an answer left over from the case before
    // is wrong at each later step but the sixth.
    struct Case
    {
        std::vector<Block> Blocks;
        bool CanPaste;
    } cases[] = {
        {{{CF_UNICODETEXT, std::string("a\0\0\0", 4)}}, true},
        {{}, false},
        {{{Format(L"image/gif"), Gif()}}, true},
        {{{Format(L"Quorvelle test content"), "x"}}, false},
        {{{Format(L"RTF As Text"), "{\\rtf1}"}}, true},
        {{{Format(CFSTR_SHELLIDLIST), IdListArray()}}, true},
        {{{Format(L"Quorvelle test content"), "x"}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Put(cases[i].Blocks);
        EXPECT_EQ(CanPasteNonFile(false), cases[i].CanPaste) << i;
        EXPECT_EQ(CanPasteNonFile(false), cases[i].CanPaste) << i;
    }
}

TEST(ClipboardRawContent, EndsAtTheFormatsOwnEnd)
{
    const std::string rtf = "{\\rtf1 x}";
    std::string badChunk = Png();
    badChunk[8] = '\x7F'; // the IHDR's length runs past the block
    // Where no end is found the whole block counts: a PNG without its IEND measures 66 - 12 + 64 =
    // 118 bytes, padding included. A GIF ends at its first real trailer even if the padding
    // consists of trailer bytes.
    struct Case
    {
        TRawContent Kind;
        std::string Block;
        size_t Size;
    } cases[] = {
        {TRawContent::Png, Padded(Png()), Png().size()},
        {TRawContent::Png, Padded(Png().substr(0, Png().size() - 12)), Png().size() - 12 + 64},
        {TRawContent::Png, Padded(badChunk), badChunk.size() + 64},
        {TRawContent::Png, "\x89PN", 3},
        {TRawContent::Jpeg, Padded(Jpeg()), Jpeg().size()},
        {TRawContent::Jpeg, Jpeg().substr(0, Jpeg().size() - 2), 14}, // the thumbnail's end
        {TRawContent::Jpeg, std::string("\xFF\xD8\x01\x02", 4), 4},
        {TRawContent::Gif, Padded(Gif(), '\x3B'), Gif().size()},
        {TRawContent::Gif, Padded(Gif().substr(0, 30)), 30 + 64},
        {TRawContent::Gif, Padded("GIF89a"), 6 + 64},
        {TRawContent::Rtf, Padded(rtf + '\0' + "more"), rtf.size()},
        {TRawContent::Rtf, rtf, rtf.size()},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case &c = cases[i];
        EXPECT_EQ(RawContentSize(c.Kind, reinterpret_cast<const BYTE *>(c.Block.data()), c.Block.size()), c.Size) << i;
    }
}

TEST(ClipboardDropEffect, IsReadOnlyAsAFullDword)
{
    // Bytes after the block's end that would make a copy of a short read.
    const BYTE copy[] = {5, 0, 0, 0};
    const BYTE move[] = {2, 0, 0, 0};
    // 0x01000005 read as a little-endian DWORD; a look at the low byte alone would take it for a
    // copy.
    const BYTE other[] = {5, 0, 0, 1};
    struct Case
    {
        const BYTE *Block;
        size_t Size;
        TPasteEffect Effect;
    } cases[] = {
        {copy, 4, TPasteEffect::Copy},        {move, 4, TPasteEffect::Move},
        {other, 4, TPasteEffect::ShellPaste}, {copy, 2, TPasteEffect::ShellPaste},
        {move, 3, TPasteEffect::ShellPaste},  {nullptr, 4, TPasteEffect::ShellPaste},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(PasteEffectFromBlock(cases[i].Block, cases[i].Size), cases[i].Effect) << i;
}

using ClipboardPasteInView = ClipboardFixture;

TEST_F(ClipboardPasteInView, ContentBecomesAFileTheViewSelects)
{
    PutText(L"note");
    FakeTarget target;
    target.Folder = dir.Path();

    PasteFromClipboard(target);

    EXPECT_EQ(target.Calls, std::vector<std::wstring>{L"PastedFile " + dir.File(L"Clipboard File.txt")});
    EXPECT_EQ(ReadBytes(dir.File(L"Clipboard File.txt")), Bom + "note\r\n");
}

TEST_F(ClipboardPasteInView, WithoutPasteHereTheShellPastes)
{
    PutText(L"note");
    FakeTarget target;
    target.Folder = dir.Path();
    target.Allow = false;

    PasteFromClipboard(target);

    EXPECT_EQ(target.Calls, std::vector<std::wstring>{L"ShellPaste"});
    EXPECT_FALSE(FileExists(dir.File(L"Clipboard File.txt")));
}

TEST_F(ClipboardPasteInView, TheDropEffectChoosesCopyMoveOrTheShellsPaste)
{
    const std::string items = IdListArray();
    // 5 is copy plus link and 2 is move. A plain copy effect of 1, an extra high byte and a block
    // of 2 bytes are all expected to go to the shell's paste.
    struct Case
    {
        std::string Effect;
        const wchar_t *Call;
    } cases[] = {
        {std::string("\x05\0\0\0", 4), L"Copy"},       {std::string("\x02\0\0\0", 4), L"Move"},
        {std::string("\x01\0\0\0", 4), L"ShellPaste"}, {std::string("\x05\0\0\x01", 4), L"ShellPaste"},
        {std::string("\x05\0", 2), L"ShellPaste"},     {std::string("\x02\0", 2), L"ShellPaste"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Put({{Format(CFSTR_SHELLIDLIST), items}, {Format(CFSTR_PREFERREDDROPEFFECT), cases[i].Effect}});
        FakeTarget target;
        target.Folder = dir.Path();

        PasteFromClipboard(target);

        ASSERT_EQ(target.Calls, std::vector<std::wstring>{cases[i].Call}) << i;
        EXPECT_EQ(target.ItemCount, target.Calls[0] == L"ShellPaste" ? 0u : 1u) << i;
    }
}

TEST_F(ClipboardPasteInView, AnIdListArrayRunningPastItsMemoryIsPastedByNoOne)
{
    const std::string good = IdListArray();
    auto withUint = [&](size_t at, UINT value) {
        std::string bytes = good;
        memcpy(bytes.data() + at, &value, sizeof(value));
        return bytes;
    };
    // The array starts with the item count at 0 and the folder's offset at 4; the first item's
    // offset is at 8. An ID list opens with a 16-bit size, which is what the 0x7FFF written at the
    // item changes.
    UINT itemOffset;
    memcpy(&itemOffset, good.data() + 8, sizeof(itemOffset));
    const std::string cases[] = {
        withUint(0, 1000),                           // more items than the offset table holds
        withUint(8, static_cast<UINT>(good.size())), // an item's offset at the end
        withUint(4, 0xFFFFFFF0u),                    // the folder's offset far past it
        withUint(itemOffset, 0x7FFF),                // the item's first cb past the end
        good.substr(0, good.size() - 1),             // the last list's terminator cut off
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // With this effect the undamaged array would be copied, so an empty call list comes from
        // the array being refused.
        Put({{Format(CFSTR_SHELLIDLIST), cases[i]}, {Format(CFSTR_PREFERREDDROPEFFECT), std::string("\x05\0\0\0", 4)}});
        FakeTarget target;
        target.Folder = dir.Path();

        PasteFromClipboard(target);

        EXPECT_EQ(target.Calls, std::vector<std::wstring>{}) << i;
    }
}

// Another thread of the program holds the clipboard opened without a window, as code of other
// libraries does. A paste must neither read into nor close that hold: it fails, says so in the log,
// and the holder still has the clipboard when it closes it.
TEST_F(ClipboardPasteInView, AClipboardAnotherThreadHoldsStaysHeld)
{
    const std::string items = IdListArray();
    struct Case
    {
        const char *Name;
        std::function<void()> Put;
        std::function<void(const std::wstring &)> Paste;
        const wchar_t *Logged;
    } cases[] = {
        {"text", [this] { PutText(L"note"); }, [](const std::wstring &folder) { PasteNonFile(folder); },
         L"Clipboard fail 1"},
        {"shell items",
         [&] {
             Put({{Format(CFSTR_SHELLIDLIST), items},
                  {Format(CFSTR_PREFERREDDROPEFFECT), std::string("\x05\0\0\0", 4)}});
         },
         [](const std::wstring &folder) {
             FakeTarget target;
             target.Folder = folder;
             PasteFromClipboard(target);
             EXPECT_EQ(target.Calls, std::vector<std::wstring>{L"ShellPaste"});
         },
         L"PasteFromClipboard MESS: Clipboard.Open fail"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Name);
        c.Put();
        TestSupport::LogCapture logCapture;
        logCapture.Start();
        // held tells the test that the clipboard is open in the other thread; release tells that
        // thread to let go.
        Rtl::UniqueHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        Rtl::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        bool holderClosed = false;
        std::thread holder([&] {
            if (!OpenClipboard(nullptr))
                return;
            SetEvent(held.Get());
            // The paste has to give up within these 10 seconds, or the holder lets go during it.
            WaitForSingleObject(release.Get(), 10000);
            // CloseClipboard fails if this thread no longer has the clipboard open, which is how a
            // paste that closed it would show.
            holderClosed = CloseClipboard() != FALSE;
        });
        const bool holding = WaitForSingleObject(held.Get(), 5000) == WAIT_OBJECT_0;

        c.Paste(dir.Path());
        const bool openedMeanwhile = OpenClipboard(owner) != FALSE;
        if (openedMeanwhile)
            CloseClipboard();
        SetEvent(release.Get());
        holder.join();
        logCapture.Stop();

        // The checks come after the join, because an ASSERT that returned earlier would destroy a
        // running std::thread and end the program.
        ASSERT_TRUE(holding);
        EXPECT_FALSE(openedMeanwhile);
        EXPECT_TRUE(holderClosed);
        EXPECT_FALSE(FileExists(dir.File(L"Clipboard File.txt")));
        EXPECT_TRUE(logCapture.Contains(c.Logged)) << testing::PrintToString(logCapture.Text());
    }
}

} // namespace
