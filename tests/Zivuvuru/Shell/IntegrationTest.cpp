// Taking over and giving back folder openings, seen as registry diffs of the user's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Common/Settings.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/Ui/AskUser.h"
#include "Zivuvuru/Shell/Integration.h"
#include "tests/Zivuvuru/IntegrationFixture.h"

namespace
{

using namespace IntegrationTest;

// C ends in a backslash, so key names are appended to it directly. FileExts, RunKey and
// ProgramKey() do not, so whatever follows them starts with a backslash or with the bar before a
// value name.
const std::wstring C = L"Software\\Classes\\";
const std::wstring FileExts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
const std::wstring RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Written in the notation of Collect. The variable stays unexpanded because RegEnumValueW returns
// an expandable string just as it is stored.
const std::wstring Icon = L"expand:%WinDir%\\System32\\zipfldr.dll";

// "key|value name" -> "sz:text", "expand:text" or "dword:n"; keys without values do not show.
using Values = std::map<std::wstring, std::wstring>;

// Adds the values of one key under HKEY_CURRENT_USER to out; a key that cannot be opened adds
// nothing, so a missing key and an empty one look alike. The filter in only covers the named key
// alone, since the recursive call does not pass it on.
void Collect(const std::wstring &path, Values &out, bool recurse, const std::vector<std::wstring> &only = {})
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        // Both lengths are in-out parameters: the call replaces them with the lengths it found.
        // They must be set back to the buffer sizes for each value, or a short name would shrink
        // the room for the next one.
        DWORD nameLength = 256, type = 0;
        BYTE data[4096];
        DWORD size = sizeof(data);
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        if (!only.empty() && std::find(only.begin(), only.end(), std::wstring(name)) == only.end())
            continue;
        // The size counts bytes and normally includes the terminator: "ab" arrives as 6 bytes,
        // makes 3 characters and is cut to 2. Stripping the nulls makes texts stored with and
        // without a terminator compare equal.
        std::wstring text(reinterpret_cast<const wchar_t *>(data), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        // The default value has an empty name, so its entry ends in the bar, as in
        // "Software\Classes\.zip|".
        std::wstring &item = out[path + L"|" + name];
        if (type == REG_DWORD)
            item = L"dword:" + std::to_wstring(*reinterpret_cast<const DWORD *>(data));
        else
            item = (type == REG_EXPAND_SZ ? L"expand:" : type == REG_SZ ? L"sz:" : L"other:") + text;
    }
    // With recurse false the condition fails at once and no subkey is visited.
    for (DWORD i = 0; recurse; ++i)
    {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        Collect(path + L"\\" + name, out, true);
    }
    RegCloseKey(key);
}

// The path is relative to HKEY_CURRENT_USER, where Collect and Write open it.
std::wstring ProgramKey()
{
    return XSettings::GetRegMainPath(ixZivuvuru);
}

// Every value the integration may touch. The AutoPlay registration is someone else's and is left out.
Values Snapshot()
{
    Values v;
    // The elements of a braced range must all have one type, which is why the lone literal is
    // wrapped in a std::wstring.
    for (const std::wstring &key :
         {C + L".zip", C + L"QuorvelleZivuvuru.zip", C + L"Archiver.zip", C + L"Directory", C + L"Drive",
          C + L"Applications", std::wstring(L"Software\\RegisteredApplications"), FileExts, RunKey,
          ProgramKey() + L"\\Capabilities"})
        Collect(key, v, true);
    // The program's own key is read without its subkeys and for two names only, so other settings
    // kept there cannot upset a comparison. Its Capabilities subkey is already covered by the loop
    // above.
    Collect(ProgramKey(), v, false, {L"ReplaceZivuvuru", L"PreviousZipProgID"});
    return v;
}

