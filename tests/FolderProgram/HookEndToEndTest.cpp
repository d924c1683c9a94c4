// The folder menu over another program's dialog, end to end: the built QuorvelleFolder and its hook
// library copied into a program folder of the suite beside the stand-in main program (which records the
// codes it receives), with Notepad's File > Open dialog as the other program's window, clicked with
// real input. Each suite starts its QuorvelleFolder once; each test starts its own Notepad.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <cwctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/Targets/DLL.h"
#include "Platform/Runtime/Strings.h"
#include "tests/FolderProgram/EndToEndSupport.h"
#include "tests/Support/GrantEveryone.h"
#include "tests/Support/SuiteSaveDir.h"

namespace
{

using namespace EndToEnd;

constexpr WORD Hotkey = ShortcutCtrl | ShortcutAlt | VK_F9;
// The favourites, in the menu's order: the digit 1 chooses the first.
constexpr wchar_t FavoriteOne[] = L"C:\\windows";
constexpr wchar_t FavoriteTwo[] = L"C:\\users";

bool Contains(const std::wstring &text, const std::wstring &part)
{
    return text.find(part) != std::wstring::npos;
}

// Folders as the programs compare them: without case and without a trailing backslash.
bool SamePath(std::wstring a, std::wstring b)
{
    for (std::wstring *s : {&a, &b})
        while (s->size() > 3 && s->back() == L'\\')
            s->pop_back();
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// A handle as the programs write it into their texts.
std::wstring HandleText(HWND window)
{
    return std::to_wstring(HandleToULong(window));
}

UINT FolderMessage(const wchar_t *name)
{
    return RegisterWindowMessageW(name);
}

// The hook library's helper in a process, or 0.
HWND HelperOf(DWORD processId)
{
    const std::wstring helperClass = L"QuorvelleFolderHelper" + std::to_wstring(processId);
    HWND helper = nullptr;
    while ((helper = FindWindowExW(nullptr, helper, helperClass.c_str(), nullptr)) != nullptr)
        if (ProcessOf(helper) == processId)
            return helper;
    return nullptr;
}

// The dialog's folder as its helper answers the folder menu's request; empty for none.
std::wstring HelperFolder(HWND dialog)
{
    HWND helper = HelperOf(ProcessOf(dialog));
    DWORD_PTR answer = 0;
    if (!helper || !SendMessageTimeoutW(helper, FolderMessage(L"WM_PATH_DIALOG_GET by Quorvelle Folder"),
                                        reinterpret_cast<WPARAM>(dialog), 0, SMTO_NORMAL, 300, &answer))
        return {};
    if (answer < 0xC000 || answer > 0xFFFF)
        return {};
    wchar_t text[261] = {};
    GlobalGetAtomNameW(static_cast<ATOM>(answer), text, 261);
    GlobalDeleteAtom(static_cast<ATOM>(answer));
    return text;
}

// Puts the cursor on a point of window that belongs to it (its root is window); false when none does.
bool CursorOver(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    for (const POINT p : {POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, POINT{r.left + 20, r.top + 60}})
    {
        SetCursorPos(p.x, p.y);
        if (GetAncestor(WindowFromPoint(p), GA_ROOT) == window)
            return true;
    }
    return false;
}

void MiddleClick()
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
    ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u) << "SendInput refused, error " << GetLastError();
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND> *>(windows)->push_back(window);
    return TRUE;
}

bool MutexExists(const wchar_t *name)
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}

// The rights the folder's DACL allows Everyone.
ACCESS_MASK EveryoneRights(const std::wstring &path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return 0;
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(everyone);
    ACCESS_MASK rights = 0;
    if (dacl && CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size))
        for (DWORD i = 0; i < dacl->AceCount; ++i)
        {
            ACCESS_ALLOWED_ACE *ace = nullptr;
            if (GetAce(dacl, i, reinterpret_cast<void **>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                EqualSid(&ace->SidStart, everyone))
                rights |= ace->Mask;
        }
    LocalFree(descriptor);
    return rights;
}

