/*
 * Checks how messages find their way to the window of a partner program, and how texts travel
 * between programs as global atoms. The partner publishes its window handle in a named mapping;
 * the sender reads it there, checks that the window belongs to the expected program file, and then
 * sends or posts. A fake partner in this process plays the other side, and the fixture points the
 * sender at a mapping name of its own. Further tests cover the comparison of program files and the
 * limits of atoms.
 */
#include <gtest/gtest.h>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/TempDir.h"

namespace
{

// A peer message window in this process, published in its own handle mapping.
class FakePeer
{
  public:
    // With publish false the mapping exists but is never written. Memory backed by the page file
    // starts as zeros, so the reader finds the handle value 0.
    explicit FakePeer(const std::wstring &mapping, bool publish = true)
    {
        window = TestSupport::CreateMessageWindow(L"QzPeerMessagesTestPeer", &FakePeer::Proc);
        // The mapping lives as long as a handle to it is open, so the handle is kept in a member
        // until the peer is destroyed.
        mappingHandle.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
        if (publish)
        {
            // Window handles carry no more than 32 significant bits, also in 64-bit programs, so
            // four bytes hold one.
            auto *view = static_cast<uint32_t *>(MapViewOfFile(mappingHandle.Get(), FILE_MAP_WRITE, 0, 0, 4));
            *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
            UnmapViewOfFile(view);
        }
    }
    // The window goes first and the mapping handle is released after the destructor's body.
    ~FakePeer()
    {
        DestroyWindow(window);
    }

    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        // The message number is set at run time by registration. The test against 0 keeps WM_NULL
        // from matching while no number has been registered.
        if (m == WM_ZIVUVURU_FOLDER && m != 0)
        {
            lastCode = w;
            // The answer depends on the code, so a test can tell a real reply from a default
            // result: code n gives 40 + n.
            return 40 + static_cast<LRESULT>(w);
        }
        return DefWindowProcW(h, m, w, l);
    }

    HWND window = nullptr;
    Rtl::UniqueHandle mappingHandle;
    // Static because the window procedure has no object to write to. All peers share it, so a test
    // that expects silence resets it first.
    static inline WPARAM lastCode = 0;
};

class PeerMessages : public testing::Test
{
  protected:
    void SetUp() override
    {
        RegisterZivuvuruMessage();
        // The process id keeps test runs going on at the same time out of each other's mapping.
        mapping = L"QzPeerTest" + std::to_wstring(GetCurrentProcessId());
        // The fake window belongs to this process, so the test program itself has to be the
        // expected image.
        SetPeerProgram(mapping, Rtl::ProgramFilePath());
        MessageWindowHandle = nullptr;
    }
    void TearDown() override
    {
        // The expected peer is shared state of the process; put the folder program's values back
        // for whatever runs next.
        SetPeerProgram(FolderMappingName, FolderProgramPath());
        MessageWindowHandle = nullptr;
    }
    std::wstring mapping;
};

} // namespace

TEST_F(PeerMessages, NoPeerMeansNoSendAndNoLastingMapping)
{
    EXPECT_EQ(GetFolderZivuvuruHandle(), nullptr);
    EXPECT_FALSE(SendFolderZivuvuruMessage(pcReloadCombinedCaptions, 0, false));
    // Opening, unlike creating, fails when the name does not exist, so the probe cannot produce
    // what it looks for.
    Rtl::UniqueHandle probe(OpenFileMappingW(FILE_MAP_READ, FALSE, mapping.c_str()));
    EXPECT_FALSE(probe.Valid()) << "probing must not create the peer's mapping";
}

TEST_F(PeerMessages, SendsToThePublishedPeerAndReturnsItsAnswer)
{
    FakePeer peer(mapping);
    EXPECT_EQ(GetFolderZivuvuruHandle(), peer.window);
    LRESULT answer = 0;
    ASSERT_TRUE(SendFolderZivuvuruMessage(pcReloadFavorites, 0, true, &answer));
    EXPECT_EQ(answer, 40 + static_cast<LRESULT>(pcReloadFavorites));
    EXPECT_EQ(FakePeer::lastCode, pcReloadFavorites);
}

TEST_F(PeerMessages, PostReportsMinusOne)
{
    FakePeer peer(mapping);
    LRESULT answer = 0;
    // False posts the message instead of sending it. Nobody has handled it when the call returns,
    // so the answer is -1 and the message waits in this thread's queue.
    ASSERT_TRUE(SendFolderZivuvuruMessage(pcFolderSettingsChanged, 0, false, &answer));
    EXPECT_EQ(answer, -1);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, peer.window, WM_ZIVUVURU_FOLDER, WM_ZIVUVURU_FOLDER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, pcFolderSettingsChanged);
}

TEST_F(PeerMessages, RefusesOwnWindowAndUnpublishedOrForeignPeers)
{
    {
        FakePeer peer(mapping, /*publish*/ false);
        EXPECT_EQ(GetFolderZivuvuruHandle(), nullptr) << "a mapping that still holds 0 names no window";
    }
    {
        FakePeer peer(mapping);
        // The published window is made our own message window; the send must be refused, or the
        // program would talk to itself.
        MessageWindowHandle = peer.window;
        EXPECT_FALSE(SendFolderZivuvuruMessage(pcReloadFavorites, 0, true));
        MessageWindowHandle = nullptr;
    }
    {
        FakePeer peer(mapping);
        // The mapping and the window stay valid here; the expected image alone differs, and that
        // is enough to refuse the peer.
        SetPeerProgram(mapping, L"C:\\windows\\system32\\notepad.exe");
        EXPECT_EQ(GetFolderZivuvuruHandle(), nullptr) << "a window of another program is not our peer";
    }
}

