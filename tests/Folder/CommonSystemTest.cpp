/*
 * Tests the folder program's view of the system: where the taskbar is, whether a full-screen
 * window is in front, which icon a path gets and what a shortcut points to. The first three are
 * decided by functions in FolderTesting that take measured values or a lookup interface, so the
 * tests feed them made-up screens and a fake icon source. Two of these also keep the last good
 * answer in a variable of the caller and fall back on it when nothing can be measured. The
 * remaining tests use the real shell on a temporary folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/XFile.h"
#include "Folder/Targets/CommonSystem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using FolderTesting::TForegroundMetrics;
using FolderTesting::TTaskbarMetrics;

namespace
{

// A 1920 x 1080 primary screen at the origin of the virtual screen.
TTaskbarMetrics Screen(RECT workArea, POINT cursor, RECT tray = {0, 1040, 1920, 1080})
{
    // The default taskbar rectangle lies at the bottom, 40 pixels high. Rows that expect another
    // edge without giving a rectangle therefore show that the work area and the cursor were
    // enough.
    TTaskbarMetrics m;
    m.WorkArea = workArea;
    m.ScreenWidth = 1920;
    m.ScreenHeight = 1080;
    m.Cursor = cursor;
    m.Tray = tray;
    return m;
}

} // namespace

TEST(FolderTaskbarPosition, TheEdgeComesFromTheWorkAreaOrTheTaskbarWindow)
{
    // Edges are numbered 1 top, 2 bottom, 3 left and 4 right. The size is the strip the work area
    // leaves free, such as 1920 - 1860 = 60 on the right. An auto-hidden bar leaves none, so its
    // own rectangle counts: 1080 - 1078 = 2.
    struct Case
    {
        const char *what;
        TTaskbarMetrics metrics;
        int edge;
        int size;
    } cases[] = {
        {"top, cursor in the upper half", Screen({0, 40, 1920, 1080}, {500, 10}), 1, 40},
        {"bottom", Screen({0, 0, 1920, 1040}, {500, 1060}), 2, 40},
        {"left, cursor in the left half", Screen({60, 0, 1920, 1080}, {10, 500}), 3, 60},
        {"right, cursor in the right half", Screen({0, 0, 1860, 1080}, {1900, 500}), 4, 60},
        // The cursor on the far half says nothing: the taskbar window's place decides.
        {"top, cursor in the lower half", Screen({0, 40, 1920, 1080}, {500, 900}, {0, 0, 1920, 40}), 1, 40},
        {"left, cursor in the right half", Screen({60, 0, 1920, 1080}, {1500, 500}, {0, 0, 60, 1080}), 3, 60},
        {"an auto-hidden bottom bar", Screen({0, 0, 1920, 1080}, {500, 500}, {0, 1078, 1920, 1080}), 2, 2},
        // A monitor left of the primary one moves the virtual screen's origin, not the primary's.
        {"bottom with a monitor on the left", Screen({0, 0, 1920, 1040}, {500, 1060}, {0, 1040, 1920, 1080}), 2, 40},
        {"top with a monitor above", Screen({0, 40, 1920, 1080}, {-500, -300}), 1, 40},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Neither starting value is a valid result, so both must be written by the call.
        int size = -1;
        int remembered = 0;
        EXPECT_EQ(FolderTesting::TaskbarPosition(c.metrics, size, remembered), c.edge);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(remembered, c.edge);
    }
}

TEST(FolderTaskbarPosition, NothingKnownGives50AndTheEdgeOfTheLastSuccess)
{
    TTaskbarMetrics nothing = Screen({0, 0, 1920, 1080}, {500, 500});
    // The work area already fills the screen, so without the taskbar window there is nothing left
    // to judge by.
    nothing.TrayKnown = false;
    int size = 0;
    int remembered = 0;
    bool trayNeeded = false;
    EXPECT_EQ(FolderTesting::TaskbarPosition(nothing, size, remembered, &trayNeeded), 0);
    EXPECT_EQ(size, 50);
    // Reports that the work area alone gave no answer and the taskbar window was needed. The
    // argument is optional, as the calls without it show.
    EXPECT_TRUE(trayNeeded);
    FolderTesting::TaskbarPosition(Screen({0, 40, 1920, 1080}, {500, 10}), size, remembered, &trayNeeded);
    EXPECT_FALSE(trayNeeded);
    // The success just before stored edge 1, and that comes back here. The size is not remembered:
    // it was 40 in that call and returns to the fixed 50.
    EXPECT_EQ(FolderTesting::TaskbarPosition(nothing, size, remembered), 1);
    EXPECT_EQ(size, 50);
}

TEST(FolderForegroundFullScreen, OnlyAWindowCoveringItsMonitorFromTheOriginIsFullScreen)
{
    const RECT monitor{0, 0, 1920, 1080};
    // Builds a window on the 1920 x 1080 monitor that differs from an ordinary one only in what
    // the row names. With an auto-hidden taskbar a normal maximised window can cover the whole
    // monitor too, so there the size is not enough and the row must also be a pop-up or topmost to
    // count.
    auto window = [&](RECT rect, LONG style = WS_OVERLAPPEDWINDOW, LONG exStyle = 0, bool autoHide = false) {
        TForegroundMetrics m;
        m.ClassName = L"GameWindow";
        m.Window = rect;
        m.Monitor = monitor;
        m.Style = style;
        m.ExStyle = exStyle;
        m.AutoHideTaskbar = autoHide;
        return m;
    };
    TForegroundMetrics desktop = window(monitor);
    // It covers the monitor exactly as the full-screen rows do, so only the class name can rule it
    // out.
    desktop.ClassName = L"WorkerW";
    struct Case
    {
        const char *what;
        TForegroundMetrics metrics;
        bool fullScreen;
    } cases[] = {
        {"a maximised window, its frame off screen", window({-8, -8, 1928, 1040}), false},
        {"a borderless window over the monitor", window(monitor, WS_POPUP), true},
        {"an ordinary window over the monitor", window(monitor), true},
        {"a smaller window at the origin", window({0, 0, 1280, 720}, WS_POPUP), false},
        {"auto-hidden taskbar, ordinary window", window(monitor, WS_OVERLAPPEDWINDOW, 0, true), false},
        {"auto-hidden taskbar, pop-up", window(monitor, WS_POPUP, 0, true), true},
        {"auto-hidden taskbar, topmost", window(monitor, WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST, true), true},
        {"the desktop", desktop, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected answer, so the check of last proves that the call
        // stored its result.
        bool last = !c.fullScreen;
        EXPECT_EQ(FolderTesting::ForegroundFullScreen(c.metrics, last), c.fullScreen);
        EXPECT_EQ(last, c.fullScreen);
    }
}

TEST(FolderForegroundFullScreen, AGhostNoWindowOrNoRectangleKeepTheLastAnswer)
{
    TForegroundMetrics none;
    none.HasWindow = false;
    TForegroundMetrics ghost;
    ghost.ClassName = L"Ghost";
    TForegroundMetrics unmeasured;
    unmeasured.ClassName = L"GameWindow";
    unmeasured.RectKnown = false;
    // Each case runs with both earlier answers; with false alone, a function that simply returned
    // false would pass.
    for (const TForegroundMetrics &m : {none, ghost, unmeasured})
        for (bool last : {false, true})
        {
            bool kept = last;
            EXPECT_EQ(FolderTesting::ForegroundFullScreen(m, kept), last);
            EXPECT_EQ(kept, last);
        }
}

namespace
{

// Answers from fixed numbers and notes which questions reached the shell.
class FakeIcons : public FolderTesting::IIconLookup
{
  public:
    bool IsCdDrive(const std::wstring &path) override
    {
        return path == L"D:";
    }
    // Each lookup returns a number of its own, so the icon in a result tells which lookup supplied
    // it.
    int ComputerIcon() override
    {
        return 15;
    }
    int FolderIcon() override
    {
        return 3;
    }
    int CdDriveIcon() override
    {
        return 11;
    }
    int PathIcon(const std::wstring &path) override
    {
        // Only this lookup and the one by extension are recorded, as they stand for questions to
        // the shell. The value -1 means that no icon was found and sends the caller on to the next
        // source.
        asked.push_back(path);
        return path == L"C:\\docs\\a.txt" || path == L"C:\\" ? 20 : -1;
    }
    int ExtensionIcon(const std::wstring &extension) override
    {
        asked.push_back(extension);
        return extension == L".txt" ? 30 : -1;
    }
    bool SpecialFolderIcon(const std::wstring &name, int &icon) override
    {
        if (name != L"Music")
            return false;
        icon = 40;
        return true;
    }
    std::vector<std::wstring> asked;
};

} // namespace

TEST(FolderIconIndex, EachKindOfPathGetsItsIcon)
{
    struct Case
    {
        const wchar_t *path;
        int icon;
        std::vector<std::wstring> asked;
    } cases[] = {
        {L"", 15, {}},
        {L"D:", 11, {}}, // the DVD drive is not asked about
        {L"C:", 20, {L"C:\\"}},
        {L"\\\\server\\share\\a.txt", 30, {L".txt"}}, // no network access for an icon
        {L"\\\\server\\share", 3, {}},
        {L"Music", 40, {}},
        {L"C:\\docs\\a.txt", 20, {L"C:\\docs\\a.txt"}},
        {L"C:\\gone\\b.txt", 30, {L"C:\\gone\\b.txt", L".txt"}},
        {L"C:\\gone\\folder", 3, {L"C:\\gone\\folder"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
        // A new fake for each row, so that asked holds the questions of this row alone.
        FakeIcons icons;
        EXPECT_EQ(FolderTesting::IconIndexForPath(c.path, icons), c.icon);
        EXPECT_EQ(icons.asked, c.asked);
    }
}

TEST(FolderIconIndex, TheShellAnswersForAFolderAndTheComputer)
{
    TestSupport::TempDir dir;
    const int folder = GetIconIndexForPath(dir.Path());
    // The numbers depend on the system's image list, so only a valid index can be required.
    EXPECT_GE(folder, 0);
    EXPECT_GE(GetIconIndexForPath(L""), 0);
    EXPECT_GE(GetIconIndexForPath(L"C:"), 0);
}

TEST(FolderShortcutPath, ALinkGivesItsTargetArgumentsAndFolder)
{
    TestSupport::LogCapture log;
    log.Start();
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"tool.exe"), "MZ");
    CreateDirectoryW(dir.File(L"work").c_str(), nullptr);
    ASSERT_TRUE(
        XFile::CreateShortcut(dir.File(L"tool.exe"), L"Tool", dir.Path(), L"/x \"a b\"", dir.File(L"work"), 2, -1));

    std::wstring arguments, workingDirectory, target;
    GetShortcutPath(dir.File(L"Tool.lnk"), arguments, workingDirectory, target);
    // Windows paths ignore case and the shell may return another spelling, so the comparison
    // ignores case as well.
    EXPECT_TRUE(_wcsicmp(target.c_str(), dir.File(L"tool.exe").c_str()) == 0) << target;
    EXPECT_EQ(arguments, L"/x \"a b\"");
    EXPECT_TRUE(_wcsicmp(workingDirectory.c_str(), dir.File(L"work").c_str()) == 0) << workingDirectory;

    // Not a file: nothing, and nothing to log. Not a link: nothing, logged.
    GetShortcutPath(dir.File(L"missing.lnk"), arguments, workingDirectory, target);
    // The variable still held the path of tool.exe from the call before, so an empty text shows
    // that the outputs are cleared when there is no link.
    EXPECT_EQ(target, L"");
    // Must come before the broken link is read, because that call does write to the log and the
    // captured text is searched as a whole.
    EXPECT_FALSE(log.Contains(L"GetShortcutPath"));
    TestSupport::WriteBytes(dir.File(L"text.lnk"), "just text");
    GetShortcutPath(dir.File(L"text.lnk"), arguments, workingDirectory, target);
    EXPECT_EQ(target, L"");
    EXPECT_EQ(arguments, L"");
    EXPECT_TRUE(log.Contains(L"PFile.Load fail"));
    log.Stop();
}
