// The recent folders across both programs, end to end: the built main program and QuorvelleFolder (which
// the main program starts beside it) in one program folder of the suite, with their data in a folder of
// the suite. A pin told to the main program shows in its workspace window's left pane; the folder menu of
// QuorvelleFolder lists the folders open in the main program and follows the pins the other program
// tells it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/Strings.h"
#include "tests/FolderProgram/EndToEndSupport.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace
{

using namespace EndToEnd;

constexpr WORD Hotkey = ShortcutCtrl | ShortcutAlt | VK_F9;

// The texts of the shown entries inside window, top to bottom as the enumeration meets them.
BOOL CALLBACK CollectEntry(HWND h, LPARAM l)
{
    wchar_t text[256] = {};
    if (IsWindowVisible(h) && ClassOf(h) == L"TFolderItem")
    {
        InternalGetWindowText(h, text, 256);
        reinterpret_cast<std::vector<std::pair<HWND, std::wstring>> *>(l)->push_back({h, text});
    }
    return TRUE;
}

std::vector<std::pair<HWND, std::wstring>> Entries(HWND window)
{
    std::vector<std::pair<HWND, std::wstring>> entries;
    EnumChildWindows(window, CollectEntry, reinterpret_cast<LPARAM>(&entries));
    return entries;
}

std::vector<std::wstring> EntryTexts(HWND window)
{
    std::vector<std::wstring> texts;
    for (const auto &[h, text] : Entries(window))
        texts.push_back(text);
    return texts;
}

// The shown entry inside window with that caption, or 0.
HWND Entry(HWND window, const std::wstring &caption)
{
    for (const auto &[h, text] : Entries(window))
        if (text == caption)
            return h;
    return nullptr;
}

// The scroll box an entry of the left pane lies in: its favourites or its recent section.
HWND SectionOf(HWND entry)
{
    for (HWND h = GetParent(entry); h; h = GetParent(h))
        if (ClassOf(h) == L"TScrollBox")
            return h;
    return nullptr;
}

// Sends a code with its atom text to a program's message window as the other program posts it.
bool Post(HWND window, TPeerCommand code, const std::wstring &text)
{
    const ATOM atom = GlobalAddAtomW(text.c_str());
    if (PostMessageW(window, WM_ZIVUVURU_FOLDER, code, atom))
        return true;
    GlobalDeleteAtom(atom);
    return false;
}

// The built main program and the QuorvelleFolder it starts, from the suite's program folder.
struct Session : TwoProgramSession
{
    HWND mainWindow = nullptr;
    HWND workspace = nullptr;

    bool Open()
    {
        if (!Prepare(TestProgram::ProgramPath()))
            return false;
        WriteIni(Configuration() + L"settings.ini", "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(Hotkey) +
                                                        "\r\n\r\n[Hints]\r\nHintFavorite=1\r\n\r\n");
        // No "favorites.ini": the first start makes the default favourites.
        saveDir.Point(Data());
        RegisterZivuvuruMessage();
        if (!Start(Bin() + L"QuorvelleZivuvuru.exe", L"C:\\windows\\system32", standInId, standIn))
            return Fail(L"cannot start the main program");
        if (!WaitUntil([&] { return (mainWindow = ReadHandleMapping(ZivuvuruMappingName)) != nullptr; }, 15000))
            return Fail(L"the main program did not publish its window");
        if (!WaitUntil(
                [&] {
                    const std::vector<HWND> shown = TestProgram::ShownWorkspaceWindows(standInId);
                    workspace = shown.empty() ? nullptr : shown[0];
                    return workspace != nullptr;
                },
                15000))
            return Fail(L"no workspace window");
        // The main program starts QuorvelleFolder from its own folder at its first idle pass.
        if (!WaitUntil([&] { return (folderWindow = ReadHandleMapping(FolderMappingName)) != nullptr; }, 15000))
            return Fail(L"the main program started no QuorvelleFolder");
        folderId = ProcessOf(folderWindow);
        folder = Rtl::UniqueHandle(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, folderId));
        if (!WaitArmed(Hotkey, 10000))
            return Fail(L"QuorvelleFolder did not reach its delayed start");
        return true;
    }

    void End()
    {
        if (mainWindow && standIn.Valid())
        {
            PostMessageW(mainWindow, WM_DESTROY, 0, 0);
            WaitUntil([&] { return WaitForSingleObject(standIn.Get(), 0) == WAIT_OBJECT_0; }, 10000);
        }
        Close();
    }

    HWND Menu() const
    {
        return TopWindowOf(folderId, L"TfrmFolderMenu", true);
    }
    // The menu over target in front, as the hot key opens it; 0 when it does not show.
    HWND OpenMenu(HWND target)
    {
        if (!BringToFront(target))
            return nullptr;
        PostMessageW(folderWindow, WM_HOTKEY, 1, 0);
        HWND menu = nullptr;
        WaitUntil([&] { return (menu = Menu()) != nullptr; }, 3000);
        return menu;
    }
    void CloseMenu()
    {
        for (int i = 0; i < 2 && Menu(); ++i)
        {
            PostMessageW(Menu(), WM_CLOSE, 0, 0);
            WaitUntil([&] { return Menu() == nullptr; }, 1000);
        }
    }
};

