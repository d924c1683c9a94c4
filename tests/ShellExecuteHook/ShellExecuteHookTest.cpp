/*
 * Exercises a shell-execute hook library from outside, through its exported functions and the COM
 * object it hands out. The fixture loads the library and gets a hook from its class factory; the
 * tests then call Execute on a folder and judge the result by the return code, the named mapping
 * and the global atom table. The hand-over test needs two processes: it copies this exe and the
 * library into one folder, starts the copy, waits for its event and later reads its exit code.
 * PeerProc reports what a window received through three globals. The last tests write machine-wide
 * registry values, so the account running them needs that right.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Platform/Runtime/ProcAddress.h"
#include "tests/Support/TempDir.h"

namespace
{

constexpr CLSID ClsidHook = {0x81C01F94, 0x8569, 0x4923, {0x94, 0xA6, 0x5C, 0x5D, 0x12, 0x19, 0x57, 0x59}};
constexpr GUID LibidHook = {0x23182E52, 0x03E6, 0x4E67, {0x8D, 0x82, 0x0A, 0x25, 0x7A, 0xDD, 0xD3, 0x24}};
constexpr wchar_t MappingName[] = L"QuorvelleZivuvuruSRV3";
constexpr wchar_t HooksKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks";
// Must stay the same id as ClsidHook: the factory is asked by the binary form, while the registry
// checks use this text as a value name and as part of a key path.
constexpr wchar_t ClsidText[] = L"{81C01F94-8569-4923-94A6-5C5D12195759}";

// The hook library of this tree, built beside the program one folder above the test exes.
std::wstring HookLibraryPath()
{
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe, length);
    path.resize(path.find_last_of(L'\\'));
    path.resize(path.find_last_of(L'\\') + 1);
    // A process can load only a DLL of its own bitness, so the pointer size picks the file.
    return path + (sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll");
}

std::wstring WindowsFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length);
}

class ShellExecuteHookTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // A failed ASSERT in here skips the test body, but TearDown still runs, which is why both
        // members start as null and are checked there.
        m_library = LoadLibraryW(HookLibraryPath().c_str());
        ASSERT_NE(m_library, nullptr) << "GetLastError " << GetLastError();
        auto getClassObject =
            Rtl::ProcAddress<HRESULT(WINAPI *)(REFCLSID, REFIID, void **)>(m_library, "DllGetClassObject");
        ASSERT_NE(getClassObject, nullptr);
        IClassFactory *factory = nullptr;
        ASSERT_EQ(getClassObject(ClsidHook, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExecuteHookW, reinterpret_cast<void **>(&m_hook)), S_OK);
        factory->Release();
    }
    // The hook goes first: its code lies in the library, so Release would jump into unmapped
    // memory after FreeLibrary.
    void TearDown() override
    {
        if (m_hook)
            m_hook->Release();
        if (m_library)
            FreeLibrary(m_library);
    }

    // The caller owns info so that it can inspect hInstApp after the call. lpFile points into
    // folder, which must therefore outlive any later use of info.
    HRESULT OpenFolder(const std::wstring &folder, SHELLEXECUTEINFOW &info)
    {
        info = {};
        info.cbSize = sizeof(info);
        info.lpVerb = L"open";
        info.lpFile = folder.c_str();
        info.nShow = SW_SHOWNORMAL;
        return m_hook->Execute(&info);
    }

    HMODULE m_library = nullptr;
    IShellExecuteHookW *m_hook = nullptr;
};

TEST_F(ShellExecuteHookTest, WithoutTheProgramTheShellOpensTheFolderAndNothingIsLeft)
{
    // OpenFileMappingW never creates the object, so this look cannot itself cause what the test
    // checks for afterwards.
    HANDLE before = OpenFileMappingW(FILE_MAP_READ, FALSE, MappingName);
    if (before)
    {
        CloseHandle(before);
        GTEST_SKIP() << "a main program runs in this prefix";
    }
    const std::wstring folder = WindowsFolder();
    SHELLEXECUTEINFOW info;
    // S_FALSE tells the shell to carry on and open the folder itself; S_OK would mean that the
    // hook has dealt with it.
    EXPECT_EQ(OpenFolder(folder, info), S_FALSE);
    EXPECT_EQ(info.hInstApp, nullptr);

    HANDLE after = OpenFileMappingW(FILE_MAP_READ, FALSE, MappingName);
    EXPECT_EQ(after, nullptr) << "the hook must never create the program's mapping";
    if (after)
        CloseHandle(after);
    // Global atoms are not tied to the process that added them, so one left behind would still be
    // found here under the folder's name.
    EXPECT_EQ(GlobalFindAtomW(folder.c_str()), 0);
}

// Written by PeerProc on the thread that owns the window, which is also the thread that runs the
// test, so no locking is needed.
UINT received = 0;
WPARAM receivedCode = 0;
ATOM receivedAtom = 0;

LRESULT CALLBACK PeerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Registering the same text again returns the same number, in other processes of the session
    // too, so sender and receiver agree without a shared constant.
    if (msg == RegisterWindowMessageW(L"WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru"))
    {
        ++received;
        receivedCode = wParam;
        receivedAtom = static_cast<ATOM>(lParam);
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

// A window of some other program published in the mapping gets nothing: only the program beside the
// library may receive the folder.
TEST_F(ShellExecuteHookTest, AForeignWindowInTheMappingGetsNoFolder)
{
    // The globals outlive a single test, so an earlier count must be cleared.
    received = 0;
    const UINT message = RegisterWindowMessageW(L"WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru");
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ShellExecuteHookTestPeer";
    RegisterClassW(&wc);
    // A message-only window gets no broadcasts and is not found by ordinary enumeration, so a
    // sender has to know its handle, here by way of the mapping.
    HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(message, 0u);

    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, MappingName);
    ASSERT_NE(mapping, nullptr);
    // Creating a name that exists succeeds and returns the existing object; only the last error
    // tells the difference. Without this check the test would overwrite the window handle of a
    // running program.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(mapping);
        DestroyWindow(window);
        GTEST_SKIP() << "a main program runs in this prefix";
    }
    void *view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 8);
    ASSERT_NE(view, nullptr);
    // Window handles have only 32 significant bits, also in 64-bit processes, so a DWORD holds one
    // whole. The new mapping starts zeroed, and bytes 4 to 7 stay 0.
    const DWORD handle = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(window));
    CopyMemory(view, &handle, sizeof(handle));

    const std::wstring folder = WindowsFolder();
    SHELLEXECUTEINFOW info;
    EXPECT_EQ(OpenFolder(folder, info), S_FALSE);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(GlobalFindAtomW(folder.c_str()), 0);

    // The mapping's name lasts until its last view and handle are gone. Left open, it would make
    // later tests in this process skip or see a mapping that should not exist.
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    DestroyWindow(window);
}

constexpr wchar_t PeerReadyEvent[] = L"ShellExecuteHookTestPeerReady";

// The stand-in main program: this exe, copied as QuorvelleZivuvuru.exe beside a copy of the library
// and started with QZ_HOOK_PEER set. It publishes its window like the program and expects code 10
// with an atom naming QZ_HOOK_TARGET; the parent sees the result in its exit code.
TEST(ShellExecuteHookPeer, ReceivesTheFolder)
{
    wchar_t target[MAX_PATH] = {};
    // The first call only asks whether the variable exists, since 0 comes back when it does not;
    // the second then overwrites target with the folder to expect. In an ordinary run of all tests
    // this one is skipped.
    if (!GetEnvironmentVariableW(L"QZ_HOOK_PEER", target, MAX_PATH) ||
        !GetEnvironmentVariableW(L"QZ_HOOK_TARGET", target, MAX_PATH))
        GTEST_SKIP() << "runs only as the stand-in program";
    received = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ShellExecuteHookTestPeer";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, MappingName);
    ASSERT_NE(mapping, nullptr);
    void *view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 8);
    ASSERT_NE(view, nullptr);
    const DWORD handle = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(window));
    CopyMemory(view, &handle, sizeof(handle));
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, PeerReadyEvent);
    ASSERT_NE(ready, nullptr);
    // Signalled only after the handle is in the mapping, so the parent does not call the hook
    // while there is no window to find.
    SetEvent(ready);
    CloseHandle(ready);

    const DWORD start = GetTickCount();
    MSG msg;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 0x200, or 512 ms.
    while (received == 0 && GetTickCount() - start < 10000)
    {
        // PeekMessageW also delivers messages sent from other threads, so PeerProc runs whether
        // the message was sent or posted.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        // With no handles this waits on the queue alone, for at most 50 ms, so the loop neither
        // spins nor misses its time limit by much.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(receivedCode, 10u);
    wchar_t name[MAX_PATH] = {};
    EXPECT_NE(GlobalGetAtomNameW(receivedAtom, name, MAX_PATH), 0u);
    EXPECT_STREQ(name, target);
    // An atom left in the table for the Windows folder would make the GlobalFindAtomW checks of
    // the other tests fail.
    GlobalDeleteAtom(receivedAtom);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    DestroyWindow(window);
}

// The program beside the library gets the folder as code 10, and the shell is told it is handled.
TEST_F(ShellExecuteHookTest, TheProgramBesideTheLibraryGetsTheFolder)
{
    HANDLE existing = OpenFileMappingW(FILE_MAP_READ, FALSE, MappingName);
    if (existing)
    {
        CloseHandle(existing);
        GTEST_SKIP() << "a main program runs in this prefix";
    }
    TestSupport::TempDir dir;
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring library = dir.File(sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll");
    ASSERT_TRUE(CopyFileW(HookLibraryPath().c_str(), library.c_str(), FALSE));
    const std::wstring peer = dir.File(L"QuorvelleZivuvuru.exe");
    ASSERT_TRUE(CopyFileW(exe, peer.c_str(), FALSE));

    const std::wstring folder = WindowsFolder();
    // Created before the process starts, because the peer only opens the event. Being
    // manual-reset, it stays set if the peer is ready before the wait begins.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, PeerReadyEvent);
    ASSERT_NE(ready, nullptr);
    // The child inherits a copy of this environment at CreateProcessW. Both variables are removed
    // right after it, and before the result is asserted, so that ReceivesTheFolder still skips in
    // this process.
    SetEnvironmentVariableW(L"QZ_HOOK_PEER", L"1");
    SetEnvironmentVariableW(L"QZ_HOOK_TARGET", folder.c_str());
    // The quotes keep a path with spaces in one piece. The string is not const because
    // CreateProcessW may write into the command line buffer.
    std::wstring command = L"\"" + peer + L"\" --gtest_filter=ShellExecuteHookPeer.*";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(peer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"QZ_HOOK_PEER", nullptr);
    SetEnvironmentVariableW(L"QZ_HOOK_TARGET", nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    CloseHandle(ready);

    // The fixture's m_library is a different module, loaded from the build folder; only this copy
    // has the peer exe beside it.
    HMODULE copy = LoadLibraryW(library.c_str());
    ASSERT_NE(copy, nullptr);
    auto getClassObject = Rtl::ProcAddress<HRESULT(WINAPI *)(REFCLSID, REFIID, void **)>(copy, "DllGetClassObject");
    IClassFactory *factory = nullptr;
    ASSERT_EQ(getClassObject(ClsidHook, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    IShellExecuteHookW *hook = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExecuteHookW, reinterpret_cast<void **>(&hook)), S_OK);
    factory->Release();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.lpVerb = L"open";
    info.lpFile = folder.c_str();
    EXPECT_EQ(hook->Execute(&info), S_OK);
    // By the ShellExecute convention, values up to 32 are error codes and greater ones mean
    // success.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(info.hInstApp), 32u);
    hook->Release();
    FreeLibrary(copy);

    // Longer than the 10 seconds after which the peer gives up by itself, so a message that did
    // not arrive shows up as a failed exit code and not as a timeout.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    // Starts as a failure, so an unsuccessful GetExitCodeProcess cannot pass for a good result.
    DWORD exitCode = 1;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u) << "the stand-in did not get code 10 with the folder";
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// Returns null when the key cannot be opened; otherwise the caller closes it. The view flag names
// the registry half of this process's bitness, the one that matches the library under test.
HKEY OpenHooksKey()
{
    HKEY key = nullptr;
    const REGSAM view = sizeof(void *) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, HooksKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool HookListed()
{
    HKEY key = OpenHooksKey();
    if (!key)
        return false;
    // With no type, data or size asked for, the call only tells whether a value named by the class
    // id exists.
    const bool listed = RegQueryValueExW(key, ClsidText, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return listed;
}

// Registration in the test prefix: the hook is listed, its class resolves to this library and its
// type library is known; once unregistered the list entry and the type library are gone again.
TEST_F(ShellExecuteHookTest, RegistersAndUnregistersItself)
{
    auto registerServer = Rtl::ProcAddress<HRESULT(WINAPI *)()>(m_library, "DllRegisterServer");
    auto unregisterServer = Rtl::ProcAddress<HRESULT(WINAPI *)()>(m_library, "DllUnregisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);

    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_TRUE(HookListed());
    wchar_t server[MAX_PATH] = {};
    // RegGetValueW counts in bytes, not characters, and ends the string with a null itself.
    DWORD size = sizeof(server);
    const std::wstring inproc = std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + ClsidText + L"\\InprocServer32";
    const REGSAM view = sizeof(void *) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, inproc.c_str(), 0, KEY_READ | view, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, server, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // Windows paths ignore case, so a different spelling of the same path still counts as equal.
    EXPECT_EQ(lstrcmpiW(server, HookLibraryPath().c_str()), 0);

    ITypeLib *library = nullptr;
    EXPECT_EQ(LoadRegTypeLib(LibidHook, 1, 0, 1033, &library), S_OK);
    if (library)
        library->Release();

    EXPECT_EQ(unregisterServer(), S_OK);
    EXPECT_FALSE(HookListed());
    // The released pointer must not survive into the next check: if the call failed without
    // writing it, the Release below would hit a dead object.
    library = nullptr;
    EXPECT_NE(LoadRegTypeLib(LibidHook, 1, 0, 1033, &library), S_OK);
    if (library)
        library->Release();
}

// The policy switch as it stands: absent, or its type and bytes.
struct PolicyState
{
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // Presence, type and bytes must all agree, so the text "1" differs from the number 1, and an
    // absent value equals {} only with type REG_NONE and no data.
    bool operator==(const PolicyState &) const = default;
};

constexpr wchar_t PoliciesKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// A missing key and a missing value both come back with present false. The value is read in two
// steps, first its size and then its bytes, so any type and length can be kept.
PolicyState ReadPolicy()
{
    PolicyState state;
    HKEY key = nullptr;
    const REGSAM view = sizeof(void *) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PoliciesKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return state;
    DWORD length = 0;
    if (RegQueryValueExW(key, L"EnableShellExecuteHooks", nullptr, &state.type, nullptr, &length) == ERROR_SUCCESS)
    {
        state.data.resize(length);
        state.present = RegQueryValueExW(key, L"EnableShellExecuteHooks", nullptr, &state.type, state.data.data(),
                                         &length) == ERROR_SUCCESS;
        // The second query reports what it really stored, so a value that shrank between the two
        // calls leaves no stray bytes.
        state.data.resize(length);
    }
    RegCloseKey(key);
    return state;
}

// An absent state deletes the value but leaves the key, which ReadPolicy treats like no key at
// all. The delete's result is not checked because the value may already be missing. ASSERT_EQ
// returns from this function only, not from the calling test.
void WritePolicy(const PolicyState &state)
{
    HKEY key = nullptr;
    const REGSAM view = sizeof(void *) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, PoliciesKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    if (state.present)
        RegSetValueExW(key, L"EnableShellExecuteHooks", 0, state.type, state.data.data(),
                       static_cast<DWORD>(state.data.size()));
    else
        RegDeleteValueW(key, L"EnableShellExecuteHooks");
    RegCloseKey(key);
}

// Takes the bytes as they lie in memory, the form in which the registry returns them: 1 becomes 01
// 00 00 00.
PolicyState Dword(DWORD value)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(&value);
    return {true, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof(value))};
}

// The terminator is part of the stored data: L"1" gives (1 + 1) * 2 = 4 bytes, 31 00 00 00, as
// long as a DWORD but with another type and content.
PolicyState Text(const wchar_t *value)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(value);
    return {true, REG_SZ, std::vector<BYTE>(bytes, bytes + (wcslen(value) + 1) * sizeof(wchar_t))};
}

// The library turns the switch on while it is registered and leaves it as it found it when removed,
// also after a second registration.
TEST_F(ShellExecuteHookTest, UnregisteringPutsThePolicySwitchBackAsItWas)
{
    auto registerServer = Rtl::ProcAddress<HRESULT(WINAPI *)()>(m_library, "DllRegisterServer");
    auto unregisterServer = Rtl::ProcAddress<HRESULT(WINAPI *)()>(m_library, "DllUnregisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    const PolicyState saved = ReadPolicy();
    struct Case
    {
        const char *what;
        PolicyState before;
        // With 2, the second registration already finds the switch at 1. If the library then took
        // that for the original state, the final comparison with before would fail.
        int registrations;
    } cases[] = {
        {"absent", {}, 1},       {"off", Dword(0), 1},     {"on", Dword(1), 1},
        {"text", Text(L"1"), 1}, {"absent, twice", {}, 2}, {"off, twice", Dword(0), 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        WritePolicy(c.before);
        for (int i = 0; i < c.registrations; ++i)
            ASSERT_EQ(registerServer(), S_OK);
        EXPECT_EQ(ReadPolicy(), Dword(1));
        // One removal has to undo both registrations in the "twice" cases.
        EXPECT_EQ(unregisterServer(), S_OK);
        EXPECT_EQ(ReadPolicy(), c.before);
    }
    WritePolicy(saved);
}

} // namespace
