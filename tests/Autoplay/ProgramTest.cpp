// End to end: the built program registers itself as a COM server, and COM starts it with
// "-Embedding" to serve the AutoPlay handler, which opens dropped folders in the first instance.
#include <windows.h>

#include <oleauto.h>
#include <tlhelp32.h>

#include <functional>
#include <set>

#include "Autoplay/Main.h"
#include "Common/Settings.h"
#include "Platform/Com/ServerLifetime.h"
#include "tests/Autoplay/AutoplayDataObject.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace
{

using namespace TestProgram;
using namespace AutoplayTesting;

const GUID LibId = {0xCA0AA3D3, 0x5F6C, 0x4499, {0x8D, 0xFE, 0x4B, 0x0F, 0xAC, 0xDD, 0x10, 0xC9}};
const std::wstring ClassKey = L"Software\\Classes\\CLSID\\{A20662AD-1909-4774-8FC2-5F8BDC3A21AB}";
const std::wstring ProgIdKey = L"Software\\Classes\\QuorvelleZivuvuru.AutoplayEventHandler";

std::wstring ReadString(HKEY root, const std::wstring &key, const wchar_t *name)
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buffer;
}

bool KeyExists(HKEY root, const std::wstring &key)
{
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// The path the system's type library registration gives for the program's library, or nothing.
std::wstring RegisteredTypeLibPath()
{
    BSTR path = nullptr;
    if (FAILED(QueryPathOfRegTypeLib(LibId, 1, 0, 0x409, &path)))
        return {};
    std::wstring result(path, SysStringLen(path));
    SysFreeString(path);
    while (!result.empty() && result.back() == L'\0')
        result.pop_back();
    return result;
}

// The class, interface and type library keys under a root's classes, with the names of all keys and
// values below them: what the server switches may touch.
std::set<std::wstring> ComKeys(HKEY root)
{
    std::set<std::wstring> all;
    std::function<void(HKEY, const std::wstring &)> walk = [&](HKEY key, const std::wstring &path) {
        wchar_t name[256];
        for (DWORD i = 0;; ++i)
        {
            DWORD length = 256;
            if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            all.insert(path + L"|" + name);
        }
        for (DWORD i = 0;; ++i)
        {
            DWORD length = 256;
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            HKEY sub = nullptr;
            const std::wstring subPath = path + L"\\" + name;
            all.insert(subPath);
            if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS)
            {
                walk(sub, subPath);
                RegCloseKey(sub);
            }
        }
    };
    for (const wchar_t *top :
         {L"Software\\Classes\\CLSID", L"Software\\Classes\\Interface", L"Software\\Classes\\TypeLib"})
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, top, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        walk(key, top);
        RegCloseKey(key);
    }
    return all;
}

// What one set of keys has that the other has not, "+" for the added and "-" for the removed.
std::wstring Changes(const std::set<std::wstring> &before, const std::set<std::wstring> &after)
{
    std::wstring changes;
    for (const std::wstring &k : after)
        if (!before.count(k))
            changes += L"+" + k + L"\n";
    for (const std::wstring &k : before)
        if (!after.count(k))
            changes += L"-" + k + L"\n";
    return changes;
}

// The running processes of the program.
std::set<DWORD> ProgramProcesses()
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, L"QuorvelleZivuvuru.exe") == 0)
            ids.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

class AutoplayProgram : public Program
{
  protected:
    void TearDown() override
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, XSettings::GetRegMainPath(ixZivuvuru).c_str(), AutoplayIdleTimeoutValue);
        // Whatever a test left registered goes, as on a machine the program never ran on.
        RunSwitch(L"/unregserver");
        RunSwitch(L"/unregserverperuser");
        // A server killed while registered leaves its class object behind in the system's table, and
        // later activations in this prefix fail until the prefix restarts: a test that stopped early
        // waits for its server to end by itself instead.
        if (server)
        {
            EXPECT_TRUE(Ended(server, static_cast<DWORD>(2 * Com::TServerLifetime::IdleTimeoutMs)))
                << "the server ends by itself";
        }
        Program::TearDown();
    }
    DWORD RunSwitch(const std::wstring &argument)
    {
        HANDLE process = Start(argument);
        if (!Ended(process))
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process, &code);
        return code;
    }
    // The folders open in the program's shown workspace windows.
    std::set<std::wstring> OpenFolders()
    {
        std::set<std::wstring> all;
        for (HWND w : ShownWorkspaceWindows(GetProcessId(first)))
            for (const std::wstring &p : OpenFoldersOf(w))
                all.insert(p);
        return all;
    }

    HANDLE server = nullptr; // the "-Embedding" process COM started, once a test has one
};

