/*
 * Routes the folder menu's reads and writes of a target window to the code that fits its kind.
 * Reading goes through TargetPath, which picks the reader by window kind. The three setters share
 * one recorder: while it is set, each hands it the call and returns before touching the window.
 * ShellNames gathers special-folder names for the menu's rules.
 */
#include "Folder/Targets/MenuTargets.h"

#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Folder/Targets/DialogPath.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "Platform/Runtime/Strings.h"

namespace
{
std::function<void(const std::wstring &, HWND, const std::wstring &)> recorder;

bool Recorded(const wchar_t *call, HWND window, const std::wstring &path)
{
    // True tells the setter that the call has been consumed; an empty recorder lets it go on to
    // the real window.
    if (!recorder)
        return false;
    recorder(call, window, path);
    return true;
}
} // namespace

namespace MenuTargets
{

std::wstring TargetPath(TWindowType kind, HWND window)
{
    std::wstring path;
    switch (kind)
    {
    case wtZivuvuru:
        GetZivuvuruPath(window, path);
        break;
    case wtOpenSaveDialog:
    case wtOfficeDialog:
        GetDialogPath(window, path);
        break;
    default:
        break;
    }
    // A kind without a reader leaves path empty, and the marker for an unknown folder becomes
    // empty too, so callers test one value only.
    return path == NoPathEntered ? std::wstring() : path;
}

void SetZivuvuruPath(HWND window, const std::wstring &path)
{
    if (Recorded(L"zivuvuru", window, path))
        return;
    XFolderNavigate::SetPath(window, GetZivuvuruComponent(window), path, true);
}

void SetDialogFolder(HWND dialog, const std::wstring &path)
{
    if (Recorded(L"dialog", dialog, path))
        return;
    SetDialogPath(dialog, path);
}

void SetBrowseFolder(HWND dialog, const std::wstring &path)
{
    if (Recorded(L"browse", dialog, path))
        return;
    SetBrowseDialogPath(dialog, path);
}

MenuRules::TSpecialNames ShellNames()
{
    // Runs before the map is fetched, so the names below are read after the collection.
    CollectSpecialFolders(false, false);
    const SpecialFolderMap &map = GetSpecialFolderMap();
    MenuRules::TSpecialNames names;
    // Only the computer name is lowercased here; the others are passed as the map holds them.
    names.Computer = Rtl::LowerCase(GetMyComputerName());
    names.Libraries = map.librariesName;
    names.Network = map.networkPath;
    names.ControlPanel = map.controlPanelName;
    names.RecycleBin = map.recycleBinPath;
    names.Profile = map.profileName;
    names.HomeGroup = map.homegroupName;
    return names;
}

} // namespace MenuTargets

namespace MenuTargetsTesting
{
void SetRecorder(std::function<void(const std::wstring &call, HWND window, const std::wstring &path)> r)
{
    recorder = std::move(r);
}
} // namespace MenuTargetsTesting
