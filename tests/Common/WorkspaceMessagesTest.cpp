/*
 * Pins down what separate processes must agree on to talk about workspaces: message numbers, guard
 * values, the byte layout of the open-folders block and the way to find a workspace window. The
 * guard tests feed message parameters to IsWorkspaceMessageAccepted. The block tests compare
 * WriteOpenFolders and ReadOpenFolders with raw bytes at literal offsets, so a layout change made
 * alike in writer and reader still fails. The last test creates real windows in this process and
 * searches for one from the other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Common/WorkspaceMessages.h"

namespace
{

struct GuardCase
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool accepted;
};

// Lies inside 0xC000 to 0xFFFF, the range of string atoms; the table also tries both ends of that
// range and the values next to them.
constexpr LPARAM Atom = 0xC123;
// The top bit of WPARAM, bit 63 in a 64-bit build and bit 31 in a 32-bit one. A guard with this
// bit added must fail wherever the whole value is compared.
constexpr WPARAM HighBit = static_cast<WPARAM>(1) << (sizeof(WPARAM) * 8 - 1);

TEST(WorkspaceMessages, GuardTable)
{
    // The refused rows sit one step away from accepted ones. Button 3 with 0x01000000 flipped
    // still has a good low byte but a wrong guard. The atom -1 has 0xFFFF as its low 16 bits, so
    // it would pass if it were cut to 16 bits before the range check.
    const GuardCase cases[] = {
        // status, refresh and centre requests: exactly the first guard value
        {WM_WORKSPACE_GET_STATUS, WorkspaceGuardFirst, 7, true},
        {WM_WORKSPACE_GET_STATUS, WorkspaceGuardAck, 7, false},
        {WM_WORKSPACE_GET_STATUS, WorkspaceGuardAck | 1, 0, false},
        {WM_WORKSPACE_GET_STATUS, WorkspaceGuardFirst | HighBit, 0, false},
        {WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0, true},
        {WM_WORKSPACE_COLLECT_PATHS, 0x000000FF, 0, false}, // low byte alone, as a bit test would pass
        {WM_WORKSPACE_GET_CENTER, WorkspaceGuardFirst, 0, true},
        {WM_WORKSPACE_GET_CENTER, WorkspaceGuardFirst - 1, 0, false},
        // folder-button commands: second guard with a button 1..5 and a path atom
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 1, Atom, true},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 5, Atom, true},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck, Atom, false},     // button 0
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 6, Atom, false}, // button 6
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardFirst, Atom, false},
        {WM_WORKSPACE_FOLDER_BUTTON, 0x00000E03, Atom, false}, // a few guard bits: no bit test
        {WM_WORKSPACE_FOLDER_BUTTON, (WorkspaceGuardAck | 3) ^ 0x01000000, Atom, false},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 3, 0xBFFF, false},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 3, 0x10000, false},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 3, 0xC000, true},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 3, 0xFFFF, true},
        {WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | 3, -1, false},
        {WM_WORKSPACE_EXECUTE_BUTTON, WorkspaceGuardAck | 2, Atom, true},
        {WM_WORKSPACE_EXECUTE_BUTTON, WorkspaceGuardAck | 2, 0, false},
        {WM_WORKSPACE_EXECUTE_BUTTON, WorkspaceGuardAck | 6, Atom, false},
        // popup state: exactly the second guard value
        {WM_WORKSPACE_POPUP_STATE, WorkspaceGuardAck, 1, true},
        {WM_WORKSPACE_POPUP_STATE, WorkspaceGuardAck, 2, true},
        {WM_WORKSPACE_POPUP_STATE, WorkspaceGuardAck | 5, 2, false},
        {WM_WORKSPACE_POPUP_STATE, WorkspaceGuardFirst, 1, false},
        {WM_WORKSPACE_POPUP_STATE, WorkspaceGuardAck | HighBit, 1, false},
        // not ours
        {WM_APP + 99, WorkspaceGuardFirst, 0, false},
        {WM_APP + 106, WorkspaceGuardFirst, 0, false},
    };
    for (const GuardCase &c : cases)
    {
        // The message number is printed before std::hex takes effect, so it reads as decimal, as
        // in WM_APP+103, while both parameters read as hex.
        EXPECT_EQ(IsWorkspaceMessageAccepted(c.msg, c.wParam, c.lParam), c.accepted)
            << "WM_APP+" << (c.msg - WM_APP) << " wParam " << std::hex << c.wParam << " lParam " << c.lParam;
    }
}

TEST(WorkspaceMessages, CommandGuardIgnoresBitsAbove32)
{
    if constexpr (sizeof(WPARAM) == 8)
    {
        // Only the upper half is filled, so the low 32 bits still read as the second guard with
        // button 4. Status and popup requests differ: the table refuses them when a high bit is
        // set.
        const WPARAM high = static_cast<WPARAM>(0xABCD) << 32;
        EXPECT_TRUE(IsWorkspaceMessageAccepted(WM_WORKSPACE_FOLDER_BUTTON, high | WorkspaceGuardAck | 4, Atom));
    }
    else
    {
        GTEST_SKIP() << "WPARAM has 32 bits";
    }
}

TEST(WorkspaceMessages, MessageNumbers)
{
    // The numbers are written out instead of built from WM_APP, so renumbering a message fails
    // here even if all its users are rebuilt together.
    EXPECT_EQ(WM_WORKSPACE_GET_STATUS, 0x8000u + 100);
    EXPECT_EQ(WM_WORKSPACE_COLLECT_PATHS, 0x8000u + 101);
    EXPECT_EQ(WM_WORKSPACE_EXECUTE_BUTTON, 0x8000u + 102);
    EXPECT_EQ(WM_WORKSPACE_FOLDER_BUTTON, 0x8000u + 103);
    EXPECT_EQ(WM_WORKSPACE_POPUP_STATE, 0x8000u + 104);
    EXPECT_EQ(WM_WORKSPACE_GET_CENTER, 0x8000u + 105);
    // Both guards share their upper bits. The second has a zero low byte, which leaves room for
    // the button number: guard | 3 is button 3, and guard | 0xFF is the first guard.
    EXPECT_EQ(WorkspaceGuardFirst, WorkspaceGuardAck | 0xFF);
    EXPECT_EQ(WorkspaceGuardAck & 0xFF, 0u);
}

// A block as another process sees it: raw bytes, the count at 0, records at 4 + 728 * i.
class OpenFoldersBlock : public testing::Test
{
  protected:
    // Starts zeroed for each test, as the framework builds a new fixture object every time.
    std::byte bytes[sizeof(TOpenFoldersBlock)]{};

    void SetCount(int32_t count)
    {
        std::memcpy(bytes, &count, sizeof(count));
    }
    int32_t Count() const
    {
        int32_t count;
        std::memcpy(&count, bytes, sizeof(count));
        return count;
    }
    // The offset counts bytes, the length counts 2-byte units. Zeros are copied like other units,
    // so a test can check a terminator too.
    std::wstring TextAt(size_t offset, size_t units) const
    {
        std::wstring text(units, L'\0');
        std::memcpy(text.data(), bytes + offset, units * 2);
        return text;
    }
    // Bypasses the writer and leaves the count alone. A record holds 202 bytes of caption (101
    // units), 522 of path (261 units) and 4 of last-active value, 728 in all. Lengths are not
    // checked here, so a caption may have at most 100 units and a path 260, plus the terminator.
    void PutRecord(int i, const std::wstring &caption, const std::wstring &path, uint32_t lastActive)
    {
        std::byte *record = bytes + 4 + 728 * i;
        std::memcpy(record, caption.c_str(), (caption.size() + 1) * 2);
        std::memcpy(record + 202, path.c_str(), (path.size() + 1) * 2);
        std::memcpy(record + 724, &lastActive, 4);
    }
};

TEST_F(OpenFoldersBlock, WriterPutsFieldsAtTheirOffsets)
{
    // Record 1 starts at 4 + 728 = 732, so its path is at 732 + 202 = 934 and its last-active
    // value at 732 + 724 = 1456.
    ASSERT_EQ(WriteOpenFolders(bytes, {{L"Zero", L"C:\\Zero", 7}, {L"Data", L"C:\\Data", 0x89ABCDEF}}), 2);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(TextAt(934, 8), std::wstring(L"C:\\Data\0", 8)); // record 1's path
    EXPECT_EQ(TextAt(4 + 728, 5), std::wstring(L"Data\0", 5));
    EXPECT_EQ(TextAt(206, 8), std::wstring(L"C:\\Zero\0", 8));
    uint32_t lastActive;
    std::memcpy(&lastActive, bytes + 4 + 728 + 724, 4);
    EXPECT_EQ(lastActive, 0x89ABCDEFu);
}

TEST_F(OpenFoldersBlock, LongCaptionFillsItsFieldUnterminated)
{
    const std::wstring caption(150, L'c');
    ASSERT_EQ(WriteOpenFolders(bytes, {{caption, L"C:\\Data", 1}}), 1);
    EXPECT_EQ(TextAt(4, 101), std::wstring(101, L'c'));
    EXPECT_EQ(TextAt(206, 2), L"C:"); // the path right after the caption is untouched
    const auto folders = ReadOpenFolders(bytes);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Caption, std::wstring(101, L'c'));
    EXPECT_EQ(folders[0].Path, L"C:\\Data");
}

TEST_F(OpenFoldersBlock, LongPathIsSkippedNotCut)
{
    const std::wstring longPath = L"C:\\" + std::wstring(297, L'p');
    const std::wstring limitPath = L"C:\\" + std::wstring(258, L'q'); // 261 units: no room for a terminator
    const std::wstring fitting = L"C:\\" + std::wstring(257, L'r');   // 260 units
    // The lengths are 300, 261 and 260 units, and only the last fits with its terminator. Skipped
    // folders leave no gap: the third one becomes record 0, and the result counts records written,
    // not folders given.
    ASSERT_EQ(WriteOpenFolders(bytes, {{L"a", longPath, 1}, {L"b", limitPath, 2}, {L"c", fitting, 3}}), 1);
    const auto folders = ReadOpenFolders(bytes);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Caption, L"c");
    EXPECT_EQ(folders[0].Path, fitting);
    EXPECT_EQ(folders[0].LastActive, 3u);
}

TEST_F(OpenFoldersBlock, WriterTakesTheFirstTenAndLeavesLaterRecords)
{
    PutRecord(10 - 1, L"old", L"C:\\Old", 5); // overwritten
    std::vector<TOpenFolder> folders;
    for (int i = 0; i < 12; ++i)
    {
        folders.push_back({L"t" + std::to_wstring(i), L"C:\\f" + std::to_wstring(i), static_cast<uint32_t>(100 - i)});
    }
    ASSERT_EQ(WriteOpenFolders(bytes, folders), 10);
    const auto read = ReadOpenFolders(bytes);
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[0].Path, L"C:\\f0");
    EXPECT_EQ(read[9].Path, L"C:\\f9");

    PutRecord(2, L"stale", L"C:\\Stale", 1);
    // A shorter list lowers the count but does not wipe what follows, so readers must go by the
    // count.
    ASSERT_EQ(WriteOpenFolders(bytes, {{L"one", L"C:\\One", 1}}), 1);
    EXPECT_EQ(TextAt(4 + 728 * 2 + 202, 8), std::wstring(L"C:\\Stale", 8)); // beyond the count: kept
}

TEST_F(OpenFoldersBlock, ReaderClampsTheCount)
{
    for (int i = 0; i < 10; ++i)
    {
        PutRecord(i, L"tab", L"C:\\f" + std::to_wstring(i), i);
    }
    // Negative counts read as none and counts above ten as ten, so a bad count cannot lead the
    // reader past the records.
    const struct
    {
        int32_t stored;
        size_t read;
    } cases[] = {{-1, 0}, {0, 0}, {3, 3}, {10, 10}, {12, 10}, {0x7FFFFFFF, 10}, {INT32_MIN, 0}};
    for (const auto &c : cases)
    {
        SetCount(c.stored);
        EXPECT_EQ(ReadOpenFolders(bytes).size(), c.read) << c.stored;
    }
}

TEST_F(OpenFoldersBlock, ReaderStaysWithinShortBytes)
{
    PutRecord(0, L"a", L"C:\\A", 1);
    PutRecord(1, L"b", L"C:\\B", 2);
    SetCount(10);
    // These 1459 bytes end one short of record 1's end at 1460, so only record 0 is read although
    // the count says 10. Three bytes cannot even hold the count.
    EXPECT_EQ(ReadOpenFolders(std::span<const std::byte>(bytes, 4 + 728 + 727)).size(), 1u);
    EXPECT_TRUE(ReadOpenFolders(std::span<const std::byte>(bytes, 3)).empty());
    // The writer wants the whole block. One byte less gives -1, and the count stays at 10.
    EXPECT_EQ(WriteOpenFolders(std::span<std::byte>(bytes, sizeof(bytes) - 1), {{L"a", L"C:\\A", 1}}), -1);
    EXPECT_EQ(Count(), 10);
}

TEST_F(OpenFoldersBlock, UnterminatedPathIsReadWithinItsField)
{
    // A path field full to its end runs into LastActive; the reader stops at the field.
    std::wstring full(261, L'x');
    std::byte *record = bytes + 4;
    // All 261 units are filled without a terminator, which the writer itself refuses to do.
    // Reading on would add the two letters from the next field.
    std::memcpy(record + 202, full.data(), 261 * 2);
    const uint32_t lastActive = 0x00410041; // "AA" if read on
    std::memcpy(record + 724, &lastActive, 4);
    SetCount(1);
    const auto folders = ReadOpenFolders(bytes);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Path, full);
    EXPECT_EQ(folders[0].LastActive, 0x00410041u);
}

LRESULT CALLBACK PlainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, msg, wParam, lParam);
}

TEST(WorkspaceMessages, FindsTheWorkspaceWindowOfThePeersProcess)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = &PlainProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TfrmWorkspace";
    // The structure is reused for the second class by changing only its name.
    RegisterClassW(&cls); // a second registration fails harmlessly
    cls.lpszClassName = L"QzWorkspaceMessagesTestPeer";
    RegisterClassW(&cls);
    // A message-only window has no place among the top-level windows, so the peer serves just to
    // name its process. The workspace window below is a top-level popup, created without being
    // shown.
    HWND peer = CreateWindowExW(0, L"QzWorkspaceMessagesTestPeer", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                cls.hInstance, nullptr);
    ASSERT_TRUE(peer);
    EXPECT_EQ(FindWorkspaceWindowOf(peer), nullptr); // the process has no workspace window yet
    HWND workspace =
        CreateWindowExW(0, L"TfrmWorkspace", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(FindWorkspaceWindowOf(peer), workspace);
    EXPECT_EQ(FindWorkspaceWindowOf(nullptr), nullptr);
    DestroyWindow(workspace);
    DestroyWindow(peer);
}

} // namespace