TEST_F(AutoplayProgram, ServerSwitchesRegisterAndRemoveTheTypeLibraryAndTheClass)
{
    struct Case
    {
        const wchar_t *Register;
        const wchar_t *Unregister;
        HKEY Root;
    };
    const std::set<std::wstring> machineBefore = ComKeys(HKEY_LOCAL_MACHINE), userBefore = ComKeys(HKEY_CURRENT_USER);
    for (const Case &c : {Case{L"/regserver", L"/unregserver", HKEY_LOCAL_MACHINE},
                          Case{L"-RegServerPerUser", L"-UNREGSERVERPERUSER", HKEY_CURRENT_USER}})
    {
        const std::string name(c.Register, c.Register + wcslen(c.Register));
        ASSERT_EQ(RunSwitch(c.Register), 0u) << name;
        EXPECT_EQ(Lowered(ReadString(c.Root, ClassKey + L"\\LocalServer32", nullptr)), Lowered(ProgramPath())) << name;
        EXPECT_EQ(ReadString(c.Root, ClassKey + L"\\ProgID", nullptr), L"QuorvelleZivuvuru.AutoplayEventHandler");
        EXPECT_EQ(ReadString(c.Root, ProgIdKey + L"\\CLSID", nullptr), L"{A20662AD-1909-4774-8FC2-5F8BDC3A21AB}");
        EXPECT_EQ(ReadString(c.Root, ProgIdKey + L"\\shell\\open\\DropTarget", L"CLSID"),
                  L"{A20662AD-1909-4774-8FC2-5F8BDC3A21AB}");
        EXPECT_EQ(Lowered(RegisteredTypeLibPath()), Lowered(ProgramPath())) << name;

        ASSERT_EQ(RunSwitch(c.Unregister), 0u) << name;
        EXPECT_FALSE(KeyExists(c.Root, ClassKey)) << name;
        EXPECT_FALSE(KeyExists(c.Root, ProgIdKey)) << name;
        EXPECT_EQ(RegisteredTypeLibPath(), L"") << name;
    }
    EXPECT_FALSE(MappingExists()) << "a switch never becomes an instance";
    EXPECT_EQ(Changes(machineBefore, ComKeys(HKEY_LOCAL_MACHINE)), L"") << "the classes are as before";
    EXPECT_EQ(Changes(userBefore, ComKeys(HKEY_CURRENT_USER)), L"");
}

TEST_F(AutoplayProgram, ComStartsTheServerWhoseDropsOpenInTheFirstInstanceAndWhichEndsByItself)
{
    ASSERT_EQ(RunSwitch(L"/regserver"), 0u);
    // The server ends this long after its last use instead of the minute users get.
    const DWORD idleTime = 3000;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, XSettings::GetRegMainPath(ixZivuvuru).c_str(),
                              AutoplayIdleTimeoutValue, REG_DWORD, &idleTime, sizeof(idleTime)),
              ERROR_SUCCESS);
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    for (const wchar_t *name : {L"Card", L"Card\\DCIM", L"Other"})
        CreateDirectoryW(dir.File(name).c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"Other\\clip.mp4"), "mp4");
    const std::wstring folder = dir.Path().substr(0, dir.Path().size() - 1);

    const std::set<DWORD> before = ProgramProcesses();
    Rtl::ComPtr<IDropTarget> target;
    ASSERT_EQ(CoCreateInstance(CLSID_QuorvelleZivuvuruAutoplay, nullptr, CLSCTX_LOCAL_SERVER, IID_IDropTarget,
                               target.PutVoid()),
              S_OK);
    std::set<DWORD> started;
    for (DWORD id : ProgramProcesses())
        if (!before.count(id))
            started.insert(id);
    ASSERT_EQ(started.size(), 1u) << "COM starts one server process";
    server = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *started.begin());
    ASSERT_NE(server, nullptr);
    processes.emplace_back(server);

    auto drop = [&](IDataObject *data) {
        DWORD effect = DROPEFFECT_COPY;
        return target->Drop(data, 0, POINTL{}, &effect);
    };
    // Only the server and the first instance run once every hand-over has ended.
    auto settled = [&] {
        std::set<DWORD> running = ProgramProcesses();
        return running.size() == 2 && running.count(GetProcessId(first)) && running.count(GetProcessId(server));
    };

    EXPECT_EQ(drop(ShellDataObject(dir.File(L"Card"), {L"DCIM"}).Get()), S_OK);
    const std::set<std::wstring> card = {Lowered(dir.File(L"Card\\DCIM"))};
    EXPECT_TRUE(WaitUntil([&] { return OpenFolders() == card; }, 20000)) << "the dropped folder opens";

    Bytes oneItem = IdListBlock(ShellDataObject(folder, {L"Other"}).Get());
    for (const TCrafted &c : CraftedBlocks(oneItem))
        EXPECT_TRUE(FAILED(drop(TBlockDataObject::Make(ShellIdListFormat(), c.Block).Get()))) << c.Name;
    // A file after the lies: its folder opens, and nothing else came of them.
    EXPECT_EQ(drop(ShellDataObject(dir.File(L"Other"), {L"clip.mp4"}).Get()), S_OK);
    const std::set<std::wstring> both = {Lowered(dir.File(L"Card\\DCIM")), Lowered(dir.File(L"Other"))};
    EXPECT_TRUE(WaitUntil([&] { return settled() && OpenFolders() == both; }, 20000));
    EXPECT_EQ(OpenFolders(), both);

    target = nullptr;
    const ULONGLONG released = GetTickCount64();
    EXPECT_FALSE(Ended(server, idleTime / 2)) << "the server waits a while for more work after its last object";
    EXPECT_TRUE(Ended(server, 20000)) << "and then ends by itself";
    EXPECT_GE(GetTickCount64() - released, idleTime) << "not before its idle time";
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(server, &code);
    EXPECT_EQ(code, 0u);

    ShutDownAndReadLog(window);
    EXPECT_EQ(RunSwitch(L"/unregserver"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ClassKey));
}

} // namespace