TEST_F(PeerMessages, TheFolderPeerMustRunTheFolderProgramBesideUs)
{
    // The test exe plays a stranger: its window is published, but it is not QuorvelleFolder.exe.
    FakePeer stranger(mapping);
    // The empty path is tried as well: an unknown image must match no program rather than every
    // program.
    for (const std::wstring &image : {FolderProgramPath(), std::wstring()})
    {
        SetPeerProgram(mapping, image);
        FakePeer::lastCode = 0;
        EXPECT_FALSE(SendFolderZivuvuruMessage(pcShutDown, 0, true)) << "image: " << Rtl::ToUtf8(image);
        EXPECT_FALSE(SendFolderZivuvuruMessage(pcReloadCombinedCaptions, 0, false));
        MSG msg;
        // A posted message would reach the window procedure during this loop, so lastCode covers
        // posting as well as sending.
        while (PeekMessageW(&msg, stranger.window, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_EQ(FakePeer::lastCode, 0u) << "nothing reaches the stranger";
    }
    EXPECT_EQ(FolderProgramPath(), Rtl::ExtractFilePath(Rtl::ProgramFilePath()) + L"QuorvelleFolder.exe");
}

TEST(SameProgramFile, TheSameFileByAnotherPathIsTheSameProgram)
{
    // A live instance started by another path to the same file (a link, a mapped drive) must not be
    // taken for a stranger: that would take its mapping over.
    TestSupport::TempDir dir;
    const std::wstring file = dir.File(L"Program.exe");
    const std::wstring link = dir.File(L"Link.exe");
    const std::wstring copy = dir.File(L"Copy.exe");
    TestSupport::WriteBytes(file, "MZ program");
    // A hard link is a second name for the same file, while the copy below is a file of its own
    // with equal bytes.
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), file.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(file.c_str(), copy.c_str(), FALSE));
    struct Case
    {
        std::wstring other;
        bool same;
    } cases[] = {
        {file, true},
        {Rtl::UpperCase(file), true},
        {dir.Path() + L".\\Program.exe", true},
        {link, true},
        {copy, false}, // the same bytes in another file are another program
        {dir.File(L"Missing.exe"), false},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(SameProgramFile(file, c.other), c.same) << Rtl::ToUtf8(c.other);
        // The comparison must give the same answer with the arguments swapped, also when one of
        // the files is missing.
        EXPECT_EQ(SameProgramFile(c.other, file), c.same) << Rtl::ToUtf8(c.other);
    }
    // A window is checked against the file of its process.
    HWND window = TestSupport::CreateMessageWindow(L"QzImageCheckWindow", &DefWindowProcW);
    EXPECT_TRUE(WindowBelongsToProgram(window, Rtl::ProgramFilePath()));
    EXPECT_FALSE(WindowBelongsToProgram(window, file));
    EXPECT_FALSE(WindowBelongsToProgram(window, L""));
    DestroyWindow(window);
}

TEST_F(PeerMessages, ClosedPeerIsLookedUpAgain)
{
    // Leaving the block destroys the first peer. The handle found there must not be handed out
    // afterwards, and a new peer under the same mapping name must be found.
    HWND first;
    {
        FakePeer peer(mapping);
        first = GetFolderZivuvuruHandle();
        ASSERT_NE(first, nullptr);
    }
    EXPECT_EQ(GetFolderZivuvuruHandle(), nullptr);
    FakePeer again(mapping);
    EXPECT_EQ(GetFolderZivuvuruHandle(), again.window);
}

TEST(Atoms, TextsTravelWithinTheAtomLimitAndAreDeletedOnce)
{
    // A global atom holds at most 255 characters, so 256 is the shortest text that has to be
    // refused.
    std::wstring longText(256, L'x');
    EXPECT_EQ(AddTextAtom(longText, L"Test"), 0) << "a cut or empty request must not be sent";

    ATOM a = AddTextAtom(L"0|C:\\Docs", L"Test");
    ASSERT_NE(a, 0);
    std::wstring text;
    EXPECT_TRUE(ReadAndDeleteAtom(a, text, L"Test"));
    EXPECT_EQ(text, L"0|C:\\Docs");
    // Other programs add atoms meanwhile and may be given the freed number: look for the text.
    EXPECT_EQ(GlobalFindAtomW(L"0|C:\\Docs"), 0) << "the atom is gone after the read";
}

TEST(Atoms, ValuesOutsideTheStringAtomRangeAreLeftAlone)
{
    // An integer atom lives below 0xC000; it is not ours to delete.
    ATOM integerAtom = GlobalAddAtomW(L"#1234");
    ASSERT_EQ(integerAtom, 1234);
    std::wstring text;
    // String atoms lie from 0xC000 to 0xFFFF. Larger values must be refused whole, not cut to 16
    // bits: 0x12345678 would turn into 0x5678.
    for (LPARAM l : {LPARAM(0), LPARAM(-5), LPARAM(1234), LPARAM(0x10000), LPARAM(0x12345678)})
        EXPECT_FALSE(ReadAndDeleteAtom(l, text, L"Test")) << l;
    wchar_t buf[16];
    EXPECT_GT(GlobalGetAtomNameW(integerAtom, buf, 16), 0u);
    GlobalDeleteAtom(integerAtom);
}