// Puts the cursor where no window of the main program lies, so no list waits for it to leave.
void CursorAwayFrom(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (const POINT p : {POINT{w - 1, h - 1}, POINT{0, h - 1}, POINT{w - 1, 0}, POINT{0, 0}})
        if (!PtInRect(&r, p))
        {
            SetCursorPos(p.x, p.y);
            return;
        }
}

class RecentEndToEnd : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<Session>();
        session->Open();
    }
    static void TearDownTestSuite()
    {
        session->End();
        session.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(session->failure.empty()) << Utf8(session->failure);
    }
    void TearDown() override
    {
        session->CloseMenu();
    }

    static std::unique_ptr<Session> session;
};

std::unique_ptr<Session> RecentEndToEnd::session;

} // namespace

TEST_F(RecentEndToEnd, APinToldToTheMainProgramShowsInItsLeftPaneAndAnUnpinTakesItOut)
{
    HWND workspace = session->workspace;
    // The first start's default favourites, in the left pane's upper section.
    ASSERT_TRUE(WaitUntil([&] { return Entry(workspace, L"Calculator") != nullptr; }, 10000))
        << Joined(EntryTexts(workspace));
    EXPECT_NE(Entry(workspace, L"Notepad"), nullptr) << Joined(EntryTexts(workspace));
    HWND favorites = SectionOf(Entry(workspace, L"Calculator"));
    ASSERT_NE(favorites, nullptr);

    CursorAwayFrom(workspace);
    ASSERT_TRUE(Post(session->mainWindow, pcRecentPinAdd, L"QZ Pin||C:\\windows\\inf"));
    const DWORD posted = GetTickCount();
    HWND pin = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (pin = Entry(workspace, L"QZ Pin")) != nullptr; }, 3000))
        << Joined(EntryTexts(workspace));
    EXPECT_LT(GetTickCount() - posted, 1000u) << "the pin shows within a second";
    HWND recent = SectionOf(pin);
    ASSERT_NE(recent, nullptr);
    EXPECT_NE(recent, favorites) << "the pin is a recent folder, no favourite";
    RECT upper{}, lower{};
    GetWindowRect(favorites, &upper);
    GetWindowRect(recent, &lower);
    EXPECT_GE(lower.top, upper.bottom) << "the recent section lies under the favourites";

    // The unpin names the folder as the other program writes it: lower-cased.
    ASSERT_TRUE(Post(session->mainWindow, pcRecentPinRemove, L"c:\\windows\\inf"));
    EXPECT_TRUE(WaitUntil([&] { return Entry(workspace, L"QZ Pin") == nullptr; }, 3000))
        << Joined(EntryTexts(workspace));
    EXPECT_TRUE(WaitForSingleObject(session->standIn.Get(), 0) == WAIT_TIMEOUT);
}

// Over a dialog the menu lists the current folders: those open in the main program among them. The
// dialog's folder (no favourite) gets the command entry that adds it.
TEST_F(RecentEndToEnd, TheFolderMenuListsTheMainProgramsFoldersAndFollowsThePinsItIsTold)
{
    Notepad notepad(L"C:\\windows\\inf");
    ASSERT_TRUE(notepad.OpenDialog()) << "Notepad's Open dialog did not come";
    ASSERT_TRUE(WaitUntil([&] { return _wcsicmp(notepad.LookIn().c_str(), L"inf") == 0; }, 5000))
        << Utf8(notepad.LookIn());
    HWND menu = session->OpenMenu(notepad.Dialog());
    ASSERT_NE(menu, nullptr) << "no menu for the posted hot key";
    ASSERT_TRUE(WaitUntil([&] { return Entry(menu, L"system32") && Entry(menu, L"Add to Favorites"); }, 3000))
        << Joined(EntryTexts(menu));
    SaveScreenOf({notepad.Dialog(), menu}, L"RecentEndToEndCurrentFolders");
    session->CloseMenu();

    // The dialog's folder pinned by the other program: listed as the pin, beside the main program's.
    ASSERT_TRUE(Post(session->folderWindow, pcRecentPinAdd, L"QZ Pinned||C:\\windows\\inf"));
    menu = session->OpenMenu(notepad.Dialog());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Entry(menu, L"QZ Pinned") && Entry(menu, L"system32"); }, 3000))
        << Joined(EntryTexts(menu));
    EXPECT_NE(Entry(menu, L"Add to Favorites"), nullptr) << Joined(EntryTexts(menu));
    SaveScreenOf({notepad.Dialog(), menu}, L"RecentEndToEndCommandPinned");
    session->CloseMenu();

    ASSERT_TRUE(Post(session->folderWindow, pcRecentPinRemove, L"c:\\windows\\inf"));
    menu = session->OpenMenu(notepad.Dialog());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Entry(menu, L"system32") != nullptr; }, 3000)) << Joined(EntryTexts(menu));
    EXPECT_EQ(Entry(menu, L"QZ Pinned"), nullptr) << Joined(EntryTexts(menu));
}
