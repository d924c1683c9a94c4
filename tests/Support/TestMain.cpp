// Entry of every test exe: the main thread is this thread, as in the programs, with OLE and the
// common controls ready as the programs have them.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include "Platform/Runtime/Thread.h"
#include "tests/Support/TempDir.h"

int main(int argc, char **argv)
{
    Rtl::InitMainThread();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    OleUninitialize();
    return result;
}
