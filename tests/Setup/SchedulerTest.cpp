// The program's task in the task scheduler: the decisions against a fake scheduler and a fake system
// (time moves only when the code pauses), then the system's own scheduler in the test prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Common/XSystem.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Setup/Scheduler.h"
#include "Setup/StartAsAdmin.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using namespace XTaskScheduler;

namespace
{

// The path comes in two forms. The host and the callers hand over the plain one, and the task
// definition holds the one in quotation marks, so the tests compare a stored or registered path
// with Quoted.
constexpr wchar_t Program[] = L"C:\\Program Files\\Quorvelle\\QuorvelleFolder.exe";
constexpr wchar_t Quoted[] = L"\"C:\\Program Files\\Quorvelle\\QuorvelleFolder.exe\"";
constexpr wchar_t Class[] = L"TQuorvelle_Folder_Main_Form";
// Close below the 32-bit wrap: the waits must measure across it.
constexpr uint64_t FirstTick = 0xFFFFFF00ull;

// An in-memory scheduler that holds at most one task. A test sets the results and states
// beforehand, the code under test calls the interface, and the test then looks at calls,
// registered and registration. The HRESULT fields all start as S_OK, so a test names just the step
// it wants to fail.
struct FakeScheduler : ITaskScheduler
{
    HRESULT connectResult = S_OK, readResult = S_OK, registerResult = S_OK, deleteResult = S_OK, runResult = S_OK,
            stateResult = S_OK, runningResult = S_OK;
    bool throwOnRead = false;
    // No value means that the task does not exist. RegisterTask fills it and DeleteTask clears it,
    // so a deletion followed by a read behaves as it would with a real store. The name passed in
    // is recorded but not used to look the task up.
    std::optional<TTaskFields> stored;
    // The states read one after the other; the last one stays.
    std::vector<long> states{3}, runningStates{3};
    // Each counts the reads of its list and so picks the next entry. With {2, 3} the reads give 2,
    // 3, 3 and so on.
    size_t stateRead = 0, runningRead = 0;

    // Connect, Read, Register, Delete and Run are noted here in order, before their result is
    // decided, so a failing call appears too. State and run time queries leave no entry, which
    // keeps polling out of exact comparisons of this list.
    std::vector<std::wstring> calls;
    TTaskFields registered;
    TRegistration registration;

    HRESULT Connect(const std::wstring &folder) override
    {
        calls.push_back(L"Connect " + folder);
        return connectResult;
    }
    HRESULT ReadTask(const std::wstring &name, TTaskFields &fields) override
    {
        calls.push_back(L"Read " + name);
        // Stands for a scheduler that raises instead of returning an error code. The throw comes
        // after the call was noted and before the check for a missing task.
        if (throwOnRead)
            throw std::runtime_error("scheduler gone");
        // A missing task is reported before readResult is considered, and fields stays untouched,
        // as it does on each failing path here.
        if (!stored)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (FAILED(readResult))
            return readResult;
        fields = *stored;
        return S_OK;
    }
    HRESULT RegisterTask(const std::wstring &name, const TTaskFields &fields, const TRegistration &r) override
    {
        calls.push_back(L"Register " + name);
        if (FAILED(registerResult))
            return registerResult;
        // Reached only on success, so after a refused registration these members still show what
        // was there before. The copy into stored lets a later ReadTask find the new definition.
        registered = fields;
        registration = r;
        stored = fields;
        return S_OK;
    }
    HRESULT DeleteTask(const std::wstring &name) override
    {
        calls.push_back(L"Delete " + name);
        if (FAILED(deleteResult))
            return deleteResult;
        // Deleting a task that is not there fails, which is how AFailedDeletionIsLoggedWithTheName
        // gets its error without setting deleteResult.
        if (!stored)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        stored.reset();
        return S_OK;
    }
    HRESULT RunTask() override
    {
        calls.push_back(L"Run");
        return runResult;
    }
    HRESULT RegisteredState(long &state) override
    {
        // The index stops at the last entry, so polling can go on for as long as it likes. The
        // list must not be empty: size() - 1 would wrap to a huge value and states[0] would be
        // read out of range.
        state = states[std::min(stateRead++, states.size() - 1)];
        return stateResult;
    }
    HRESULT RunningState(long &state) override
    {
        // Same rule as for states, with a counter of its own, so the two lists advance
        // independently. The state is written even when runningResult is a failure; a caller has
        // to go by the result.
        state = runningStates[std::min(runningRead++, runningStates.size() - 1)];
        return runningResult;
    }
    TRunTimes RunTimes() override
    {
        // The second time is left without a value, so the log line about the last run has to cope
        // with a time that is not known.
        return TRunTimes{45000.5, std::nullopt, 0};
    }

