// End to end: after taking over folder openings, the shell's opening of a folder starts the built
// program with that folder. The shell of the test prefix reads only the machine's Folder verb, so
// our user verb is mirrored there for the test and everything is put back afterwards.
#include "tests/Zivuvuru/IntegrationFixture.h"
#include "tests/Zivuvuru/ProgramFixture.h"

#include <shellapi.h>

#include "Zivuvuru/Shell/Integration.h"

namespace
{

using namespace TestProgram;
using namespace IntegrationTest;

constexpr wchar_t FolderOpen[] = L"Software\\Classes\\Folder\\shell\\open";

// One HKEY_LOCAL_MACHINE key as it was: its whole tree copied aside into a key of the test, and
// which of its parents did not exist. Restore puts exactly that back.
class MachineKeyBackup
{
  public:
    MachineKeyBackup(const std::wstring &path, const TestSupport::RegistryTestKey &store, const std::wstring &slot)
        : path_(path), store_(store.Path() + L"\\" + slot)
    {
        for (std::wstring p = path; !p.empty();
             p.resize(p.find_last_of(L'\\') == std::wstring::npos ? 0 : p.find_last_of(L'\\')))
        {
            if (Exists(p))
                break;
            missing_.push_back(p); // deepest first
        }
        if (missing_.empty())
        {
            HKEY from = nullptr, to = nullptr;
            EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &from), ERROR_SUCCESS);
            EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, store_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                                      nullptr),
                      ERROR_SUCCESS);
            EXPECT_EQ(RegCopyTreeW(from, nullptr, to), ERROR_SUCCESS);
            RegCloseKey(from);
            RegCloseKey(to);
        }
    }
    ~MachineKeyBackup()
    {
        Restore();
    }
    MachineKeyBackup(const MachineKeyBackup &) = delete;
    MachineKeyBackup &operator=(const MachineKeyBackup &) = delete;

    void Restore()
    {
        if (restored_)
            return;
        restored_ = true;
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, path_.c_str());
        if (!missing_.empty())
        {
            for (const std::wstring &p : missing_)
                RegDeleteKeyW(HKEY_LOCAL_MACHINE, p.c_str());
            return;
        }
        HKEY from = nullptr, to = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, store_.c_str(), 0, KEY_READ, &from), ERROR_SUCCESS);
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(RegCopyTreeW(from, nullptr, to), ERROR_SUCCESS);
        RegCloseKey(from);
        RegCloseKey(to);
    }

  private:
    static bool Exists(const std::wstring &p)
    {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, p.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }

    std::wstring path_;
    std::wstring store_;
    std::vector<std::wstring> missing_;
    bool restored_ = false;
};

std::wstring DefaultText(HKEY root, const std::wstring &path)
{
    wchar_t text[2048] = L"";
    DWORD size = sizeof(text);
    if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"";
    return text;
}

using IntegrationProgram = Program;

TEST_F(IntegrationProgram, TheShellsFolderOpeningStartsTheProgramWithThePath)
{
    TestSupport::RegistryTestKey store;
    std::wstring command;
    {
        // Our user keys go to a scratch key; only their command is needed.
        TestSupport::RegistryTestKey scratch(L"_user");
        CurrentUserOverride user(scratch);
        RecordingRunner runner;
        IntegrationTesting::SetProgramPath(ProgramPath());
        IntegrationTesting::SetElevatedRunner(runner.Runner());
        UpdateZivuvuruIntegration(true, false);
        EXPECT_TRUE(RegistrationsDone());
        command = DefaultText(HKEY_CURRENT_USER, L"Software\\Classes\\Directory\\shell\\open\\command");
        user.Undo();
        IntegrationTesting::SetElevatedRunner(nullptr);
        IntegrationTesting::SetProgramPath(L"");
    }
    ASSERT_EQ(command, L"\"" + ProgramPath() + L"\" %1");

    // Backups first: from here on the machine keys are put back whatever happens.
    MachineKeyBackup open(FolderOpen, store, L"open");
    HKEY commandKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(FolderOpen) + L"\\command").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &commandKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(commandKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                   DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(commandKey);
    // With the DDE key in place the shell starts the command and then waits for minutes.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(FolderOpen) + L"\\ddeexec").c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(FolderOpen) + L"\\ddeexec").c_str());

    std::wstring folder = dir.Path() + L"Opened Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    TestSupport::WriteBytes(folder + L"\\only file.txt", "x");

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    processes.emplace_back(info.hProcess);
    first = info.hProcess;
    open.Restore();

    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = PublishedWindow()) != nullptr; }, 15000))
        << "the program did not start";
    std::vector<HWND> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = ShownWorkspaceWindows(GetProcessId(first));
            return shown.size() == 1 && OpenFoldersOf(shown[0]) == std::vector<std::wstring>{Lowered(folder)};
        },
        15000))
        << "the folder did not open in a tab";
    if (shown.size() == 1)
    {
        EXPECT_TRUE(WaitUntil([&] { return FileListItemCounts(shown[0]) == std::vector<int>{1}; }, 15000))
            << "the tab does not list the folder";
    }
    ShutDownAndReadLog(window);
}

} // namespace
