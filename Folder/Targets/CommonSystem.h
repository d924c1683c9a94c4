#pragma once
// The system routines of the folder menu: an icon for any path, the full-screen test of the foreground
// window, the taskbar's edge, and the reading of shell links.
#include <windows.h>

#include <string>

namespace Shl
{
class TSystemImageList;
}

// The index of the path's small icon in the system image list; the plain folder's icon when nothing
// better is known.
int GetIconIndexForPath(const std::wstring &path);

// The foreground window is an application shown full screen.
bool IsForegroundFullScreen();

// The taskbar's edge (1 top, 2 bottom, 3 left, 4 right), its thickness and the primary screen's size.
int GetTaskbarPosition(int &size, int &screenWidth, int &screenHeight);

// The small system image list the folder menu draws its icons from, made by InitFolderCommon (or the
// first icon lookup); owned by the application.
Shl::TSystemImageList &FolderSystemImages();

// Reads a shell link: its target's file-system path (empty when the file is no readable link), its
// arguments and working folder.
void GetShortcutPath(const std::wstring &path, std::wstring &arguments, std::wstring &workingDirectory,
                     std::wstring &target);

namespace FolderTesting
{
// What GetTaskbarPosition reads from the system.
struct TTaskbarMetrics
{
    RECT WorkArea{};     // of the primary monitor
    int ScreenWidth = 0; // SM_CXSCREEN
    int ScreenHeight = 0;
    bool CursorKnown = true;
    POINT Cursor{};
    bool TrayKnown = true; // the "Shell_TrayWnd" window's rectangle was read
    RECT Tray{};
};
// The decision of GetTaskbarPosition; remembered is the edge of the last success (0 before), kept
// up to date; trayNeeded tells whether the taskbar window's rectangle was asked for.
int TaskbarPosition(const TTaskbarMetrics &metrics, int &size, int &remembered, bool *trayNeeded = nullptr);

// What IsForegroundFullScreen reads from the system.
struct TForegroundMetrics
{
    bool HasWindow = true;
    std::wstring ClassName;
    bool RectKnown = true;
    RECT Window{};
    RECT Monitor{}; // of the window's monitor (or the screen)
    bool AutoHideTaskbar = false;
    LONG Style = 0;
    LONG ExStyle = 0;
};
// The decision of IsForegroundFullScreen; last is the last answer, kept up to date.
bool ForegroundFullScreen(const TForegroundMetrics &metrics, bool &last);

// What GetIconIndexForPath asks the shell.
class IIconLookup
{
  public:
    virtual ~IIconLookup() = default;
    virtual bool IsCdDrive(const std::wstring &path) = 0;
    virtual int ComputerIcon() = 0;
    virtual int FolderIcon() = 0;
    virtual int CdDriveIcon() = 0;
    // -1 when the shell knows none.
    virtual int PathIcon(const std::wstring &path) = 0;
    virtual int ExtensionIcon(const std::wstring &extension) = 0;
    // False when the name is no special folder with an item.
    virtual bool SpecialFolderIcon(const std::wstring &name, int &icon) = 0;
};
int IconIndexForPath(const std::wstring &path, IIconLookup &lookup);
} // namespace FolderTesting
