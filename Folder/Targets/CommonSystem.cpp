/*
 * Asks Windows which icon a path gets, whether the foreground window fills the screen, where the
 * taskbar lies and what a shell link holds. For the first three, an outer function gathers the
 * system's answers, in a metrics struct or behind IIconLookup, and a function in FolderTesting
 * decides from them. The full-screen and taskbar decisions can fall back on their previous result,
 * which the outer functions keep in static variables and pass in by reference.
 */
#include "Folder/Targets/CommonSystem.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <exception>

#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Common/XSystem.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Application.h"

namespace
{

using StockIconFn = HRESULT(WINAPI *)(SHSTOCKICONID, UINT, SHSTOCKICONINFO *);

// Keeps no state, so GetIconIndexForPath makes one per call; a negative index from any method
// means that no icon was found.
class TShellIconLookup : public FolderTesting::IIconLookup
{
  public:
    bool IsCdDrive(const std::wstring &path) override
    {
        return IsCDROMPath(path);
    }
    int ComputerIcon() override
    {
        Shl::ShellItem computer = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
        return computer.Valid() ? FolderSystemImages().IconIndex(computer.IdList()) : -1;
    }
    int FolderIcon() override
    {
        return FolderSystemImages().IconIndexOfName(L"folder", FILE_ATTRIBUTE_DIRECTORY);
    }
    int CdDriveIcon() override
    {
        // The shell's own icon for optical drives, which a drive without a medium may not show.
        static const auto stockIcon =
            Rtl::ProcAddress<StockIconFn>(GetModuleHandleW(L"shell32.dll"), "SHGetStockIconInfo");
        SHSTOCKICONINFO info{};
        info.cbSize = sizeof(info);
        // The entry point is null where shell32 does not export it; that and a failed call both
        // give -1, which IconIndexForPath turns into the folder icon.
        if (stockIcon && SUCCEEDED(stockIcon(SIID_DRIVECD, SHGSI_SYSICONINDEX | SHGSI_SMALLICON, &info)))
            return info.iSysImageIndex;
        return -1;
    }
    int PathIcon(const std::wstring &path) override
    {
        return FolderSystemImages().IconIndex(path);
    }
    int ExtensionIcon(const std::wstring &extension) override
    {
        return FolderSystemImages().IconIndexOfName(L"file" + extension, FILE_ATTRIBUTE_NORMAL);
    }
    bool SpecialFolderIcon(const std::wstring &name, int &icon) override
    {
        Shl::ShellItem item;
        // On false, icon is left untouched, so the -1 set by IconIndexForPath survives.
        if (!IsSpecialFolderName(name) || !GetSpecialFolderIdList(name, item) || !item.Valid())
            return false;
        icon = FolderSystemImages().IconIndex(item.IdList());
        return true;
    }
};

} // namespace

Shl::TSystemImageList &FolderSystemImages()
{
    static Shl::TSystemImageList *systemImages = nullptr;
    if (!systemImages)
        systemImages = Ui::Own<Shl::TSystemImageList>(&Ui::Application(), Shl::TSystemImageSize::Small);
    return *systemImages;
}

int GetIconIndexForPath(const std::wstring &path)
{
    TShellIconLookup lookup;
    return FolderTesting::IconIndexForPath(path, lookup);
}

bool IsForegroundFullScreen()
{
    static bool last = false;
    FolderTesting::TForegroundMetrics m;
    HWND window = GetForegroundWindow();
    m.HasWindow = window != nullptr;
    if (window)
    {
        wchar_t className[256] = {};
        GetClassNameW(window, className, 256);
        m.ClassName = className;
        RECT rect{};
        m.RectKnown = GetWindowRect(window, &rect) != 0;
        m.Window = rect;
        HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (!monitor)
            monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info{};
        // GetMonitorInfoW fails unless the size is set. The whole monitor is taken, not its work
        // area, so a window that merely fills the space beside the taskbar stays too small.
        info.cbSize = sizeof(info);
        if (monitor && GetMonitorInfoW(monitor, &info))
            m.Monitor = info.rcMonitor;
        else
            m.Monitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        m.AutoHideTaskbar = XSystem::IsAutoHideTaskBar();
        m.Style = GetWindowLongW(window, GWL_STYLE);
        m.ExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    }
    return FolderTesting::ForegroundFullScreen(m, last);
}