    // Matches the start of an entry: "Delete" finds a deletion of any task, "Delete Quorvelle
    // Folder-ann" just that one.
    bool Called(const std::wstring &prefix) const
    {
        for (const std::wstring &c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
};

struct FakeWindow
{
    HWND handle;
    std::wstring program;
    uint64_t processStart; // FILETIME units
    // Counted from the host's construction, not from the run of the task. A window with 0 is there
    // from the first look.
    uint64_t appearsAfterMs;
};

// A system whose answers are plain fields. The defaults describe an unelevated administrator under
// UAC on version 10 with no changeable program place, which is the case where TrySchedulerStart
// goes to the scheduler; a test alters the one condition it is about.
struct FakeHost : ISchedulerHost
{
    bool uac = true, elevated = false, admin = true;
    DWORD major = 10;
    std::wstring user = L"ann", computer = L"DESK";
    std::wstring changeable;
    // Two clocks run side by side: ticks in milliseconds for the waits, now in FILETIME units of
    // 100 ns for comparison with process starts. Pause moves both.
    uint64_t ticks = FirstTick;
    uint64_t now = 1000000;
    std::vector<FakeWindow> windows;

    FakeHost()
    {
        // The tick source is global and the lambda keeps a pointer to this object, so the host
        // must stay where it is, and two of them at once would replace each other's source.
        Rtl::SetTickSource([this] { return ticks; });
    }
    ~FakeHost() override
    {
        // Takes the lambda out before the object goes; otherwise the next reader of the clock
        // would call into a destroyed host.
        Rtl::SetTickSource(nullptr);
    }
    uint64_t Elapsed() const
    {
        return ticks - FirstTick;
    }

    bool IsUAC() override
    {
        return uac;
    }
    bool IsElevated() override
    {
        return elevated;
    }
    bool IsLoggedAsAdminUser() override
    {
        return admin;
    }
    DWORD WindowsMajorVersion() override
    {
        return major;
    }
    std::wstring UserName() override
    {
        return user;
    }
    std::wstring ComputerName() override
    {
        return computer;
    }
    std::wstring ProgramPath() override
    {
        return Program;
    }
    std::wstring ChangeableProgramPlace() override
    {
        return changeable;
    }
    void Pause(unsigned ms) override
    {
        ticks += ms;
        // One millisecond is 10000 units of 100 ns, so Pause(100) adds 100 to ticks and 1000000 to
        // now. Moving just one clock would let a wait end while process times stood still.
        now += ms * 10000ull;
    }
    uint64_t Now() override
    {
        return now;
    }
    std::vector<HWND> WindowsOfClass(const std::wstring &windowClass) override
    {
        std::vector<HWND> found;
        // Compares the text, because the left side is a std::wstring. Another class name finds
        // nothing, so a wrong name in the code under test shows up as a wait that runs out.
        if (windowClass == Class)
            for (const FakeWindow &w : windows)
                if (Elapsed() >= w.appearsAfterMs)
                    found.push_back(w.handle);
        return found;
    }
    std::wstring WindowProgram(HWND window) override
    {
        for (const FakeWindow &w : windows)
            if (w.handle == window)
                return w.program;
        return {};
    }
    uint64_t WindowProcessStart(HWND window) override
    {
        for (const FakeWindow &w : windows)
            if (w.handle == window)
                return w.processStart;
        return 0;
    }
};

HWND FakeHandle(uintptr_t value)
{
    // The number only has to be distinct within a test. The fake host compares handles by value
    // and hands none of them to the system.
    return reinterpret_cast<HWND>(value);
}

// Each test gets a fresh log, scheduler and host. The host is declared last and therefore
// destroyed first, which gives the tick source back while the log still exists.
class SchedulerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
    }
    void TearDown() override
    {
        log.Stop();
    }
    bool Logged(const std::wstring &text) const
    {
        return log.Contains(text);
    }
    // The task as the running program wants it for host.
    TTaskFields Ours() const
    {
        // These values fit FakeHost's defaults: user ann, version 10 and hence no computer name,
        // and the program's path in quotation marks. A stored copy therefore needs no update, and
        // a test that expects one has to alter a field.
        return NewTaskFields(Quoted, L"", L"", L"ann", true, 5);
    }