// The reverse of Collect for "sz:" entries; any other prefix fails the assertion. A failed ASSERT
// here returns from this function only, so the calling test goes on.
void Write(const Values &values)
{
    for (const auto &[where, repr] : values)
    {
        // The first bar separates key and value name. An entry such as ".zip|" leaves the name
        // empty, which addresses the default value of the key.
        size_t bar = where.find(L'|');
        std::wstring key = where.substr(0, bar), name = where.substr(bar + 1);
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(repr.rfind(L"sz:", 0), 0u) << "start states hold texts";
        std::wstring text = repr.substr(3);
        // The byte count includes the terminator: "open" takes 5 characters, 10 bytes. An empty
        // text still writes its terminator, so the default value exists and is empty, which
        // differs from having no default value.
        RegSetValueExW(k, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE *>(text.c_str()), DWORD((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
}

// Cuts each character down to a char, which keeps ASCII only. That is enough for failure messages,
// its sole use here.
std::string Narrow(const std::wstring &s)
{
    return std::string(s.begin(), s.end());
}

// One line per value in key order, as the map is sorted, so the two listings of a failed
// comparison can be read side by side.
std::string Show(const Values &v)
{
    std::string out;
    for (const auto &[k, x] : v)
        out += Narrow(k) + " = " + Narrow(x) + "\n";
    return out;
}

// Runs the integration against a program path in a temporary folder, with the elevated runs
// recorded instead of started and the message boxes answered by a hook. No hook library exists at
// first, so a test that wants registrations must place the libraries and point the program path at
// their folder.
class Integration : public testing::Test
{
  protected:
    void SetUp() override
    {
        IntegrationTesting::SetProgramPath(exe);
        IntegrationTesting::SetElevatedRunner(runner.Runner());
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            told.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Waiting comes first: a registration still running would otherwise meet the hook and
        // runner after they were taken away, and the hook writes to a member of this fixture.
        EXPECT_TRUE(RegistrationsDone());
        Ui::SetAskUserHook(nullptr);
        // Null brings back the real elevated run, so it must not be set while recorded
        // registrations are still pending.
        IntegrationTesting::SetElevatedRunner(nullptr);
        IntegrationTesting::SetProgramPath(L"");
    }
    // One byte is enough, because the recording runner never loads the files. They lie directly in
    // dir, not beside exe, so the test has to move the program path there as well.
    void AddHookLibraries()
    {
        TestSupport::WriteBytes(dir.File(L"Ostrevan32.dll"), "x");
        TestSupport::WriteBytes(dir.File(L"Ostrevan64.dll"), "x");
    }
    DWORD ReplaceValue()
    {
        Values v;
        Collect(ProgramKey(), v, false, {L"ReplaceZivuvuru"});
        auto it = v.find(ProgramKey() + L"|ReplaceZivuvuru");
        // 99 stands for a missing value and so cannot be confused with 0 or 1. Otherwise the 6
        // characters of "dword:" are skipped: "dword:1" gives 1.
        return it == v.end() ? 99 : std::stoul(it->second.substr(6));
    }

    // The order of these members matters: exe is built from dir, and command from exe.
    TestSupport::TempDir dir;
    std::wstring exe = dir.File(L"Program Files\\QuorvelleZivuvuru.exe");
    std::wstring command = L"sz:\"" + exe + L"\" %1";
    RecordingRunner runner;
    std::vector<std::wstring> told;
};

struct StartState
{
    const char *name;
    Values start;
    bool takesZip;           // the ".zip" default becomes ours
    // Null and empty differ: null expects no PreviousZipProgID at all, while an empty text expects
    // the value to exist as "sz:".
    const wchar_t *previous; // the default remembered for disabling; null when there was none
};

// Each start state is enabled, enabled again and disabled, and each time the whole snapshot is
// compared. A value written in excess or left behind therefore fails just as a missing one does.
TEST_F(Integration, EnablingWritesOursAndDisablingLeavesOnlyTheDefaultVerbsAndCapabilities)
{
    // CompressedFolder gives way and is remembered, whereas Archiver.zip, which has an open
    // command of its own, keeps the ".zip" default. The last state has a foreign default verb for
    // folders, which enabling replaces.
    const std::vector<StartState> states = {
        {".zip missing", {}, true, nullptr},
        {"empty default", {{C + L".zip|", L"sz:"}}, true, L""},
        {"CompressedFolder",
         {{C + L".zip|", L"sz:CompressedFolder"}, {C + L".zip|Content Type", L"sz:application/x-zip-compressed"}},
         true,
         L"CompressedFolder"},
        {"foreign ProgID",
         {{C + L".zip|", L"sz:Archiver.zip"},
          {C + L".zip\\OpenWithProgids|Archiver.zip", L"sz:"},
          {C + L"Archiver.zip\\shell\\open\\command|", L"sz:archiver.exe \"%1\""},
          {C + L"Archiver.zip\\DefaultIcon|", L"sz:archiver.exe,1"}},
         false,
         nullptr},
        {"foreign open verb",
         {{C + L"Directory\\shell|", L"sz:open"},
          {C + L"Directory\\shell\\open\\command|", L"sz:other.exe \"%1\""},
          {C + L"Directory\\shell\\find|", L"sz:Find"}},
         true,
         nullptr},
    };
    int index = 0;
    for (const StartState &state : states)
    {
        SCOPED_TRACE(state.name);
        // A suffix per state, "_0" to "_4", gives each round a key of its own.
        TestSupport::RegistryTestKey scratch(L"_" + std::to_wstring(index++));
        // Must be in place before Write, which goes through HKEY_CURRENT_USER. Being declared
        // after scratch, it is also destroyed before the key it relies on.
        CurrentUserOverride user(scratch);
        Write(state.start);
        const std::wstring P = ProgramKey();

        UpdateZivuvuruIntegration(true, false);

        // The expectation grows from the start state, so whatever is not assigned below must
        // survive unchanged. In the last state other.exe is overwritten by our command, while the
        // "find" verb stays.
        Values enabled = state.start;
        enabled[C + L"Applications\\QuorvelleZivuvuru.exe\\DefaultIcon|"] = Icon;
        for (const std::wstring shell : {L"Directory\\shell", L"Drive\\shell"})
        {
            enabled[C + shell + L"|"] = L"sz:open";
            enabled[C + shell + L"\\open\\command|"] = command;
        }
        enabled[P + L"\\Capabilities|ApplicationDescription"] =
            L"sz:Quorvelle Zivuvuru allows you to handle your file management requirements.";
        enabled[P + L"\\Capabilities|ApplicationName"] = L"sz:Quorvelle Zivuvuru";
        enabled[P + L"\\Capabilities\\FileAssociations|.zip"] = L"sz:QuorvelleZivuvuru.zip";
        enabled[L"Software\\RegisteredApplications|Quorvelle Zivuvuru"] = L"sz:" + P + L"\\Capabilities";
        enabled[FileExts + L"\\.zip\\OpenWithProgids|QuorvelleZivuvuru.zip"] = L"sz:";
        if (state.takesZip)
        {
            enabled[C + L".zip|"] = L"sz:QuorvelleZivuvuru.zip";
            // For CompressedFolder this expects "sz:CompressedFolder". With ".zip" missing there
            // is nothing to remember and no entry is added.
            if (state.previous)
                enabled[P + L"|PreviousZipProgID"] = L"sz:" + std::wstring(state.previous);
        }
        // Outside the condition above: our ProgID is offered and fully described even where
        // another program keeps the default.
        enabled[C + L".zip\\OpenWithProgids|QuorvelleZivuvuru.zip"] = L"sz:";
        enabled[C + L"QuorvelleZivuvuru.zip\\shell|"] = L"sz:open";
        enabled[C + L"QuorvelleZivuvuru.zip\\shell\\open\\command|"] = command;
        enabled[C + L"QuorvelleZivuvuru.zip\\DefaultIcon|"] = Icon;
        enabled[RunKey + L"|Quorvelle Zivuvuru"] = L"sz:\"" + exe + L"\" /startup";
        enabled[P + L"|ReplaceZivuvuru"] = L"dword:1";
        Values now = Snapshot();
        EXPECT_EQ(now, enabled) << "got:\n" << Show(now) << "expected:\n" << Show(enabled);
        EXPECT_TRUE(IsZivuvuruReplaced());

        // Enabling twice must not remember our own ProgID as the one to give back.
        UpdateZivuvuruIntegration(true, false);
        EXPECT_EQ(Snapshot(), enabled);

        UpdateZivuvuruIntegration(false, false);

        Values disabled = state.start;
        // A foreign folder verb is not restored, so its entries leave the expectation. The bar in
        // the first prefix limits it to values of the shell key itself; "Directory\shell\find|"
        // matches neither prefix and remains.
        std::erase_if(disabled, [&](const auto &item) {
            return item.first.rfind(C + L"Directory\\shell|", 0) == 0 ||
                   item.first.rfind(C + L"Directory\\shell\\open\\", 0) == 0;
        });
        disabled[C + L"Directory\\shell|"] = L"sz:none";
        disabled[C + L"Drive\\shell|"] = L"sz:none";
        disabled[C + L"Applications\\QuorvelleZivuvuru.exe\\DefaultIcon|"] = Icon;
        // These outlast disabling. The Run entry, the RegisteredApplications entry and our ProgID
        // are not copied, so the comparison demands that they are gone and that the ".zip" default
        // is back to its start value.
        for (const wchar_t *name : {L"\\Capabilities|ApplicationDescription", L"\\Capabilities|ApplicationName",
                                    L"\\Capabilities\\FileAssociations|.zip"})
            disabled[P + name] = enabled[P + name];
        disabled[P + L"|ReplaceZivuvuru"] = L"dword:0";
        now = Snapshot();
        EXPECT_EQ(now, disabled) << "got:\n" << Show(now) << "expected:\n" << Show(disabled);
        EXPECT_FALSE(IsZivuvuruReplaced());
        user.Undo();
    }
}

TEST_F(Integration, DisablingLeavesAnotherProgramsOpenVerbAndZipAssociation)
{
    TestSupport::RegistryTestKey scratch;
    CurrentUserOverride user(scratch);
    // Nothing here is ours. The Drive command has the right file name but lies in the folder Old,
    // so it does not name the running program and must be left alone.
    const Values start = {
        {C + L"Directory\\shell|", L"sz:open"},
        {C + L"Directory\\shell\\open\\command|", L"sz:other.exe \"%1\""},
        {C + L"Drive\\shell|", L"sz:open"},
        {C + L"Drive\\shell\\open\\command|", L"sz:\"" + dir.File(L"Old\\QuorvelleZivuvuru.exe") + L"\" %1"},
        {C + L".zip|", L"sz:CompressedFolder"}};
    Write(start);

    UpdateZivuvuruIntegration(false, false);

    Values expected = start;
    // The icon and the zero are the only additions: disabling writes both even when nothing had
    // been taken over.
    expected[C + L"Applications\\QuorvelleZivuvuru.exe\\DefaultIcon|"] = Icon;
    expected[ProgramKey() + L"|ReplaceZivuvuru"] = L"dword:0";
    EXPECT_EQ(Snapshot(), expected) << Show(Snapshot());
    user.Undo();
}

TEST_F(Integration, RemovingTheApplicationDeletesItsKey)
{
    TestSupport::RegistryTestKey scratch;
    CurrentUserOverride user(scratch);
    UpdateZivuvuruIntegration(true, false);
    // Gives the application key a nested branch, so removing it has to take subkeys along, not
    // just values.
    Write({{C + L"Applications\\QuorvelleZivuvuru.exe\\shell\\open\\command|", L"sz:x"}});

    UpdateZivuvuruIntegration(false, true);

    EXPECT_FALSE(scratch.SubKeyExists(C + L"Applications\\QuorvelleZivuvuru.exe"));
    user.Undo();
}

TEST_F(Integration, ReplacedFollowsTheProgramFile)
{
    TestSupport::RegistryTestKey scratch;
    CurrentUserOverride user(scratch);
    HKEY hooks = nullptr;
    // The override covers the user's keys only, so a registration under HKEY_LOCAL_MACHINE would
    // still be seen and could sway the result. The flag selects the 32-bit view whatever the
    // bitness of the test.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks",
                      0, KEY_READ | KEY_WOW64_32KEY, &hooks) == ERROR_SUCCESS)
    {
        bool registered = RegQueryValueExW(hooks, L"{81C01F94-8569-4923-94A6-5C5D12195759}", nullptr, nullptr, nullptr,
                                           nullptr) == ERROR_SUCCESS;
        RegCloseKey(hooks);
        ASSERT_FALSE(registered) << "the test prefix holds a 32-bit hook registration";
    }
    EXPECT_FALSE(IsZivuvuruReplaced());

    UpdateZivuvuruIntegration(true, false);
    EXPECT_TRUE(IsZivuvuruReplaced());

    // The stored commands name the old folder; comparison ignores case.
    IntegrationTesting::SetProgramPath(dir.File(L"PROGRAM FILES\\QuorvelleZivuvuru.exe"));
    EXPECT_TRUE(IsZivuvuruReplaced());
    // The registry is unchanged since the last check; only the program path differs. The answer is
    // therefore worked out from the stored commands and not from ReplaceZivuvuru alone.
    IntegrationTesting::SetProgramPath(dir.File(L"Moved\\QuorvelleZivuvuru.exe"));
    EXPECT_FALSE(IsZivuvuruReplaced());
    user.Undo();
}

TEST_F(Integration, RegsvrRunsElevatedForEachHookLibraryAndAFailureTurnsTheTakeoverOff)
{
    struct Case
    {
        const char *name;
        IntegrationTesting::TElevatedResult answer;
        size_t runs;
        DWORD replaceAfter;
    };
    // A declined prompt ends the sequence after the first library, one run, while a failing exit
    // code still lets the second library run. Either way the takeover ends at 0.
    const Case cases[] = {
        {"registered", {0, 0}, 2, 1},
        {"prompt declined", {ERROR_CANCELLED, 0}, 1, 0},
        {"exit code 3", {0, 3}, 2, 0},
    };
    // The libraries must lie beside exe. The space in the folder name makes the quotes in the
    // expected parameters necessary.
    CreateDirectoryW(dir.File(L"Program Files").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"Program Files\\Ostrevan32.dll"), "x");
    TestSupport::WriteBytes(dir.File(L"Program Files\\Ostrevan64.dll"), "x");
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The 32-bit program on a 64-bit system runs the system's own registrar, beyond its redirection.
    const std::wstring regsvr = RegsvrPath(Rtl::IsWow64(), windows, system);
    int index = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::RegistryTestKey scratch(L"_" + std::to_wstring(index++));
        CurrentUserOverride user(scratch);
        // Can be cleared directly, because the previous round waited for its registrations and no
        // worker is adding calls.
        runner.calls.clear();
        told.clear();
        runner.answer = c.answer;

        UpdateZivuvuruIntegration(true, false);
        // The registrations run in the background, so calls, the replace value and the messages
        // are settled only after this wait.
        ASSERT_TRUE(RegistrationsDone());

        std::vector<RecordingRunner::Call> calls = runner.Calls();
        ASSERT_EQ(calls.size(), c.runs);
        EXPECT_EQ(calls[0].file, regsvr);
        EXPECT_EQ(calls[0].parameters, L"/s \"" + dir.File(L"Program Files\\Ostrevan32.dll") + L"\"");
        if (c.runs > 1)
        {
            EXPECT_EQ(calls[1].parameters, L"/s \"" + dir.File(L"Program Files\\Ostrevan64.dll") + L"\"");
        }
        EXPECT_EQ(ReplaceValue(), c.replaceAfter);
        // One message per toggle, even with exit code 3, where both libraries fail.
        EXPECT_EQ(told.size(), c.replaceAfter ? 0u : 1u);

        runner.calls.clear();
        told.clear();
        UpdateZivuvuruIntegration(false, false);
        ASSERT_TRUE(RegistrationsDone());
        calls = runner.Calls();
        // The runner still gives the same answer, so unregistering stops at the same point: one
        // run when declined, otherwise two.
        ASSERT_EQ(calls.size(), c.runs);
        EXPECT_EQ(calls[0].parameters, L"/s /u \"" + dir.File(L"Program Files\\Ostrevan32.dll") + L"\"");
        EXPECT_EQ(ReplaceValue(), 0u);
        EXPECT_EQ(told.size(), c.replaceAfter ? 0u : 1u) << "a failed unregistration is told too";
        user.Undo();
    }
}