// Lets others write into the folder as "chmod o+w" does where the drive is a Unix folder (the folder's
// DACL follows its mode there); elsewhere through the DACL itself. True once Everyone may add files.
bool OpenToOthers(const std::wstring &folder)
{
    std::wstring path = folder;
    if (path.back() == L'\\')
        path.pop_back();
    using UnixFileName = char *(CDECL *)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char *unixPath = unixFileName ? unixFileName(path.c_str()) : nullptr;
    if (unixPath)
    {
        std::string command = std::string("/bin/chmod o+w \"") + unixPath + "\"";
        HeapFree(GetProcessHeap(), 0, unixPath);
        STARTUPINFOA si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    else if (!TestSupport::GrantEveryone(path, 0x1301ff))
        return false;
    return WaitUntil([&] { return (EveryoneRights(path) & FILE_ADD_FILE) != 0; }, 5000);
}

// What a suite starts once: the program folder (QuorvelleFolder.exe, Folder.dll and the stand-in as
// QuorvelleZivuvuru.exe), the data folder, the stand-in and QuorvelleFolder with the middle click on.
struct Session : TwoProgramSession
{
    // othersMayWrite: the program folder is opened to others before QuorvelleFolder starts.
    bool Open(bool othersMayWrite)
    {
        if (!Prepare())
            return false;
        if (othersMayWrite && !OpenToOthers(Bin()))
            return Fail(L"cannot open the program folder to others");
        const std::wstring configuration = Configuration();
        WriteIni(configuration + L"settings.ini", "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(Hotkey) +
                                                      "\r\nShowMenuOnMiddleClick=1\r\nShowFolderRecentMenu=0\r\n\r\n"
                                                      "[Hints]\r\nHintFavorite=1\r\n\r\n");
        WriteIni(configuration + L"favorites.ini",
                 "[0]\r\nPath=" + Utf8(FavoriteOne) + "\r\nCaption=Windows\r\nItemType=0\r\nGroupIndex=0\r\n\r\n" +
                     "[1]\r\nPath=" + Utf8(FavoriteTwo) + "\r\nCaption=Users\r\nItemType=0\r\nGroupIndex=0\r\n\r\n");
        // The hooks are installed with the hot key, at the delayed start.
        return Launch(L"", Hotkey);
    }

    bool FolderRuns() const
    {
        return folder.Valid() && WaitForSingleObject(folder.Get(), 0) == WAIT_TIMEOUT;
    }

    // QuorvelleFolder's main log.
    std::wstring Log() const
    {
        Rtl::StringList lines;
        const std::wstring file = Data() + L"Log\\folder.log";
        if (TestSupport::FileExists(file))
            lines.LoadFromFile(file);
        return lines.Text();
    }
};

HWND FolderMenuOf(DWORD processId)
{
    return TopWindowOf(processId, L"TfrmFolderMenu", true);
}

// Closes the menu when it shows.
void CloseMenuOf(DWORD processId)
{
    for (int i = 0; i < 2 && FolderMenuOf(processId); ++i)
    {
        if (GetForegroundWindow() == FolderMenuOf(processId))
            Tap(VK_ESCAPE);
        else
            PostMessageW(FolderMenuOf(processId), WM_CLOSE, 0, 0);
        WaitUntil([&] { return FolderMenuOf(processId) == nullptr; }, 1000);
    }
}

class HookEndToEnd : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<Session>();
        session->Open(false);
    }
    static void TearDownTestSuite()
    {
        session->Close();
        session.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(session->failure.empty()) << Utf8(session->failure);
        session->record.Mark();
    }
    void TearDown() override
    {
        CloseMenuOf(session->folderId);
    }

    static HWND Menu()
    {
        return FolderMenuOf(session->folderId);
    }
    // Notepad's Open dialog in front with the hook library's helper in Notepad.
    void OpenDialogWithHelper()
    {
        ASSERT_TRUE(notepad.OpenDialog()) << "Notepad's Open dialog did not come to the front";
        ASSERT_TRUE(WaitUntil([&] { return HelperOf(notepad.ProcessId()) != nullptr; }, 5000))
            << "no helper window in Notepad: the hook library did not reach it";
    }

    // The hook window: the program's utility window that takes a log line from the hook library.
    static HWND HookWindow()
    {
        const UINT hookLog = FolderMessage(L"WM_HOOK_LOG by Quorvelle Folder");
        for (HWND candidate = nullptr; (candidate = FindWindowExW(nullptr, candidate, L"TPUtilWindow", nullptr));)
        {
            if (ProcessOf(candidate) != session->folderId)
                continue;
            const ATOM probe = GlobalAddAtomW(L"hook window probe");
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(candidate, hookLog, probe, 0, SMTO_NORMAL, 2000, &answer) && answer == 1)
                return candidate;
            GlobalDeleteAtom(probe);
        }
        return nullptr;
    }
    // Posts a forged middle-click report; true when the menu shows within 500 ms.
    static bool ForgedClickOpensMenu(HWND hookWindow, WPARAM type, HWND window)
    {
        PostMessageW(hookWindow, FolderMessage(L"WM_WINDOW_FOUND by Quorvelle Folder"), type,
                     reinterpret_cast<LPARAM>(window));
        const bool opened = WaitUntil([] { return Menu() != nullptr; }, 500);
        CloseMenuOf(session->folderId);
        Pump(300); // a report that counted holds the next one back for 250 ms
        return opened;
    }

    static std::unique_ptr<Session> session;
    Notepad notepad;
};

