#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Thread.h"

namespace
{

// Runs the main thread's side (queued calls) until done holds or the bound passes.
bool PumpUntil(const std::atomic<bool> &done, unsigned timeoutMs = 5000)
{
    ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done && GetTickCount64() < end)
    {
        Rtl::CheckSynchronize();
        Sleep(5);
    }
    return done;
}

class SynchronizeTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        Rtl::ResetShutdownForTests();
        // Nothing a test left behind may run in the next one.
        Rtl::CheckSynchronize();
    }
};

} // namespace

TEST_F(SynchronizeTest, RunsInlineOnTheMainThread)
{
    ASSERT_TRUE(Rtl::IsMainThread());
    DWORD ranOn = 0;
    EXPECT_TRUE(Rtl::Synchronize([&] { ranOn = GetCurrentThreadId(); }));
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    // Shutdown stops only the hand-over from workers: the main thread still runs its own call.
    Rtl::BeginShutdown();
    bool ran = false;
    EXPECT_TRUE(Rtl::Synchronize([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_THROW(Rtl::Synchronize([] { throw Rtl::Exception(L"inline"); }), Rtl::Exception);
}

TEST_F(SynchronizeTest, WorkerCallRunsOnTheMainThreadAndItsExceptionIsRaisedInTheWorker)
{
    std::atomic<bool> done{false};
    DWORD ranOn = 0;
    bool firstResult = false;
    std::wstring caught;
    DWORD caughtOn = 0;
    DWORD workerId = 0;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        firstResult = Rtl::Synchronize([&] { ranOn = GetCurrentThreadId(); });
        try
        {
            Rtl::Synchronize([] { throw Rtl::Exception(L"from the main thread"); });
        }
        catch (const Rtl::Exception &e)
        {
            caught = e.Message();
            caughtOn = GetCurrentThreadId();
        }
        done = true;
    });
    bool finished = PumpUntil(done);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(firstResult);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    EXPECT_EQ(caught, L"from the main thread");
    EXPECT_EQ(caughtOn, workerId);
}

TEST_F(SynchronizeTest, GivesUpOnceShutdownHasBegun)
{
    struct
    {
        const char *Name;
        bool ShutdownBeforeTheCall;
        bool MainThreadPumps;
    } cases[] = {
        {"shutdown first, main thread pumping", true, true},
        {"shutdown while waiting, main thread pumping", false, true},
        {"shutdown while waiting, main thread busy", false, false},
    };
    for (auto &c : cases)
    {
        Rtl::ResetShutdownForTests();
        if (c.ShutdownBeforeTheCall)
            Rtl::BeginShutdown();
        std::atomic<bool> waiting{false};
        std::atomic<bool> done{false};
        std::atomic<bool> ran{false};
        bool result = true;
        std::thread worker([&] {
            waiting = true;
            result = Rtl::Synchronize([&] { ran = true; });
            done = true;
        });
        while (!waiting)
            Sleep(1);
        if (!c.ShutdownBeforeTheCall)
        {
            // The call is queued (or about to be) while the main thread does not look.
            Sleep(30);
            Rtl::BeginShutdown();
        }
        bool finished = c.MainThreadPumps ? PumpUntil(done) : [&] {
            ULONGLONG end = GetTickCount64() + 5000;
            while (!done && GetTickCount64() < end)
                Sleep(5);
            return done.load();
        }();
        worker.join();
        EXPECT_TRUE(finished) << c.Name;
        EXPECT_FALSE(result) << c.Name;
        EXPECT_FALSE(ran) << c.Name;
        // A call given up never runs later either.
        Rtl::ResetShutdownForTests();
        Rtl::CheckSynchronize();
        EXPECT_FALSE(ran) << c.Name;
    }
}

TEST_F(SynchronizeTest, WaitingForAThreadOnTheMainThreadRunsItsCalls)
{
    class Worker : public Rtl::Thread
    {
      public:
        std::atomic<bool> ran{false};
        std::atomic<bool> result{false};

      protected:
        void Execute() override
        {
            result = Rtl::Synchronize([this] { ran = true; });
        }
    };
    Worker worker;
    // Should the two wait for each other, shutdown ends the worker's wait after a bound, and the
    // test fails instead of hanging.
    Rtl::UniqueHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread watchdog([&] {
        if (WaitForSingleObject(finished.Get(), 5000) != WAIT_OBJECT_0)
            Rtl::BeginShutdown();
    });
    worker.Start();
    worker.WaitFor();
    SetEvent(finished.Get());
    watchdog.join();
    EXPECT_TRUE(worker.Finished());
    EXPECT_TRUE(worker.result);
    EXPECT_TRUE(worker.ran);
}

// A thread object dropped before Start lets its suspended thread run out: Execute never runs, and the
// thread ends by itself. Killing it instead took the whole 32-bit process down now and then under
// Wine: the system goes on setting a new thread up after the call that made it returned, and a kill
// that lands meanwhile is fatal there. Dropping many at spread-out moments after their making hits
// that stretch; one crash ends this exe.
TEST(Thread, ObjectDroppedBeforeStartLetsItsThreadEndWithoutRunningIt)
{
    class Worker : public Rtl::Thread
    {
      public:
        explicit Worker(std::atomic<int> &runs) : runs_(runs)
        {
        }

      protected:
        void Execute() override
        {
            ++runs_;
        }

      private:
        std::atomic<int> &runs_;
    };

    std::atomic<int> runs{0};
    HANDLE copy = nullptr;
    {
        Worker worker(runs);
        ASSERT_TRUE(
            DuplicateHandle(GetCurrentProcess(), worker.Handle(), GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0));
    }
    Rtl::UniqueHandle thread(copy);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 5000), WAIT_OBJECT_0);

    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < 400; ++i)
    {
        Worker worker(runs);
        // 0 to 2 ms after the making, in steps of 50 microseconds.
        const LONGLONG delay = frequency.QuadPart * (i % 41) / 20000;
        LARGE_INTEGER start{}, now{};
        QueryPerformanceCounter(&start);
        do
            QueryPerformanceCounter(&now);
        while (now.QuadPart - start.QuadPart < delay);
    }
    EXPECT_EQ(runs, 0);
}