TEST_F(Integration, QuickTogglesRunRegsvrInTheirOrderAndOnlyTheLatestFailureTurnsTheTakeoverOff)
{
    TestSupport::RegistryTestKey scratch;
    CurrentUserOverride user(scratch);
    AddHookLibraries();
    IntegrationTesting::SetProgramPath(dir.File(L"QuorvelleZivuvuru.exe"));
    // The first prompt stays open until released, and the user then declines it.
    Rtl::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Atomic because the runner counts on the worker while the test polls it.
    std::atomic<int> runs{0};
    IntegrationTesting::TElevatedRunner record = runner.Runner();
    IntegrationTesting::SetElevatedRunner([&](const std::wstring &file, const std::wstring &parameters) {
        // Recorded before it is counted, so once runs reaches 1 the call is already in the list.
        // Only the first call blocks, and for at most 15 seconds, so a broken test cannot hang.
        record(file, parameters);
        if (++runs > 1)
            return IntegrationTesting::TElevatedResult{};
        WaitForSingleObject(release.Get(), 15000);
        return IntegrationTesting::TElevatedResult{ERROR_CANCELLED, 0};
    });
    // Also when a check fails: the worker ends, and tells, while the runner and the override live.
    struct Finish
    {
        // Declared after the event, the counter and the override, the guard is destroyed before
        // them, which keeps them valid until the worker has finished.
        HANDLE release;
        ~Finish()
        {
            SetEvent(release);
            RegistrationsDone();
        }
    } finish{release.Get()};

    UpdateZivuvuruIntegration(true, false);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return runs == 1; }));
    UpdateZivuvuruIntegration(false, false);
    UpdateZivuvuruIntegration(true, false);
    // Proving that nothing happens needs a fixed time: a wrongly started second run has 500 ms to
    // show itself.
    EXPECT_FALSE(TestSupport::WaitUntil([&] { return runs > 1; }, 500)) << "a later toggle ran while a prompt was open";
    SetEvent(release.Get());
    ASSERT_TRUE(RegistrationsDone());

    std::vector<std::wstring> order;
    for (const RecordingRunner::Call &call : runner.Calls())
        order.push_back(call.parameters);
    const std::wstring lib32 = L"\"" + dir.File(L"Ostrevan32.dll") + L"\"";
    const std::wstring lib64 = L"\"" + dir.File(L"Ostrevan64.dll") + L"\"";
    // Five calls: the declined enabling stops after the 32-bit library (1), then the disabling (2)
    // and the last enabling (2) each run both.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"/s " + lib32, L"/s /u " + lib32, L"/s /u " + lib64, L"/s " + lib32,
                                                L"/s " + lib64}));
    EXPECT_EQ(told.size(), 1u) << "the declined prompt is still told";
    EXPECT_EQ(ReplaceValue(), 1u) << "the last choice went through";
    user.Undo();
}