int GetTaskbarPosition(int &size, int &screenWidth, int &screenHeight)
{
    constexpr wchar_t tag[] = L"GetTaskbarPosition";
    static int remembered = 0;
    FolderTesting::TTaskbarMetrics m;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &m.WorkArea, 0);
    m.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    m.CursorKnown = GetCursorPos(&m.Cursor) != 0;
    if (!m.CursorKnown)
    {
        XLog::Error(tag, L"GetCursorPos fail", {}, GetLastError());
        m.Cursor = POINT{0, 0};
    }
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    m.TrayKnown = tray && GetWindowRect(tray, &m.Tray);
    // Read at once, before another call can replace it; it is logged only when the decision turns
    // out to need the taskbar's rectangle.
    const DWORD trayError = m.TrayKnown ? 0 : GetLastError();
    screenWidth = m.ScreenWidth;
    screenHeight = m.ScreenHeight;
    bool trayNeeded = false;
    const int edge = FolderTesting::TaskbarPosition(m, size, remembered, &trayNeeded);
    if (trayNeeded && !m.TrayKnown)
        XLog::Error(tag, L"GetWindowRect fail", {}, trayError);
    return edge;
}

// The outputs are emptied first, so a missing file or a link that cannot be loaded leaves all
// three empty. COM must already be initialised on the calling thread.
void GetShortcutPath(const std::wstring &path, std::wstring &arguments, std::wstring &workingDirectory,
                     std::wstring &target)
{
    target.clear();
    arguments.clear();
    workingDirectory.clear();
    if (!XFile::FileExists(path))
        return;
    try
    {
        Rtl::ComPtr<IShellLinkW> link;
        // Each step runs only if the one before succeeded, so the single FAILED test below covers
        // creating the object, getting its file interface and loading.
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
        Rtl::ComPtr<IPersistFile> file;
        if (SUCCEEDED(hr))
            file = link.As<IPersistFile>(&hr);
        if (SUCCEEDED(hr))
            hr = file->Load(path.c_str(), STGM_READ);
        if (FAILED(hr))
        {
            XLog::Error(L"XFile.GetShortcutPath", L"PFile.Load fail", path + L" " + XLog::HResultText(hr));
            return;
        }
        // No dialog and at most 10 ms of searching when the target moved; the link file stays as it is.
        link->Resolve(nullptr, MAKELONG(SLR_NO_UI | SLR_NOUPDATE | SLR_INVOKE_MSI, 10));
        // The result of Resolve is not looked at: what the link holds is read either way. A target
        // outside the file system has no path and leaves target empty.
        PIDLIST_ABSOLUTE idList = nullptr;
        wchar_t buffer[MAX_PATH + 1] = {};
        if (SUCCEEDED(link->GetIDList(&idList)) && idList && SHGetPathFromIDListW(idList, buffer))
            target = buffer;
        // The id list is the caller's to free; CoTaskMemFree accepts null, so no test is needed.
        CoTaskMemFree(idList);
        buffer[0] = 0;
        if (SUCCEEDED(link->GetArguments(buffer, MAX_PATH)))
            arguments = buffer;
        buffer[0] = 0;
        if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH)))
            workingDirectory = buffer;
    }
    catch (const std::exception &)
    {
        XLog::Error(L"GetShortcutPath",
                    L"Common error: " + path + L" " + Rtl::ExceptionMessage(std::current_exception()));
        target.clear();
    }
}