std::unique_ptr<Session> HookEndToEnd::session;

} // namespace

TEST_F(HookEndToEnd, AMiddleClickOnTheDialogOpensTheMenuOnceWithItsFolderAndAChosenFavouriteLandsInTheDialog)
{
    OpenDialogWithHelper();
    const HWND dialog = notepad.Dialog();
    const std::wstring folder = HelperFolder(dialog);
    ASSERT_FALSE(folder.empty()) << "the helper tells no folder of the dialog";
    ASSERT_TRUE(CursorOver(dialog));
    MiddleClick();
    ASSERT_TRUE(WaitUntil([] { return Menu() != nullptr; }, 3000)) << "no TfrmFolderMenu after the middle click";
    const HWND menu = Menu();
    // A second report of the same click would close the menu again or show it anew.
    Pump(600);
    EXPECT_EQ(Menu(), menu) << "the menu did not stay, once shown";
    const bool isFavourite = SamePath(folder, FavoriteOne) || SamePath(folder, FavoriteTwo);
    EXPECT_EQ(VisibleDescendants(menu, L"TFolderItem"), isFavourite ? 2 : 3)
        << "the favourites and, for the dialog's folder " << Utf8(folder) << ", the entry that adds it";
    SaveScreenOf({dialog, menu}, L"folder-menu-over-dialog");

    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == menu; }, 3000)) << "the menu is not in front";
    Tap('1');
    EXPECT_TRUE(WaitUntil([] { return Menu() == nullptr; }, 2000)) << "the menu closes on a choice";
    EXPECT_TRUE(WaitUntil([&] { return _wcsicmp(notepad.LookIn().c_str(), L"windows") == 0; }, 5000))
        << "\"Look in\" shows " << Utf8(notepad.LookIn()) << ", the file name box " << Utf8(notepad.FileName());
    EXPECT_TRUE(SamePath(HelperFolder(dialog), FavoriteOne)) << Utf8(HelperFolder(dialog));
}

// The view a dialog is made with is no navigation: reported as one, it would reach the tracking before
// the dialog's first activation is examined, and the main program would hear 16 instead of 14.
TEST_F(HookEndToEnd, ANewDialogReachesTheMainProgramAsCodeFourteenWithItsFolder)
{
    // A dialog an earlier test left open goes first. Its last report (a favourite put into it is told as
    // its code 16) may still reach the main program after its close.
    if (const HWND old = notepad.Dialog(); old && IsWindow(old))
    {
        const std::wstring handle = HandleText(old);
        PostMessageW(old, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(old); }, 5000)) << "the earlier dialog did not close";
        EXPECT_FALSE(session->record.WaitFor(L"code 15 " + handle, 5000).empty())
            << "no code 15 for the earlier dialog\n"
            << Joined(session->record.New());
        session->record.Mark();
    }
    OpenDialogWithHelper();
    const HWND dialog = notepad.Dialog();
    const std::wstring handle = HandleText(dialog);
    const std::wstring added = session->record.WaitFor(L"code 14 " + handle + L"||", 5000);
    ASSERT_FALSE(added.empty()) << "no code 14 for the dialog " << Utf8(handle) << "\n"
                                << Joined(session->record.New());
    const std::wstring folder = HelperFolder(dialog);
    EXPECT_TRUE(SamePath(added.substr(added.find(L"||") + 2), folder))
        << Utf8(added) << ", the helper tells " << Utf8(folder);
    EXPECT_EQ(session->record.WaitFor(L"code 16 " + handle + L"||", 0), L"")
        << "the dialog has not changed its folder\n"
        << Joined(session->record.New());
}

