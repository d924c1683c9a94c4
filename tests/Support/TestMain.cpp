// Entry of every test exe: the main thread is this thread, as in the programs.
#include <gtest/gtest.h>

#include "Platform/Runtime/Thread.h"
#include "tests/Support/TempDir.h"

int main(int argc, char **argv)
{
    Rtl::InitMainThread();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