namespace FolderTesting
{

// Each case may leave -1 for the last line to replace. "C:" is asked about as "C:\" because a bare
// drive letter means the current folder on that drive. "\\server\share\a.txt" asks only for
// ".txt", while "\\server\share" has no extension and ends with the folder icon.
int IconIndexForPath(const std::wstring &path, IIconLookup &lookup)
{
    int icon = -1;
    if (path.empty())
        icon = lookup.ComputerIcon();
    else if (path.starts_with(L"\\\\"))
    {
        // Network paths are not asked about: a slow or absent server would hold the menu.
        const std::wstring extension(Rtl::ExtractFileExt(path));
        if (!extension.empty())
            icon = lookup.ExtensionIcon(extension);
    }
    else if (path.size() == 2 && path[1] == L':')
        icon = lookup.IsCdDrive(path) ? lookup.CdDriveIcon() : lookup.PathIcon(path + L"\\");
    else if (!lookup.SpecialFolderIcon(path, icon))
    {
        // A path without an icon of its own, such as a file that is gone, is judged by its
        // extension: "C:\Data\a.txt" then asks for ".txt".
        icon = lookup.PathIcon(path);
        if (icon < 0)
        {
            const std::wstring extension(Rtl::ExtractFileExt(path));
            if (!extension.empty())
                icon = lookup.ExtensionIcon(extension);
        }
    }
    return icon < 0 ? lookup.FolderIcon() : icon;
}

bool ForegroundFullScreen(const TForegroundMetrics &m, bool &last)
{
    // A hung program's ghost, or a window we cannot measure, tells nothing new.
    if (!m.HasWindow || m.ClassName == L"Ghost")
        return last;
    // The shell's desktop windows cover the screen without being an application, so the class
    // decides before any size is compared.
    if (m.ClassName == L"Progman" || m.ClassName == L"WorkerW" || m.ClassName == L"ImmersiveLauncher" ||
        m.ClassName == L"wxWindow@0068CE98NR")
        return last = false;
    if (!m.RectKnown)
        return last;
    // A maximised window with a sizing border usually begins a little outside the screen, for
    // example at (-8, -8), and so is not taken for full screen.
    if (m.Window.left != 0 || m.Window.top != 0)
        return last = false;
    // On a 1920 x 1080 monitor a window of 1920 x 1040 fails here; one of equal or larger size
    // passes.
    if (m.Monitor.right - m.Monitor.left > m.Window.right - m.Window.left ||
        m.Monitor.bottom - m.Monitor.top > m.Window.bottom - m.Window.top)
        return last = false;
    // With an auto-hiding taskbar an ordinary window covers the screen too; only one that stays above
    // the taskbar is full screen.
    if (m.AutoHideTaskbar)
        return last = (m.ExStyle & WS_EX_TOPMOST) != 0 || (m.Style & WS_POPUP) != 0;
    return last = true;
}

int TaskbarPosition(const TTaskbarMetrics &m, int &size, int &remembered, bool *trayNeeded)
{
    // The work area and the taskbar window are measured against the primary screen, whose origin is
    // (0, 0) in screen coordinates; a monitor left of or above it moves the virtual screen's origin,
    // not the primary one's.
    const RECT &wa = m.WorkArea;
    const POINT c = m.CursorKnown ? m.Cursor : POINT{0, 0};
    int edge = 2;
    size = 0;
    // A top or side taskbar is read from the work area only while the cursor is in the half next
    // to it. With a 40-pixel taskbar on top of a 1920 x 1080 screen the work area is 1040 high, so
    // a cursor above y = 520 gives edge 1 and size 40.
    if (wa.top > 0 && (wa.bottom - wa.top) / 2 > c.y)
    {
        edge = 1;
        size = wa.top;
    }
    else if (wa.left > 0 && (wa.right - wa.left) / 2 > c.x)
    {
        edge = 3;
        size = wa.left;
    }
    else if (wa.right != m.ScreenWidth && (wa.right - wa.left) / 2 < c.x)
    {
        edge = 4;
        size = m.ScreenWidth - wa.right;
    }
    else
        size = m.ScreenHeight - wa.bottom;
    // The work area says nothing (the cursor lies on the other half, or the taskbar hides itself):
    // the taskbar window's own place decides.
    if (trayNeeded)
        *trayNeeded = size == 0;
    // With the same top taskbar and the cursor at y = 900, the last branch above computes 1080 -
    // 1080 = 0. The taskbar rectangle (0, 0, 1920, 40) then fails the bottom and right tests,
    // reaches the full width and gives edge 1, size 40; (0, 0, 60, 1080) would end as edge 3.
    if (size == 0 && m.TrayKnown)
    {
        const RECT &r = m.Tray;
        if (r.top > 0)
        {
            edge = 2;
            size = r.bottom - r.top;
        }
        else if (r.left > 0)
        {
            edge = 4;
            size = r.right - r.left;
        }
        else if (r.top == 0 && r.right == m.ScreenWidth)
        {
            edge = 1;
            size = r.bottom - r.top;
        }
        else
        {
            edge = 3;
            size = r.right - r.left;
        }
    }
    if (size != 0)
        return remembered = edge;
    // Nothing could be measured: the caller gets a nominal thickness and the last known edge, and
    // remembered stays as it was.
    size = 50;
    return remembered;
}

} // namespace FolderTesting