TEST_F(HookEndToEnd, ADialogThatChangesItsFolderOrClosesIsReportedToTheMainProgramWithCodesSixteenAndFifteen)
{
    OpenDialogWithHelper();
    const HWND dialog = notepad.Dialog();
    const std::wstring handle = HandleText(dialog);
    // The program knows the dialog and its folder first (by code 14 or 16).
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const std::wstring &line : session->record.New())
                if (line.find(L" " + handle + L"||") != std::wstring::npos)
                    return true;
            return false;
        },
        5000))
        << "the main program heard nothing of the dialog " << Utf8(handle) << "\n"
        << Joined(session->record.New());
    session->record.Mark();

    // The user types another folder into the file name box and presses Enter.
    HWND box = FindWindowExW(FindWindowExW(GetDlgItem(dialog, 1148), nullptr, L"ComboBox", nullptr), nullptr, L"Edit",
                             nullptr);
    if (!box)
        box = GetDlgItem(dialog, 1148);
    ASSERT_NE(box, nullptr) << "no file name box";
    const std::wstring typed = std::wstring(FavoriteTwo) + L"\\";
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()), SMTO_NORMAL, 2000, &ignored));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return _wcsicmp(notepad.LookIn().c_str(), L"users") == 0; }, 5000))
        << "the dialog did not go to " << Utf8(typed) << ": \"Look in\" shows " << Utf8(notepad.LookIn());
    // The view the dialog was made with may still be reported; the new folder's report must come.
    const std::wstring update = L"code 16 " + handle + L"||";
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const std::wstring &line : session->record.New())
                if (line.rfind(update, 0) == 0 && SamePath(line.substr(update.size()), FavoriteTwo))
                    return true;
            return false;
        },
        5000))
        << "no code 16 for the dialog with " << Utf8(FavoriteTwo) << "\n"
        << Joined(session->record.New());

    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(Utf8(session->record.WaitFor(L"code 15 ", 5000)), Utf8(L"code 15 " + handle))
        << Joined(session->record.New());
}

TEST_F(HookEndToEnd, TwoThousandForgedNotificationsOpenNothingAndLeaveNoAtomBehind)
{
    OpenDialogWithHelper();
    const HWND dialog = notepad.Dialog();
    ASSERT_TRUE(CursorOver(dialog));
    const TWindowType dialogType = GetWindowType(dialog);
    ASSERT_EQ(dialogType, wtOpenSaveDialog);

    const HWND hookWindow = HookWindow();
    ASSERT_NE(hookWindow, nullptr) << "no window of QuorvelleFolder takes WM_HOOK_LOG";

    // Windows a forger can name: every top-level window, the dialog's children, made-up and dead handles.
    std::vector<HWND> windows = {nullptr, reinterpret_cast<HWND>(-1), GetDesktopWindow(), hookWindow, dialog};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    EnumChildWindows(dialog, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    std::mt19937 random(31);
    for (int i = 0; i < 20; ++i)
        windows.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(random())));

    const UINT windowFound = FolderMessage(L"WM_WINDOW_FOUND by Quorvelle Folder");
    const UINT hookLog = FolderMessage(L"WM_HOOK_LOG by Quorvelle Folder");
    const UINT hookWindowMessage = FolderMessage(L"WM_HOOK_WINDOW by Quorvelle Folder");
    const UINT dialogYps = FolderMessage(L"WM_DIALOG_YPS by Quorvelle Folder");
    std::vector<std::wstring> atomTexts;
    // A text no program would send: long, with control characters, no folder.
    auto forgedAtom = [&](int i) {
        std::wstring text = L"forged " + std::to_wstring(i) + L" \r\nERROR (): ";
        text.append(random() % 200, static_cast<wchar_t>(L'a' + random() % 26));
        atomTexts.push_back(text);
        return GlobalAddAtomW(text.c_str());
    };
    constexpr int Forgeries = 2000;
    for (int i = 0; i < Forgeries; ++i)
    {
        HWND window = windows[random() % windows.size()];
        const unsigned type = random() % 256;
        switch (random() % 4)
        {
        case 0:
            // The click's own window with its own kind would be no forgery; the window under the cursor
            // claimed as of no kind has a test of its own.
            if (GetAncestor(window, GA_ROOT) == dialog && (type == dialogType || type == wtUnknown))
                window = notepad.Main();
            PostMessageW(hookWindow, windowFound, type, reinterpret_cast<LPARAM>(window));
            break;
        case 1:
            PostMessageW(hookWindow, hookWindowMessage, reinterpret_cast<WPARAM>(window), type);
            break;
        case 2:
            PostMessageW(hookWindow, dialogYps, reinterpret_cast<WPARAM>(window), forgedAtom(i));
            break;
        default:
            PostMessageW(hookWindow, hookLog, forgedAtom(i), 0);
            break;
        }
        if (i % 250 == 0)
        {
            EXPECT_EQ(Menu(), nullptr) << "a menu after " << i << " forgeries";
        }
    }
    // Posted last: once its atom is gone, every forgery before it was handled.
    PostMessageW(hookWindow, hookLog, GlobalAddAtomW(L"forgeries end"), 0);
    ASSERT_TRUE(WaitUntil([] { return GlobalFindAtomW(L"forgeries end") == 0; }, 30000))
        << "QuorvelleFolder did not get through the forgeries";
    EXPECT_FALSE(WaitUntil([] { return Menu() != nullptr; }, 1000)) << "a forgery opened the menu";
    int left = 0;
    for (const std::wstring &text : atomTexts)
        left += GlobalFindAtomW(text.c_str()) != 0;
    EXPECT_EQ(left, 0) << "forged texts left as atoms";
    ASSERT_TRUE(session->FolderRuns());

    // Forgeries just before a real click do not count as a click: the real one still opens the menu.
    for (int i = 0; i < 3; ++i)
        PostMessageW(hookWindow, windowFound, wtDesktop, reinterpret_cast<LPARAM>(dialog));
    ASSERT_TRUE(CursorOver(dialog));
    MiddleClick();
    EXPECT_TRUE(WaitUntil([] { return Menu() != nullptr; }, 3000)) << "the real click after the forgeries";
}