    TestSupport::LogCapture log;
    FakeScheduler scheduler;
    FakeHost host;
};

// ---------------------------------------------------------------------------------------------
// The task's definition

struct UserCase
{
    // The plain name goes into the task's name, taskUser into its definition. In the cases below,
    // versions 6 and 9 get the computer in front, as in DESK\ann, and version 10 the bare name.
    const wchar_t *user;
    DWORD major;
    const wchar_t *taskUser;
};

class SchedulerNewTask : public SchedulerTest, public testing::WithParamInterface<UserCase>
{
};

TEST_P(SchedulerNewTask, AnElevatedEndRegistersTheWholeDefinitionUnderTheUsersName)
{
    // An update needs an elevated process. Nothing is stored, so the read reports a missing task
    // and the code takes the way of a new registration, without a deletion.
    host.elevated = true;
    host.user = GetParam().user;
    host.major = GetParam().major;
    UpdateSchedulerTask(scheduler, host, L"Quorvelle Folder", false);

    const std::wstring name = std::wstring(L"Quorvelle Folder-") + GetParam().user;
    ASSERT_TRUE(scheduler.Called(L"Register " + name)) << Rtl::ToUtf8(log.Text());
    EXPECT_FALSE(scheduler.Called(L"Delete"));
    EXPECT_TRUE(Logged(L"IsNew=" + name));
    const TTaskFields &f = scheduler.registered;
    EXPECT_EQ(f.author, std::wstring(L"Quorvelle Manager"));
    // An optional compared with a plain value is equal only when it holds that value. A field left
    // unknown would fail here, not pass as false.
    EXPECT_EQ(f.hasTriggers, false);
    EXPECT_EQ(f.startWhenAvailable, true);
    EXPECT_EQ(f.multipleInstances, 0);
    EXPECT_EQ(f.priority, 5);
    EXPECT_EQ(f.disallowStartIfOnBatteries, false);
    EXPECT_EQ(f.stopIfGoingOnBatteries, false);
    EXPECT_EQ(f.runOnlyIfIdle, false);
    EXPECT_EQ(f.stopOnIdleEnd, false);
    // A duration of zero seconds, which the task scheduler takes as no limit; the program may then
    // run for as long as the user is logged on.
    EXPECT_EQ(f.executionTimeLimit, std::wstring(L"PT0S"));
    EXPECT_EQ(f.path, std::wstring(Quoted));
    EXPECT_EQ(f.arguments, std::wstring());
    EXPECT_EQ(f.workingDirectory, std::wstring());
    EXPECT_EQ(f.runLevel, 1);
    EXPECT_EQ(f.userId, std::wstring(GetParam().taskUser));
    EXPECT_EQ(scheduler.registration.flags, 6);
    EXPECT_EQ(scheduler.registration.logonType, 3);
    EXPECT_EQ(scheduler.registration.user, L"");
    EXPECT_EQ(scheduler.registration.password, L"");
}

INSTANTIATE_TEST_SUITE_P(Users, SchedulerNewTask,
                         testing::Values(UserCase{L"ann", 10, L"ann"}, UserCase{L"ann", 6, L"DESK\\ann"},
                                         UserCase{L"Ann Lee", 9, L"DESK\\Ann Lee"},
                                         UserCase{L"J\u00fcrgen \u041e\u043b\u044f \u5c71", 10,
                                                  L"J\u00fcrgen \u041e\u043b\u044f \u5c71"}));

struct ExistingCase
{
    const char *what;
    // Alters one aspect of a task that otherwise equals ours, so the outcome can be put down to
    // that aspect.
    std::function<void(TTaskFields &)> change;
    bool updated;
    const wchar_t *line; // logged when not empty
};

class SchedulerExistingTask : public SchedulerTest, public testing::WithParamInterface<ExistingCase>
{
};

TEST_P(SchedulerExistingTask, OnlyARealDifferenceReplacesTheTaskWithOurs)
{
    // Built with the same values as the call below, except that the path already has its quotation
    // marks. The unchanged case must therefore come out as no difference, which also shows that
    // the call adds the marks before it compares.
    TTaskFields existing = NewTaskFields(Quoted, L"/x", L"", L"ann", true, 5);
    GetParam().change(existing);
    scheduler.stored = existing;

    EXPECT_TRUE(
        LaunchThroughScheduler(scheduler, host, Program, L"/x", L"", L"ann", true, L"Quorvelle Folder-ann", false, 5));

    // Registration, deletion of the old task and the log line go together: all three for a real
    // difference, none without one.
    EXPECT_EQ(scheduler.Called(L"Register"), GetParam().updated) << Rtl::ToUtf8(log.Text());
    EXPECT_EQ(scheduler.Called(L"Delete Quorvelle Folder-ann"), GetParam().updated);
    EXPECT_EQ(Logged(L"Update required"), GetParam().updated);
    if (*GetParam().line)
    {
        EXPECT_TRUE(Logged(GetParam().line)) << Rtl::ToUtf8(log.Text());
    }
    if (GetParam().updated)
    {
        const TTaskFields &f = scheduler.registered;
        EXPECT_EQ(f.path, std::wstring(Quoted));
        EXPECT_EQ(f.userId, std::wstring(L"ann"));
        EXPECT_EQ(f.runLevel, 1);
        EXPECT_EQ(f.priority, 5);
        EXPECT_EQ(f.hasTriggers, false);
        EXPECT_EQ(f.stopIfGoingOnBatteries, false);
        // These matter most for the case "all unknown", where the old task gives no field at all
        // and the new definition has to fill each gap.
        EXPECT_TRUE(f.arguments.has_value());
        EXPECT_TRUE(f.workingDirectory.has_value());
        // Asks whether the fields have a value, not what it is: an optional bool that holds false
        // counts as true here.
        EXPECT_TRUE(f.author && f.stopOnIdleEnd && f.executionTimeLimit);
    }
}

// Includes the quotation marks, as a stored path does. Drive and folder differ from Quoted, so it
// stays another path even when case is ignored.
const std::wstring OldPath = L"\"D:\\Old\\QuorvelleFolder.exe\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerExistingTask,
    testing::Values(
        ExistingCase{"same", [](TTaskFields &) {}, false, L""},
        ExistingCase{"other path", [](TTaskFields &f) { f.path = OldPath; }, true,
                     L"Update path: \"D:\\Old\\QuorvelleFolder.exe\", new=\"C:\\Program Files\\Quorvelle\\"
                     L"QuorvelleFolder.exe\""},
        ExistingCase{"path in other case", [](TTaskFields &f) { f.path = Rtl::LowerCase(std::wstring(Quoted)); }, false,
                     L""},
        ExistingCase{"user in other case", [](TTaskFields &f) { f.userId = L"ANN"; }, true, L"Update userid"},
        ExistingCase{"arguments in other case", [](TTaskFields &f) { f.arguments = L"/X"; }, false, L""},
        ExistingCase{"other arguments", [](TTaskFields &f) { f.arguments = L"/y"; }, true, L"Update argument"},
        ExistingCase{"other working folder", [](TTaskFields &f) { f.workingDirectory = L"C:\\"; }, true,
                     L"Update workdir"},
        ExistingCase{"limited run level", [](TTaskFields &f) { f.runLevel = 0; }, true, L"Update level"},
        ExistingCase{"other priority", [](TTaskFields &f) { f.priority = 7; }, true, L"Update priority"},
        ExistingCase{"a trigger", [](TTaskFields &f) { f.hasTriggers = true; }, true, L""},
        ExistingCase{"stops on batteries", [](TTaskFields &f) { f.stopIfGoingOnBatteries = true; }, true, L""},
        ExistingCase{"unknown path", [](TTaskFields &f) { f.path.reset(); }, true, L"Update path: (unknown), new="},
        ExistingCase{"unknown arguments", [](TTaskFields &f) { f.arguments.reset(); }, true, L"Update argument"},
        ExistingCase{"unknown working folder", [](TTaskFields &f) { f.workingDirectory.reset(); }, true,
                     L"Update workdir"},
        ExistingCase{"unknown user", [](TTaskFields &f) { f.userId.reset(); }, true, L"Update userid"},
        ExistingCase{"unknown run level", [](TTaskFields &f) { f.runLevel.reset(); }, true, L"Update level"},
        ExistingCase{"unknown triggers", [](TTaskFields &f) { f.hasTriggers.reset(); }, true, L""},
        ExistingCase{"all unknown", [](TTaskFields &f) { f = TTaskFields{}; }, true, L"Update path: (unknown)"}),
    [](const testing::TestParamInfo<ExistingCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique, so "other path" becomes other_path. Two descriptions that differ just in
        // punctuation would collide.
        std::string name = info.param.what;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(SchedulerTest, UpdateOfAnotherWritersTaskKeepsWhatWeDoNotCompare)
{
    // The old path forces the update. Of the other two changes, the battery setting has a value
    // that is not ours and must survive, while the missing author must be filled in.
    TTaskFields existing = NewTaskFields(OldPath, L"", L"", L"ann", true, 5);
    existing.disallowStartIfOnBatteries = true;
    existing.author.reset();
    scheduler.stored = existing;
    LaunchThroughScheduler(scheduler, host, Program, L"", L"", L"ann", true, L"T", false, 5);
    EXPECT_EQ(scheduler.registered.disallowStartIfOnBatteries, true);
    EXPECT_EQ(scheduler.registered.author, std::wstring(L"Quorvelle Manager"));
}

// ---------------------------------------------------------------------------------------------
// Running the task

struct RunCase
{
    const char *what;
    // The first list feeds RegisteredState, the second RunningState. The case names below tell
    // what the numbers mean, for instance 2 for queued and 3 for ready.
    std::vector<long> states;
    std::vector<long> running;
    HRESULT runningResult;
    bool result;
    const wchar_t *line;
    // In milliseconds on the fake clock. An answer at the first poll takes 100, one at the second
    // 200. The timeouts begin at 2001 because the wait must have gone past 2000, and end at 2200
    // to leave room for the last pauses.
    uint64_t minElapsed, maxElapsed;
};

class SchedulerRun : public SchedulerTest, public testing::WithParamInterface<RunCase>
{
};

TEST_P(SchedulerRun, TheStatesAfterTheRunDecide)
{
    // The stored task is already as wanted, so the call goes on to the run without registering,
    // which the last check confirms.
    scheduler.stored = Ours();
    scheduler.states = GetParam().states;
    scheduler.runningStates = GetParam().running;
    // A failing query of the running instance is no failure of the run: with E_POINTER the case
    // waits until the timeout and still answers true.
    scheduler.runningResult = GetParam().runningResult;
    EXPECT_EQ(
        LaunchThroughScheduler(scheduler, host, Program, L"", L"", L"ann", true, L"Quorvelle Folder-ann", true, 5),
        GetParam().result);
    EXPECT_TRUE(Logged(GetParam().line)) << Rtl::ToUtf8(log.Text());
    EXPECT_TRUE(Logged(L"Run after: Last run="));
    // The clock starts 256 ms below the 32-bit limit, so the two timeout cases cross it. A wait
    // that truncated its ticks would get the elapsed time wrong there.
    EXPECT_GE(host.Elapsed(), GetParam().minElapsed);
    EXPECT_LE(host.Elapsed(), GetParam().maxElapsed);
    EXPECT_FALSE(scheduler.Called(L"Register"));
}

INSTANTIATE_TEST_SUITE_P(
    States, SchedulerRun,
    testing::Values(RunCase{"ready", {3}, {3}, S_OK, true, L"Run success 1", 100, 100},
                    RunCase{"queued then running", {2}, {4}, S_OK, true, L"Run success 3", 100, 100},
                    RunCase{"queued then ready", {2}, {2, 3}, S_OK, true, L"Run success 4", 200, 200},
                    RunCase{"unknown", {0}, {3}, S_OK, false, L"Run fail 1=0", 100, 100},
                    RunCase{"disabled", {1}, {3}, S_OK, false, L"Run fail 1=1", 100, 100},
                    RunCase{"running instance disabled", {4}, {1}, S_OK, false, L"Run fail 2=1", 100, 100},
                    RunCase{"queued for good", {2}, {2}, S_OK, true, L"Run wait timeout: Last run=", 2001, 2200},
                    RunCase{"no running instance", {4}, {3}, E_POINTER, true, L"Run wait timeout", 2001, 2200}),
    [](const testing::TestParamInfo<RunCase> &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// ---------------------------------------------------------------------------------------------
// The start of an unelevated administrator

TEST_F(SchedulerTest, TheElevatedCopysWindowEndsTheWait)
{
    // The process starts 50 units after the present moment, so it counts as newer than the run,
    // and its window shows at 300 ms. Both the path and the start time have to fit.
    host.windows = {{FakeHandle(0x1234), Program, host.now + 50, 300}};
    scheduler.stored = Ours();
    EXPECT_TRUE(TrySchedulerStart(scheduler, host, L"Quorvelle Folder", Class));
    EXPECT_TRUE(Logged(L"TrySchedulerStart\\LaunchThroughScheduler success PARAMS: 1"));
    EXPECT_TRUE(scheduler.Called(L"Run"));
    // The run's first poll took 100 ms; the window shows 300 ms after the run.
    EXPECT_GE(host.Elapsed(), 300u);
    // The 20 ms above 300 leave room for the pause during which the window appears.
    EXPECT_LE(host.Elapsed(), 320u);
}

TEST_F(SchedulerTest, WithoutTheWindowTheStartGoesOnAfterSevenSeconds)
{
    scheduler.stored = Ours();
    EXPECT_FALSE(TrySchedulerStart(scheduler, host, L"Quorvelle Folder", Class));
    EXPECT_TRUE(Logged(L"LaunchThroughScheduler not waited"));
    EXPECT_TRUE(Logged(L"Full fail"));
    // 100 ms for the run's first poll and 7000 ms of waiting for the window, with up to 20 ms for
    // the last pause. The run itself succeeded; without a window the answer is still false.
    EXPECT_GE(host.Elapsed(), 7100u);
    EXPECT_LE(host.Elapsed(), 7120u);
}

TEST_F(SchedulerTest, AStrangersWindowOfTheClassIsNoSignal)
{
    // One unit of 100 ns before the present is enough to make a process older than the run.
    const uint64_t before = host.now - 1;
    // All three windows are there from the start, and each fails to fit in its own way. The first
    // is new enough but belongs to another program, the second has the right path but is too old.
    host.windows = {{FakeHandle(0x10), L"C:\\Tools\\Other.exe", host.now + 10, 0},
                    {FakeHandle(0x20), Program, before, 0}, // our program, but running since before the run
                    {FakeHandle(0x30), L"", host.now + 10, 0}};
    scheduler.stored = Ours();
    EXPECT_FALSE(TrySchedulerStart(scheduler, host, L"Quorvelle Folder", Class));
    EXPECT_TRUE(Logged(L"LaunchThroughScheduler not waited"));
}

struct RightsCase
{
    bool uac, elevated, admin;
};

class SchedulerRights : public SchedulerTest, public testing::WithParamInterface<RightsCase>
{
};

// The empty call list matters as much as the answer: without the right conditions not even Connect
// may be tried.
TEST_P(SchedulerRights, OnlyAnUnelevatedAdministratorUnderUacAsksTheScheduler)
{
    host.uac = GetParam().uac;
    host.elevated = GetParam().elevated;
    host.admin = GetParam().admin;
    EXPECT_FALSE(TrySchedulerStart(scheduler, host, L"Quorvelle Folder", Class));
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_TRUE(Logged(L"TrySchedulerStart PARAMS: Already evaluated"));
}

// The fitting combination is true, false, true, the default of FakeHost. The first three cases
// each turn one of its flags round, the fourth all three.
INSTANTIATE_TEST_SUITE_P(Rights, SchedulerRights,
                         testing::Values(RightsCase{false, false, true}, RightsCase{true, true, true},
                                         RightsCase{true, false, false}, RightsCase{false, true, false}));

TEST_F(SchedulerTest, AWritableProgramFolderStartsNothingElevated)
{
    // Rights and stored task are in order here, so the changeable place is the one reason left for
    // the refusal, and it must take effect before Connect.
    host.changeable = L"C:\\Program Files\\Quorvelle";
    scheduler.stored = Ours();
    EXPECT_FALSE(TrySchedulerStart(scheduler, host, L"Quorvelle Folder", Class));
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_TRUE(Logged(L"Program folder writable"));
}

TEST_F(SchedulerTest, BeforeVistaThereIsNoScheduler)
{
    // Vista is version 6, so 5 is the last major version before it. Launch and deletion both have
    // to answer false without touching the scheduler.
    host.major = 5;
    EXPECT_FALSE(LaunchThroughScheduler(scheduler, host, Program, L"", L"", L"ann", true, L"T", true, 5));
    EXPECT_FALSE(DeleteFromScheduler(scheduler, host, L"\\", L"T"));
    EXPECT_TRUE(scheduler.calls.empty());
    EXPECT_TRUE(Logged(L"not supported"));
}

// ---------------------------------------------------------------------------------------------
// Failures

struct FailureCase
{
    const char *what;
    std::function<void(FakeScheduler &)> arrange;
};

class SchedulerFailure : public SchedulerTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(SchedulerFailure, AnswersFalseAndStartsNothing)
{
    // The arrangement comes after the stored task is set up, since a case may take the task away
    // again.
    scheduler.stored = Ours();
    scheduler.stored->path = OldPath; // so that the update registers
    GetParam().arrange(scheduler);
    // A fitting window is there from the start. Without it the answer would be false for want of a
    // window, and the test would pass even if the failure went unnoticed.
    host.windows = {{FakeHandle(0x1234), Program, host.now + 50, 0}};
    EXPECT_FALSE(TrySchedulerStart(scheduler, host, L"Quorvelle Folder", Class));
    EXPECT_TRUE(Logged(L"Full fail"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SchedulerFailure,
    testing::Values(FailureCase{"connect", [](FakeScheduler &s) { s.connectResult = E_ACCESSDENIED; }},
                    FailureCase{"register", [](FakeScheduler &s) { s.registerResult = E_ACCESSDENIED; }},
                    FailureCase{"register_new",
                                [](FakeScheduler &s) {
                                    // With no stored task the registration is that of a new one,
                                    // where the case "register" fails while replacing an old one.
                                    s.stored.reset();
                                    s.registerResult = E_POINTER;
                                }},
                    FailureCase{"run", [](FakeScheduler &s) { s.runResult = E_NOTIMPL; }},
                    FailureCase{"state", [](FakeScheduler &s) { s.stateResult = E_POINTER; }},
                    FailureCase{"raises", [](FakeScheduler &s) { s.throwOnRead = true; }}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------------------------
// Update and deletion

TEST_F(SchedulerTest, UpdateRunsOnlyInAnElevatedProcessUnderUac)
{
    host.elevated = false;
    // Deletion is asked for as well, so the empty list shows that the deletion, too, is held back.
    // The list is not cleared between the two calls, so one check at the end covers both.
    UpdateSchedulerTask(scheduler, host, L"Quorvelle Folder", true);
    host.elevated = true;
    host.uac = false;
    UpdateSchedulerTask(scheduler, host, L"Quorvelle Folder", true);
    EXPECT_TRUE(scheduler.calls.empty());
}

TEST_F(SchedulerTest, UpdateWithDeletionMakesTheTaskAnew)
{
    host.elevated = true;
    scheduler.stored = Ours();
    UpdateSchedulerTask(scheduler, host, L"Quorvelle Folder", true);
    // The deletion makes a connection of its own, hence Connect twice. The read then finds nothing
    // and leads to the registration; without the deletion the stored task would equal ours and
    // nothing would be registered. The exact list also rules out a run.
    const std::vector<std::wstring> expected = {L"Connect \\", L"Delete Quorvelle Folder-ann", L"Connect \\",
                                                L"Read Quorvelle Folder-ann", L"Register Quorvelle Folder-ann"};
    EXPECT_EQ(scheduler.calls, expected);
}

struct WritableCase
{
    const char *what;
    // Read only when exists is true; the case "none" stores no task at all.
    std::optional<std::wstring> storedPath; // no value: the path is unknown
    bool exists;
    bool deleted;
};

class SchedulerWritable : public SchedulerTest, public testing::WithParamInterface<WritableCase>
{
};

// A task is removed when its path is ours in any case of letters or cannot be told; the task of
// another program stays.
TEST_P(SchedulerWritable, AWritableProgramFolderLeavesNoTaskOfOurs)
{
    host.elevated = true;
    // Here the place is the program file itself, where AWritableProgramFolderStartsNothingElevated
    // names the folder.
    host.changeable = L"C:\\Program Files\\Quorvelle\\QuorvelleFolder.exe";
    if (GetParam().exists)
    {
        scheduler.stored = Ours();
        scheduler.stored->path = GetParam().storedPath;
    }
    UpdateSchedulerTask(scheduler, host, L"Quorvelle Folder", false);
    EXPECT_FALSE(scheduler.Called(L"Register"));
    // For "none" this also says that no deletion is attempted when there is no task to delete.
    EXPECT_EQ(scheduler.Called(L"Delete"), GetParam().deleted);
    EXPECT_TRUE(Logged(L"Program folder writable, no task"));
}

INSTANTIATE_TEST_SUITE_P(Tasks, SchedulerWritable,
                         testing::Values(WritableCase{"ours", std::wstring(Quoted), true, true},
                                         WritableCase{"ours_in_other_case", Rtl::UpperCase(std::wstring(Quoted)), true,
                                                      true},
                                         WritableCase{"unknown_path", std::nullopt, true, true},
                                         WritableCase{"another_program", OldPath, true, false},
                                         WritableCase{"none", std::nullopt, false, false}),
                         [](const testing::TestParamInfo<WritableCase> &info) { return std::string(info.param.what); });

TEST_F(SchedulerTest, AFailedDeletionIsLoggedWithTheName)
{
    // Nothing is stored, so Connect succeeds and DeleteTask fails. The second half fails earlier,
    // at Connect, and is logged differently.
    EXPECT_FALSE(DeleteFromScheduler(scheduler, host, L"\\", L"Quorvelle Folder"));
    EXPECT_TRUE(Logged(L"DeleteFromScheduler PARAMS: DeleteTask fail Quorvelle Folder"));
    scheduler.connectResult = E_ACCESSDENIED;
    EXPECT_FALSE(DeleteFromScheduler(scheduler, host, L"\\", L"Quorvelle Folder"));
    EXPECT_TRUE(Logged(L"Common OLE error"));
    EXPECT_TRUE(Logged(L"EOleException"));
    // E_ACCESSDENIED in hexadecimal, so the log has to carry the error code itself.
    EXPECT_TRUE(Logged(L"80070005"));
}

// ---------------------------------------------------------------------------------------------
// The system's scheduler in the test prefix

std::wstring TaskFile(const std::wstring &name)
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The scheduler service stores its tasks in the system's own folder; a 32-bit program on a 64-bit
    // system sees system32 redirected to the 32-bit libraries and reaches the real one as sysnative.
    BOOL wow64 = FALSE;
    // Stays FALSE for a program of the system's own width, which reads system32 directly. For a
    // task T in the root folder a redirected program gets the Windows folder followed by
    // \sysnative\tasks\T.
    IsWow64Process(GetCurrentProcess(), &wow64);
    return std::wstring(windows) + (wow64 ? L"\\sysnative" : L"\\system32") + L"\\tasks\\" + name;
}

TEST_F(SchedulerTest, TheSystemSchedulerStoresAndDeletesTheTask)
{
    // From here on the real host and scheduler are at work, so name and user depend on the account
    // that runs the tests. They are asked for, not written down.
    ISchedulerHost &system = SystemSchedulerHost();
    const std::wstring name = TaskName(system, L"Quorvelle Folder");
    const std::wstring user = TaskUser(system);
    ASSERT_EQ(name, L"Quorvelle Folder-" + XSystem::UserName());
    // The result is ignored, because normally there is nothing to delete. A task left behind would
    // make the registration below an update or skip it.
    DeleteFromScheduler(L"\\", name); // a leftover of an earlier run
    const std::wstring program = system.ProgramPath();

    // Hides the fixture's fake of the same name for the rest of the test.
    std::unique_ptr<ITaskScheduler> scheduler = SystemTaskScheduler();
    ASSERT_TRUE(LaunchThroughScheduler(*scheduler, system, program, L"", L"", user, true, name, false, 5))
        << Rtl::ToUtf8(log.Text());
    ASSERT_TRUE(TestSupport::FileExists(TaskFile(name))) << Rtl::ToUtf8(log.Text());
    // Compared as bytes with narrow strings, so the file must store its ASCII text with one byte
    // per character.
    const std::string xml = TestSupport::ReadBytes(TaskFile(name));
    for (const char *line :
         {"<Author>Quorvelle Manager</Author>", "<MultipleInstancesPolicy>Parallel</MultipleInstancesPolicy>",
          "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>",
          "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>", "<StartWhenAvailable>true</StartWhenAvailable>",
          "<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>", "<Priority>5</Priority>",
          "<RunOnlyIfIdle>false</RunOnlyIfIdle>"})
        EXPECT_NE(xml.find(line), std::string::npos) << line << "\n" << xml;

    // Read back through the same scheduler: what it keeps is known, the rest unknown.
    std::unique_ptr<ITaskScheduler> reader = SystemTaskScheduler();
    // A second object with its own connection, so the values come from what was stored and not
    // from anything the first one remembers.
    ASSERT_HRESULT_SUCCEEDED(reader->Connect(L"\\"));
    TTaskFields read;
    ASSERT_HRESULT_SUCCEEDED(reader->ReadTask(name, read));
    EXPECT_EQ(read.author, std::wstring(L"Quorvelle Manager"));
    EXPECT_EQ(read.priority, 5);

    EXPECT_TRUE(DeleteFromScheduler(L"\\", name));
    EXPECT_FALSE(TestSupport::FileExists(TaskFile(name)));
    // The second deletion must fail, which shows that the first one removed the task from the
    // scheduler as well as its file.
    EXPECT_FALSE(DeleteFromScheduler(L"\\", name));
    EXPECT_TRUE(Logged(L"DeleteTask fail " + name));
}

// A start that never asks the scheduler loads no COM: the system scheduler joins the thread's apartment
// when it connects, not when it is made (on a thread of its own, which has no apartment yet).
TEST_F(SchedulerTest, TheSystemSchedulerJoinsCOMOnlyWhenItConnects)
{
    // A thread without an apartment does not count, whether the call fails or reports another
    // type. The call demands the qualifier, but the answer does not depend on it.
    auto singleThreaded = [] {
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
        return CoGetApartmentType(&type, &qualifier) == S_OK && type == APTTYPE_STA;
    };
    // Each starts with the opposite of what is expected, so a measurement that is never taken
    // fails the test.
    bool made = true, connected = false, ended = true;
    std::thread([&] {
        {
            // The inner block ends the scheduler's life before the last measurement, which must
            // find the apartment left again.
            std::unique_ptr<ITaskScheduler> scheduler = SystemTaskScheduler();
            made = singleThreaded();
            // The result does not matter here, just the state of the thread afterwards.
            scheduler->Connect(L"\\");
            connected = singleThreaded();
        }
        ended = singleThreaded();
    }).join();
    // Read after join(), so the thread has finished writing to these variables, which it holds by
    // reference.
    EXPECT_FALSE(made);
    EXPECT_TRUE(connected);
    EXPECT_FALSE(ended);
}

TEST_F(SchedulerTest, TheSystemHostRefusesAWindowOfAnotherProgram)
{
    // This test program's own window of the class: a stranger to the folder-menu program.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    // Must be the same text as Class, which the search below uses.
    wc.lpszClassName = L"TQuorvelle_Folder_Main_Form";
    RegisterClassW(&wc);
    // Created without WS_VISIBLE, so nothing shows on the screen and the search has to find hidden
    // windows too.
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ISchedulerHost &system = SystemSchedulerHost();
    const std::vector<HWND> windows = system.WindowsOfClass(Class);
    // Looks for this window among the results without fixing their number, since other windows of
    // the class may exist on the system.
    EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end());
    // Our own process: the file is this test program, and it started before now.
    EXPECT_TRUE(Rtl::SameText(system.WindowProgram(window), system.ProgramPath()));
    // The fake host answers 0 for a window it does not know, so a real start time has to be above
    // that.
    EXPECT_GT(system.WindowProcessStart(window), 0u);
    EXPECT_LE(system.WindowProcessStart(window), system.Now());
    // The window goes first: a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

} // namespace
