// Entry of every test exe: the main thread is this thread, as in the programs, with OLE and the
// common controls ready as the programs have them.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <cstdio>

#include "Platform/Runtime/Thread.h"
#include "tests/Support/TempDir.h"

namespace
{

// An exe that ctest starts gets a window station and a desktop of its own, named by QZ_TEST_DESKTOP:
// the front window, the focus, the clipboard and the global atoms are then its own, so the window
// tests of different exes run side by side. The programs it starts inherit both. The cursor stays
// one for all (tests/CMakeLists.txt: the mouse lock). False when they were asked for and could not
// be had.
bool EnterOwnDesktop()
{
    wchar_t name[64];
    const DWORD length = GetEnvironmentVariableW(L"QZ_TEST_DESKTOP", name, ARRAYSIZE(name));
    if (length == 0)
        return true;
    if (length >= ARRAYSIZE(name))
        return false;
    // Before the first window or hook of this thread: a thread that has one cannot change desktops.
    HWINSTA station = CreateWindowStationW(name, 0, GENERIC_ALL, nullptr);
    if (!station || !SetProcessWindowStation(station))
        return false;
    HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop && SetThreadDesktop(desktop);
}

} // namespace

int main(int argc, char **argv)
{
    if (!EnterOwnDesktop())
    {
        fprintf(stderr, "no desktop of its own (error %lu)\n", GetLastError());
        return 1;
    }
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
