/*
 * Checks that the COM and OLE owners end exactly the starts that succeeded. The checks run on
 * threads of their own, because COM counts its starts per thread and a count left by other code
 * would change the answers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Runtime/ComInit.h"

namespace
{

// Whether COM was left started on this thread: a fresh start answers S_OK, a second one S_FALSE.
bool ComLeftStarted()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE is a success too and adds one to the count, so the probe must undo both answers to
    // leave the count as it was.
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr == S_FALSE;
}

// The thread's count goes 1 with the outer owner, 2 with the inner, back to 1, then 0.
template <class Owner> void CheckBalanced()
{
    std::thread([] {
        {
            Owner outer;
            EXPECT_EQ(outer.Result(), S_OK);
            {
                Owner inner;
                EXPECT_EQ(inner.Result(), S_FALSE) << "already started: counted once more";
            }
            EXPECT_TRUE(ComLeftStarted()) << "the inner owner ends only its own start";
        }
        EXPECT_FALSE(ComLeftStarted()) << "the outer owner ends COM on the thread";
    }).join();
}

} // namespace

TEST(ComInit, ComApartmentBalancesItsOwnStart)
{
    CheckBalanced<Rtl::ComApartment>();
}

TEST(ComInit, OleApartmentBalancesItsOwnStart)
{
    CheckBalanced<Rtl::OleApartment>();
}

TEST(ComInit, AFailedStartIsNotUndone)
{
    std::thread([] {
        Rtl::ComApartment multi(COINIT_MULTITHREADED);
        ASSERT_EQ(multi.Result(), S_OK);
        {
            // Undoing this failed start would take away the one that `multi` holds.
            Rtl::ComApartment apartment; // another model on the same thread fails
            EXPECT_EQ(apartment.Result(), RPC_E_CHANGED_MODE);
        }
        HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(again, S_FALSE) << "the failed owner must not have ended the thread's COM";
        if (SUCCEEDED(again))
            CoUninitialize();
    }).join();
}
