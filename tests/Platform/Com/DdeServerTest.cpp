/*
 * Runs a DDE server and a client in one test program, with the client sending execute texts to the
 * service and topic the server was started with. The handler given to Start records, counts or
 * throws, and the tests compare that with what the client saw: whether it connected and whether it
 * was acknowledged. Results are read as soon as DdeExecute returns, so the handler must have
 * finished by then.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Com/DdeServer.h"
#include "tests/Support/DdeClient.h"

namespace
{

using TestSupport::DdeExecute;

// A name of this test's own, so that the program or another test serving at the same time is never
// reached.
constexpr wchar_t Service[] = L"Quorvelle DdeServerTest";
constexpr wchar_t Topic[] = L"OpenFolder";

TEST(DdeServer, HandsEveryExecuteTextToItsHandlerUnicodeOrAnsi)
{
    std::vector<std::wstring> received;
    Com::TDdeServer server;
    ASSERT_TRUE(server.Start(Service, Topic, [&](const std::wstring &text) { received.push_back(text); }));
    EXPECT_TRUE(server.Running());

    struct Case
    {
        const char *Name;
        std::wstring Text;
        bool Ansi;
    };
    const Case cases[] = {
        {"unicode", L"[Open(\"C:\\Windows\")][Open(\"C:\\Temp\")]", false},
        {"ansi", L"[Open(\"C:\\Windows\")]\r\n[Open(\"C:\\Temp\")]", true},
        {"unicode accented", L"[Open(\"C:\\Caf\u00e9\")]", false},
        {"empty", L"", false},
    };
    for (const auto &c : cases)
    {
        received.clear();
        TestSupport::TDdeExecuteResult r = DdeExecute(Service, Topic, c.Text, c.Ansi);
        EXPECT_TRUE(r.Connected) << c.Name;
        EXPECT_TRUE(r.Acknowledged) << c.Name;
        // Comparing the whole list checks the number of calls too. Two bracketed commands, even
        // with a line break between them, arrive as one unsplit text, and the empty text still
        // makes one call, with an empty string.
        EXPECT_EQ(received, std::vector<std::wstring>{c.Text}) << c.Name;
    }
}

TEST(DdeServer, RefusesOtherTopicsAndIsGoneAfterStop)
{
    int calls = 0;
    Com::TDdeServer server;
    ASSERT_TRUE(server.Start(Service, Topic, [&](const std::wstring &) { ++calls; }));
    // Each refusal gets one half of the address right: first the service with another topic, then
    // the topic with another service. Both must match for a connection.
    EXPECT_FALSE(DdeExecute(Service, L"System", L"[Open(\"C:\\\")]").Connected);
    EXPECT_FALSE(DdeExecute(L"Quorvelle Elsewhere", Topic, L"[Open(\"C:\\\")]").Connected);
    EXPECT_EQ(calls, 0);

    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_FALSE(DdeExecute(Service, Topic, L"[Open(\"C:\\\")]").Connected);
    EXPECT_EQ(calls, 0);

    // It serves again after a new start.
    ASSERT_TRUE(server.Start(Service, Topic, [&](const std::wstring &) { ++calls; }));
    EXPECT_TRUE(DdeExecute(Service, Topic, L"[Open(\"C:\\\")]").Acknowledged);
    EXPECT_EQ(calls, 1);
}

TEST(DdeServer, AnExceptionOfTheHandlerStaysInTheServer)
{
    Com::TDdeServer server;
    ASSERT_TRUE(server.Start(Service, Topic, [](const std::wstring &) { throw std::runtime_error("handler"); }));
    // The client sees a normal exchange although the handler threw: the acknowledgement tells it
    // that the text was delivered, not that the handler succeeded.
    TestSupport::TDdeExecuteResult r = DdeExecute(Service, Topic, L"[Open(\"C:\\\")]");
    EXPECT_TRUE(r.Connected);
    EXPECT_TRUE(r.Acknowledged);
}

} // namespace
