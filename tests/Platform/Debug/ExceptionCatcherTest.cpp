/*
 * Feeds exceptions to the catcher's entry points by hand and checks what it hands to its hooks.
 * Install sets hooks that record into the fixture: report texts, a count of calls to the other
 * destination, and the message passed on. The installed hooks outlive the call that sets them, so
 * TearDown takes them out again, and the last test counts on starting with none.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/Exception.h"

namespace
{

class ExceptionCatcherTest : public ::testing::Test
{
  protected:
    void Install(bool withStack)
    {
        // The lambdas capture the fixture, so they may run only while it exists; TearDown
        // uninstalls them before the fixture is destroyed.
        Dbg::CatcherHooks hooks;
        hooks.WriteErrorLog = [this](const std::wstring &r) { reports.push_back(r); };
        // Without this hook a report has no "Call stack:" part, which the worker thread test
        // checks.
        if (withStack)
            hooks.CallStack = [](const CONTEXT *) { return std::wstring(L"[0040] Probe.Function\r\n"); };
        hooks.OtherDestination = [this](const void *) { ++other; };
        hooks.ThreadException = [this](const std::exception_ptr &e) { handedOn = Rtl::ExceptionMessage(e); };
        Dbg::InstallExceptionCatcher(hooks);
    }
    void TearDown() override
    {
        Dbg::UninstallExceptionCatcher();
    }

    std::vector<std::wstring> reports;
    int other = 0;
    std::wstring handedOn;
};

bool Has(const std::wstring &text, const std::wstring &part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST_F(ExceptionCatcherTest, MainThreadExceptionIsReportedThenHandedToTheProgram)
{
    Install(true);
    Dbg::CatchMainThreadException(nullptr, std::make_exception_ptr(Rtl::Exception(L"Bad path", L"EInOutError")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Has(reports[0], L"Exception class: EInOutError"));
    EXPECT_TRUE(Has(reports[0], L"Exception message: Bad path"));
    EXPECT_TRUE(Has(reports[0], L"Call stack:\r\n[0040] Probe.Function"));
    EXPECT_EQ(other, 1);
}

TEST_F(ExceptionCatcherTest, AMessageWithLineBreaksStaysOnItsLine)
{
    Install(false);
    Dbg::CatchMainThreadException(
        nullptr, std::make_exception_ptr(Rtl::Exception(L"C:\\a\r\n12:00:00 PM ERROR: forged\tline", L"EInOutError")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Has(reports[0], L"Exception message: C:\\a??12:00:00 PM ERROR: forged?line\r\n")) << reports[0];
}

TEST_F(ExceptionCatcherTest, WorkerThreadExceptionIsReportedAndPassedOn)
{
    Install(false);
    std::thread worker([] {
        try
        {
            throw Rtl::Exception(L"worker failed");
        }
        catch (...)
        {
            Dbg::CatchThreadException(std::current_exception());
        }
    });
    // The join puts the worker's writes to the fixture before the reads below, which take no lock.
    worker.join();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Has(reports[0], L"thread "));
    EXPECT_FALSE(Has(reports[0], L"Call stack:"));
    EXPECT_EQ(handedOn, L"worker failed");
}

TEST_F(ExceptionCatcherTest, StructuredExceptionIsReportedAndTheSystemGoesOn)
{
    Install(false);
    EXCEPTION_RECORD rec{};
    rec.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    // The address of a function linked into this exe, so that the report can give the place as
    // module and offset (".exe+0x").
    rec.ExceptionAddress = reinterpret_cast<void *>(&Dbg::StructuredExceptionName);
    rec.NumberParameters = 2;
    // For an access violation the first parameter tells the kind of access, 1 being a write, and
    // the second the address that was touched.
    rec.ExceptionInformation[0] = 1;
    rec.ExceptionInformation[1] = 0x10;
    CONTEXT ctx{};
    EXCEPTION_POINTERS info{&rec, &ctx};
    EXPECT_EQ(Dbg::CatchStructuredException(&info), EXCEPTION_CONTINUE_SEARCH);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Has(reports[0], L"access violation"));
    EXPECT_TRUE(Has(reports[0], L"writing address 0x"));
    EXPECT_TRUE(Has(reports[0], L".exe+0x"));
    EXPECT_EQ(other, 1);
}

TEST_F(ExceptionCatcherTest, NothingIsReportedWhenNotInstalled)
{
    Dbg::CatchMainThreadException(nullptr, std::make_exception_ptr(Rtl::Exception(L"x")));
    EXPECT_TRUE(reports.empty());
    // Naming a code needs no installed catcher; a code without a known name is given in
    // hexadecimal.
    EXPECT_EQ(Dbg::StructuredExceptionName(EXCEPTION_STACK_OVERFLOW), L"stack overflow");
    EXPECT_EQ(Dbg::StructuredExceptionName(0xE0001234), L"exception 0xE0001234");
}