// No library lies beside the program, so no registrar runs, yet the takeover itself still succeeds
// and stores 1.
TEST_F(Integration, MissingHookLibrariesStartNothing)
{
    TestSupport::RegistryTestKey scratch;
    CurrentUserOverride user(scratch);
    UpdateZivuvuruIntegration(true, false);
    EXPECT_TRUE(RegistrationsDone());
    EXPECT_TRUE(runner.Calls().empty());
    EXPECT_EQ(ReplaceValue(), 1u);
    user.Undo();
}

TEST_F(Integration, RealRegsvrOnALibraryWithoutRegistrationFails)
{
    TestSupport::RegistryTestKey scratch;
    CurrentUserOverride user(scratch);
    // Back to the real run, so regsvr32 itself supplies the exit code. Only the 64-bit library is
    // present, hence exactly one message.
    IntegrationTesting::SetElevatedRunner(nullptr);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // A system library that has no DllRegisterServer, under the name of the 64-bit hook library.
    ASSERT_TRUE(
        CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), dir.File(L"Ostrevan64.dll").c_str(), FALSE));
    IntegrationTesting::SetProgramPath(dir.File(L"QuorvelleZivuvuru.exe"));

    UpdateZivuvuruIntegration(true, false);
    ASSERT_TRUE(RegistrationsDone());

    EXPECT_EQ(ReplaceValue(), 0u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(L"Ostrevan64.dll: regsvr32 ended with code"), std::wstring::npos) << Narrow(told[0]);
    user.Undo();
}

// Windows redirects system32 to SysWOW64 for 32-bit processes, and Sysnative is the alias by which
// they reach the real folder. In the second case the given system folder is not used; the path is
// built from the Windows folder.
TEST(IntegrationRegsvr, The64BitToolIsReachedThroughSysnativeUnderWow64)
{
    EXPECT_EQ(RegsvrPath(false, L"C:\\Windows", L"C:\\Windows\\system32"), L"C:\\Windows\\system32\\regsvr32.exe");
    EXPECT_EQ(RegsvrPath(true, L"C:\\Windows", L"C:\\Windows\\SysWOW64"), L"C:\\Windows\\Sysnative\\regsvr32.exe");
}

} // namespace
