// End-to-end: QuorvelleFolder started over a very large favourites file stays answerable to its peers
// while it builds its menu.
#include "tests/FolderProgram/FolderProgramFixture.h"

#include <string>

#include "Platform/Runtime/Strings.h"

namespace
{

using namespace TestFolderProgram;

constexpr int ManyFavorites = 10000;

// A favourites file as large as a heavy user's: distinct favourites over the system folder's files and
// folders (so that each asks the disk and the icon cache), written as the programs write it.
void WriteManyFavorites(const std::wstring &fileName)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(L"C:\\windows\\system32\\*", &found);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
            if (found.cFileName[0] != L'.')
                names.push_back(std::wstring(L"C:\\windows\\system32\\") + found.cFileName);
        while (names.size() < 500 && FindNextFileW(find, &found));
        FindClose(find);
    }
    if (names.empty())
        names.push_back(L"C:\\windows");
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < ManyFavorites; ++i)
    {
        const std::wstring &path = names[static_cast<size_t>(i) % names.size()];
        const std::wstring unique = i < static_cast<int>(names.size()) ? path : path + L"\\copy" + std::to_wstring(i);
        text += "[" + std::to_string(i) + "]\r\nPath=" + Rtl::ToUtf8(unique) + "\r\nCaption=Favourite " +
                std::to_string(i) + "\r\nItemType=0\r\nGroupIndex=0\r\n\r\n";
    }
    text += "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
    TestSupport::WriteBytes(fileName, text);
}

struct MenuRows
{
    int Rows = 0;
};

BOOL CALLBACK CountRow(HWND h, LPARAM l)
{
    if (ClassOf(h) == L"TFolderItem")
        ++reinterpret_cast<MenuRows *>(l)->Rows;
    return TRUE;
}

// The entry rows of the process's folder-menu window (0 while it has none).
int MenuRowCount(DWORD processId)
{
    MenuRows count;
    for (HWND h : WindowsOf(processId))
        if (ClassOf(h) == L"TfrmFolderMenu")
            EnumChildWindows(h, CountRow, reinterpret_cast<LPARAM>(&count));
    return count.Rows;
}

// The process's processor time so far, in 100 ns units.
ULONGLONG ProcessorTime(HANDLE process)
{
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    auto value = [](const FILETIME &t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

} // namespace

// The start builds the menu ahead, hidden; with 10,000 favourites that must not keep the message
// window from answering: every send is answered within 2 s while the menu is made (until the program
// rests) and after. The menu made ahead has no row windows yet: a showing makes those in view.
TEST_F(FolderProgram, TenThousandFavouritesKeepTheMessageWindowAnswering)
{
    const std::wstring configuration = dir.Path() + L"Folder configuration\\";
    CreateDirectoryW(configuration.c_str(), nullptr);
    WriteManyFavorites(configuration + L"favorites.ini");

    HWND window = StartFirst();
    ASSERT_NE(window, nullptr) << "no message window published";
    int answered = 0;
    bool rests = false;
    ULONGLONG busy = ProcessorTime(first);
    ULONGLONG quietSince = GetTickCount64();
    const ULONGLONG until = GetTickCount64() + 120000;
    while (GetTickCount64() < until)
    {
        DWORD_PTR answer = 0;
        ASSERT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer), 0)
            << "the message window gave no answer within 2 s after " << answered << " answers";
        ++answered;
        Sleep(50);
        // At rest: a second and a half with less than a twentieth of a second of processor time.
        const ULONGLONG now = ProcessorTime(first);
        if (now - busy > 500000)
        {
            busy = now;
            quietSince = GetTickCount64();
        }
        else if (GetTickCount64() - quietSince > 1500)
        {
            rests = true;
            break;
        }
    }
    EXPECT_TRUE(rests) << "the start's work did not end within two minutes";
    EXPECT_EQ(MenuRowCount(firstId), 0) << "row windows made before the menu shows";
    bool sent = false;
    Send(window, pcShutDown, 0, &sent);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(Ended(first));
}
