/*
 * Plays timed sequences of creations, releases, locks and unlocks against the server lifetime and
 * checks when it tells the server to suspend and then to quit. Time comes from Now through the
 * tick source, so a minute passes by assignment and the limits can be tested to the millisecond.
 * Most cases are rows of a table replayed by one loop, each on a new lifetime. The other tests
 * cover the choice of idle time and the two counters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Com/ServerLifetime.h"
#include "Platform/Runtime/Clock.h"

namespace
{

using Com::TServerLifetime;
using Com::TServerStep;

enum class Op
{
    Create,    // an object is created
    Release,   // an object's final release
    Lock,      // LockServer(TRUE)
    Unlock,    // LockServer(FALSE)
    Step,      // the idle check runs; Expect is its answer
    Remaining, // IdleRemainingMs; Remaining is its answer, -1 for nothing
};

// Expect is read only for Step and Remaining only for Remaining; elsewhere they keep their
// defaults, and {} fills the place of an unused Expect. At counts from the start of the scenario,
// not from the event before.
struct Event
{
    uint64_t At; // milliseconds after the server's start
    Op What;
    TServerStep Expect = TServerStep::Serve;
    int64_t Remaining = -1;
};

struct Scenario
{
    const char *Name;
    std::vector<Event> Events;
};

class ServerLifetimeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The lambda reads Now at every call, so assigning to Now is enough to move the clock.
        Rtl::SetTickSource([this] { return Now; });
    }
    void TearDown() override
    {
        Rtl::SetTickSource(nullptr);
    }

    // Far from 0, so that nothing depends on the clock starting there.
    static constexpr uint64_t Start = 5'000'000'000;
    uint64_t Now = Start;
};

TEST_F(ServerLifetimeTest, EndsAMinuteAfterTheLastReleaseOrTheStart)
{
    const uint64_t minute = TServerLifetime::IdleTimeoutMs;
    // Idle time runs from the moment the last object or lock goes. With one object released at
    // 100000, Step serves at 159999 and suspends at 160000. An object that arrives after the
    // suspension brings back Serve, but its release leads straight to Quit, with no second minute.
    // A stray release does not restart the time: one at 1000 still suspends at 60000. Nor may it
    // leave a negative count, or the object created after it would bring the count only to 0 and
    // the server would suspend at 62000.
    const Scenario scenarios[] = {
        {"nothing came",
         {{0, Op::Remaining, {}, 60000},
          {minute - 1, Op::Step, TServerStep::Serve},
          {minute - 1, Op::Remaining, {}, 1},
          {minute, Op::Step, TServerStep::SuspendClassObjects},
          {minute, Op::Remaining, {}, -1},
          {minute, Op::Step, TServerStep::Quit}}},
        {"one object, released",
         {{30000, Op::Create},
          {90000, Op::Step, TServerStep::Serve},
          {90000, Op::Remaining, {}, -1},
          {100000, Op::Release},
          {100000 + minute - 1, Op::Step, TServerStep::Serve},
          {100000 + minute, Op::Step, TServerStep::SuspendClassObjects},
          {100000 + minute, Op::Step, TServerStep::Quit}}},
        {"two objects: the last release counts",
         {{1000, Op::Create},
          {2000, Op::Create},
          {10000, Op::Release},
          {10000 + minute, Op::Step, TServerStep::Serve},
          {80000, Op::Release},
          {80000 + minute - 1, Op::Step, TServerStep::Serve},
          {80000 + minute, Op::Step, TServerStep::SuspendClassObjects}}},
        {"a lock keeps the server after its object",
         {{1000, Op::Create},
          {2000, Op::Lock},
          {3000, Op::Release},
          {3000 + minute, Op::Step, TServerStep::Serve},
          {90000, Op::Unlock},
          {90000 + minute - 1, Op::Step, TServerStep::Serve},
          {90000 + minute, Op::Step, TServerStep::SuspendClassObjects}}},
        {"an activation already on its way when suspended",
         {{minute, Op::Step, TServerStep::SuspendClassObjects},
          {minute, Op::Create},
          {minute + 10, Op::Step, TServerStep::Serve},
          {minute + 20, Op::Release},
          {minute + 20, Op::Step, TServerStep::Quit}}},
        {"an unbalanced release changes nothing",
         {{1000, Op::Release}, {1000, Op::Unlock}, {minute, Op::Step, TServerStep::SuspendClassObjects}}},
        {"a stray release does not end a live object early",
         {{1000, Op::Create},
          {2000, Op::Release},
          {50000, Op::Release},
          {50000, Op::Create},
          {2000 + minute, Op::Step, TServerStep::Serve}}},
    };
    for (const auto &s : scenarios)
    {
        // The clock goes back before the server is built, because a server that nothing has used
        // counts its idle time from its construction.
        Now = Start;
        TServerLifetime server;
        for (size_t i = 0; i < s.Events.size(); ++i)
        {
            const Event &e = s.Events[i];
            Now = Start + e.At;
            std::string where = std::string(s.Name) + ", event " + std::to_string(i);
            switch (e.What)
            {
            case Op::Create:
                server.ObjectCreated();
                break;
            case Op::Release:
                server.ObjectReleased();
                break;
            case Op::Lock:
                server.Lock(true);
                break;
            case Op::Unlock:
                server.Lock(false);
                break;
            case Op::Step:
                EXPECT_EQ(server.Step(), e.Expect) << where;
                break;
            case Op::Remaining: {
                auto remaining = server.IdleRemainingMs();
                // The cast to a signed type lets -1 stand for no answer, which is what comes back
                // while an object is alive or once the server is suspended.
                EXPECT_EQ(remaining ? static_cast<int64_t>(*remaining) : -1, e.Remaining) << where;
                break;
            }
            }
        }
    }
}

// A server given a shorter idle time ends that long after its last release; what cannot be a
// shorter time leaves it at the minute.
TEST_F(ServerLifetimeTest, AnIdleTimeBetweenASecondAndTheMinuteIsTaken)
{
    const struct
    {
        const char *Name;
        std::optional<uint64_t> Asked;
        // Values from 1000 to 60000 are kept, both ends included. Others are not moved to the
        // nearest limit but replaced by the full minute, so 999 gives 60000 and not 1000.
        uint64_t Taken;
    } cases[] = {
        {"none", std::nullopt, 60000},
        {"the shortest", 1000, 1000},
        {"three seconds", 3000, 3000},
        {"the minute", 60000, 60000},
        {"too short", 999, 60000},
        {"zero", 0, 60000},
        {"longer than the minute", 60001, 60000},
        {"far too long", UINT64_MAX, 60000},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(TServerLifetime::IdleTimeoutFor(c.Asked), c.Taken) << c.Name;
        Now = Start;
        // The constructor gets the raw number and must apply the same rule as IdleTimeoutFor. A
        // missing value is passed as the default minute.
        TServerLifetime server(c.Asked.value_or(TServerLifetime::IdleTimeoutMs));
        EXPECT_EQ(server.IdleTimeout(), c.Taken) << c.Name;
        server.ObjectCreated();
        // The release comes 500 ms after the start, so a count that ran from the start would end
        // too early. For 1000 asked, Step serves at 1499 with 1 ms left and suspends at 1500.
        Now = Start + 500;
        server.ObjectReleased();
        Now = Start + 500 + c.Taken - 1;
        EXPECT_EQ(server.Step(), TServerStep::Serve) << c.Name;
        EXPECT_EQ(server.IdleRemainingMs(), std::optional<uint64_t>(1)) << c.Name;
        Now = Start + 500 + c.Taken;
        EXPECT_EQ(server.Step(), TServerStep::SuspendClassObjects) << c.Name;
    }
}

TEST_F(ServerLifetimeTest, CountsObjectsAndLocks)
{
    TServerLifetime server;
    server.ObjectCreated();
    server.ObjectCreated();
    server.Lock(true);
    server.ObjectReleased();
    EXPECT_EQ(server.Objects(), 1);
    EXPECT_EQ(server.Locks(), 1);
    server.Lock(false);
    // The second unlock, like the third release below, has nothing left to match. Both counters
    // must stop at 0 and not fall to -1.
    server.Lock(false);
    server.ObjectReleased();
    server.ObjectReleased();
    EXPECT_EQ(server.Objects(), 0);
    EXPECT_EQ(server.Locks(), 0);
}

} // namespace
