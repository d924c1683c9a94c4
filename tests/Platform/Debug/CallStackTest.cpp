/*
 * Checks the two halves of a readable call stack: finding a function's name for an address in a
 * symbol map, and capturing the running program's own frames. The map tests parse small texts
 * written here. The capture tests go through two nested functions that are kept from being
 * inlined, then look for their names in the frames.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Debug/CallStack.h"

namespace
{

TEST(SymbolMap, NamesTheFunctionThatHoldsAnAddress)
{
    Dbg::SymbolMap map;
    // Both line endings are accepted, and a line that does not parse is skipped without failing
    // the whole map.
    ASSERT_TRUE(map.Parse("ImageBase 0000000140000000\r\n"
                          "0000000140001000 .text\n"
                          "0000000140001000 First()\n"
                          "0000000140001020 Second(int, wchar_t const*)\n"
                          "garbage line\n"
                          "0000000140001080 Third()\n"));
    EXPECT_EQ(map.ImageBase(), 0x140000000ull);
    // An address belongs to the last function that starts at or before it: 0x14000101f is one
    // below Second and so still First. Below the first function there is no name, while the last
    // one has no upper end. At 0x140001000 the function must win over the section name listed at
    // the same address.
    struct Case
    {
        uint64_t address;
        std::wstring name;
    } cases[] = {
        {0x140000fff, L""},        {0x140001000, L"First()"},
        {0x14000101f, L"First()"}, {0x140001020, L"Second(int, wchar_t const*)"},
        {0x140001090, L"Third()"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(map.NameAt(c.address), c.name) << std::hex << c.address;
}

TEST(SymbolMap, RejectsAMapWithoutImageBase)
{
    Dbg::SymbolMap map;
    EXPECT_FALSE(map.Parse("0000000140001000 First()\n"));
    EXPECT_TRUE(map.Empty());
}

// Volatile, so the writes after the calls cannot be optimised away.
volatile int sideEffect = 0;

__attribute__((noinline)) Dbg::CallStack InnermostForStackTest()
{
    Dbg::CallStack stack = Dbg::CaptureCallStack();
    sideEffect = sideEffect + 1; // keeps the call from becoming a jump
    return stack;
}

__attribute__((noinline)) Dbg::CallStack OuterForStackTest()
{
    Dbg::CallStack stack = InnermostForStackTest();
    sideEffect = sideEffect + 1;
    return stack;
}

TEST(CallStack, NamesOurFramesInnermostFirst)
{
    Dbg::CallStack stack = OuterForStackTest();
    ASSERT_EQ(stack.status, Dbg::CallStack::Status::Ok);
    auto find = [&](std::wstring_view part) {
        // Searches for a part of the text, since a frame may hold more than the bare function
        // name.
        return std::find_if(stack.frames.begin(), stack.frames.end(),
                            [&](const std::wstring &f) { return f.find(part) != std::wstring::npos; });
    };
    auto inner = find(L"InnermostForStackTest");
    auto outer = find(L"OuterForStackTest");
    ASSERT_NE(inner, stack.frames.end());
    ASSERT_NE(outer, stack.frames.end());
    EXPECT_LT(inner, outer);
    // The capturing function leaves itself out, so its caller comes first.
    EXPECT_EQ(stack.frames.front(), *inner);
}

TEST(CallStack, SkippingEveryFrameIsAFailureToTakeIt)
{
    // Far more frames than the stack holds, which must give Fail and not an empty success.
    Dbg::CallStack stack = Dbg::CaptureCallStack(10000);
    EXPECT_EQ(stack.status, Dbg::CallStack::Status::Fail);
    EXPECT_TRUE(stack.frames.empty());
}

} // namespace
