// The shell's window list made ready ahead of the first window: the start does not wait for it, and
// its outcome is what the first call on the main thread answers.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "Platform/Runtime/Handles.h"
#include "Zivuvuru/Shell/ShellWindows.h"

namespace
{

class ShellWindowsPreparation : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        WaitPrepared();
        ShellWindowsTesting::SetCreator(nullptr);
    }
    static void WaitPrepared()
    {
        for (int i = 0; i < 500 && ShellWindowsTesting::Preparing(); ++i)
            Sleep(10);
        ASSERT_FALSE(ShellWindowsTesting::Preparing());
    }
    // A call of the list that needs its object; answers what the creation answered.
    static HRESULT FirstNeed()
    {
        return SystemShellWindowList().Revoke(1);
    }
};

TEST_F(ShellWindowsPreparation, TheStartGoesOnWhileTheListIsMadeOnAnotherThread)
{
    Rtl::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<DWORD> creatingThread{0};
    ShellWindowsTesting::SetCreator([&](IShellWindows **) {
        creatingThread = GetCurrentThreadId();
        WaitForSingleObject(release.Get(), 5000);
        return REGDB_E_CLASSNOTREG;
    });

    const ULONGLONG before = GetTickCount64();
    PrepareShellWindowList();
    EXPECT_LT(GetTickCount64() - before, 1000u) << "the start waited for the list";
    EXPECT_TRUE(ShellWindowsTesting::Preparing());
    for (int i = 0; i < 500 && creatingThread == 0; ++i)
        Sleep(10);
    EXPECT_NE(creatingThread.load(), 0u);
    EXPECT_NE(creatingThread.load(), GetCurrentThreadId());
    SetEvent(release.Get());
    WaitPrepared();
    EXPECT_EQ(FirstNeed(), REGDB_E_CLASSNOTREG);
}

TEST_F(ShellWindowsPreparation, TheFirstCallAnswersAFailureMadeAheadAndTheNextOneTriesAgain)
{
    struct Case
    {
        const char *Name;
        HRESULT Prepared;      // the creation ahead of time
        HRESULT FirstAnswer;   // the first call on this thread
        int CreationsAtFirst;  // creations once the first call returned
        int CreationsAtSecond; // and once a second call returned
    };
    const Case cases[] = {
        // The shell lacks the list: the first call does not pay for the creation again.
        {"failed ahead", REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG, 1, 2},
        // An object made on another thread is not this thread's: the first call makes its own.
        {"made ahead", S_OK, E_ACCESSDENIED, 2, 3},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::atomic<int> creations{0};
        ShellWindowsTesting::SetCreator(
            [&](IShellWindows **) { return ++creations == 1 ? c.Prepared : E_ACCESSDENIED; });
        PrepareShellWindowList();
        WaitPrepared();
        EXPECT_EQ(creations.load(), 1);
        EXPECT_EQ(FirstNeed(), c.FirstAnswer);
        EXPECT_EQ(creations.load(), c.CreationsAtFirst);
        EXPECT_EQ(FirstNeed(), E_ACCESSDENIED);
        EXPECT_EQ(creations.load(), c.CreationsAtSecond);
    }
}

TEST_F(ShellWindowsPreparation, ACallBeforeThePreparationEndsMakesTheObjectItselfWithoutWaiting)
{
    Rtl::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> creations{0};
    ShellWindowsTesting::SetCreator([&](IShellWindows **) {
        if (++creations == 1)
            WaitForSingleObject(release.Get(), 5000);
        return E_ACCESSDENIED;
    });
    PrepareShellWindowList();
    for (int i = 0; i < 500 && creations == 0; ++i)
        Sleep(10);

    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(FirstNeed(), E_ACCESSDENIED);
    EXPECT_LT(GetTickCount64() - before, 1000u) << "the call waited for the preparation";
    EXPECT_EQ(creations.load(), 2);
    SetEvent(release.Get());
}

} // namespace