TEST_F(HookEndToEnd, AForgedMiddleClickReportOpensNothing)
{
    OpenDialogWithHelper();
    const HWND dialog = notepad.Dialog();
    ASSERT_TRUE(CursorOver(dialog));
    const HWND hookWindow = HookWindow();
    ASSERT_NE(hookWindow, nullptr);
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    struct Case
    {
        const char *what;
        HWND window;
        WPARAM type;
    };
    const Case cases[] = {
        {"the dialog under the cursor claimed as the desktop", dialog, wtDesktop},
        {"the dialog claimed as the folder menu itself", dialog, wtMenuItself},
        {"the dialog claimed as of no kind", dialog, wtUnknown},
        {"the dialog with a type beyond the kinds", dialog, 10},
        {"Notepad's main window, not under the cursor, as a dialog", notepad.Main(), wtOpenSaveDialog},
        {"a window that is gone, as a dialog", gone, wtOpenSaveDialog},
        {"no window", nullptr, wtOpenSaveDialog},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ForgedClickOpensMenu(hookWindow, c.type, c.window));
    }
    // The same way, the real window with its kind is believed: the cases above failed for their forgery.
    EXPECT_TRUE(ForgedClickOpensMenu(hookWindow, wtOpenSaveDialog, dialog));
}

// Nearly every window is of no kind and the hook library never reports one, so such a report is forged:
// believed, it would open the menu over a program that keeps its own middle click (a browser).
TEST_F(HookEndToEnd, AControlUnderTheCursorClaimedAsOfNoKindOpensNothing)
{
    OpenDialogWithHelper();
    const HWND dialog = notepad.Dialog();
    ASSERT_TRUE(CursorOver(dialog));
    const HWND hookWindow = HookWindow();
    ASSERT_NE(hookWindow, nullptr);
    POINT cursor{};
    GetCursorPos(&cursor);
    const HWND control = WindowFromPoint(cursor);
    ASSERT_NE(control, dialog) << "the cursor is on no control of the dialog";
    ASSERT_EQ(GetWindowType(control), wtUnknown);
    EXPECT_FALSE(ForgedClickOpensMenu(hookWindow, wtUnknown, control));
}

namespace
{

// QuorvelleFolder in a program folder that others may write to: it must not put its hook library into
// other programs.
class HookEndToEndWritableFolder : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Open(true)) << Utf8(session.failure);
    }
    void TearDown() override
    {
        session.Close();
    }

    Session session;
    Notepad notepad;
};

} // namespace

TEST_F(HookEndToEndWritableFolder, InstallsNoHookNorMutexButKeepsItsHotkey)
{
    EXPECT_TRUE(HotkeyTaken(Hotkey)) << "the hot key works without the hooks";
    EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));
    ASSERT_TRUE(notepad.OpenDialog());
    ASSERT_TRUE(CursorOver(notepad.Dialog()));
    MiddleClick();
    EXPECT_FALSE(WaitUntil([&] { return FolderMenuOf(session.folderId) != nullptr; }, 1000))
        << "a middle click opened the menu";
    EXPECT_EQ(HelperOf(notepad.ProcessId()), nullptr) << "the hook library reached Notepad";
    EXPECT_EQ(HelperOf(GetCurrentProcessId()), nullptr) << "the hook library reached the test";
    session.Close();
    EXPECT_TRUE(Contains(session.Log(), L"Program folder writable"));
}
