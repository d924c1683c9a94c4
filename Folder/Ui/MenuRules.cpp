/*
 * Works out, from plain values and without touching a window, where the menu stands, what a
 * target's kind offers and how a path is named to the shell. The functions keep no state and need
 * no order of calls. The flag bits that ParseWorkspaceStatus reads are the ones KindState tests
 * for wtQuorvelle.
 */
#include "Folder/Ui/MenuRules.h"

#include <algorithm>
#include <cwctype>

#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Settings.h"
#include "Platform/Runtime/Strings.h"

namespace MenuRules
{

// On a monitor from 0 to 1920, a menu 600 wide with a lead of 300 opened at x 1500 would start at
// 1505: the lead ends at 1805 and fits, the whole does not, so it moves to 1320 unflipped. At x
// 1700 the lead would end at 2005, so it flips to 1095.
TMenuPlacement PlaceMenu(POINT point, int width, int height, const RECT &monitor, int leadWidth)
{
    TMenuPlacement result;
    result.Left = point.x + 5;
    result.Top = point.y - height / 2;
    // With the lead equal to the whole width the shifting case below cannot arise: the menu either
    // fits or flips.
    if (leadWidth < 0 || leadWidth > width)
        leadWidth = width;
    if (result.Left + leadWidth > monitor.right)
    {
        result.Left = point.x - width - 5;
        result.Flipped = true;
    }
    else if (result.Left + width > monitor.right)
        result.Left = std::max(static_cast<int>(monitor.left), static_cast<int>(monitor.right) - width);
    // With a monitor from 0 to 1080 and a height of 400, a point at y 100 gives -100, raised to 0;
    // y 1000 gives 800, pulled up to 680.
    if (result.Top < monitor.top)
        result.Top = monitor.top;
    else if (result.Top + height > monitor.bottom)
        result.Top = monitor.bottom - height;
    return result;
}

// "6 C:\Work" gives flags 6 and the path C:\Work; "x C:\Work" gives flags 0 and the same path.
TWorkspaceStatus ParseWorkspaceStatus(const std::wstring &text)
{
    TWorkspaceStatus status;
    const std::wstring trimmed = Rtl::Trim(text);
    const size_t blank = trimmed.find(L' ');
    // Without a blank the whole text is taken as flags and the path stays empty.
    const std::wstring flags = trimmed.substr(0, blank);
    // Digits beyond what an int holds are no flags anyone sends: they stop the reading.
    for (size_t i = 0; i < flags.size() && i < 9 && flags[i] >= L'0' && flags[i] <= L'9'; ++i)
        status.Flags = status.Flags * 10 + (flags[i] - L'0');
    if (blank != std::wstring::npos)
    {
        status.Path = Rtl::Trim(trimmed.substr(blank + 1));
        if (status.Path.size() > 260)
            status.Path.resize(260);
    }
    return status;
}

TKindState KindState(TWindowType kind, int statusFlags, const TFolderSettings &settings, int rowHeight)
{
    TKindState state;
    switch (kind)
    {
    case wtZivuvuru:
        state.PathSource = TPathSource::ZivuvuruWindow;
        state.AllowTab = true;
        state.ShowRecent = true;
        state.RefreshPaths = true;
        state.ReservedWidth = rowHeight * settings.NewTab;
        break;
    case wtQuorvelle:
        state.PathSource = TPathSource::WorkspaceStatus;
        state.AllowTab = true;
        state.AllowVertical = (statusFlags & 2) != 0;
        state.AllowHorizontal = (statusFlags & 4) != 0;
        state.ShowRecent = true;
        // The split permissions must be set before this, as they count as 0 or 1. With a row
        // height of 20, all three settings 1 and status flags 2, the width is 20 * (1 + 1 + 0) =
        // 40.
        state.ReservedWidth = rowHeight * (settings.NewTab + settings.VertSplit * state.AllowVertical +
                                           settings.HorzSplit * state.AllowHorizontal);
        break;
    case wtOpenSaveDialog:
    case wtOfficeDialog:
        state.PathSource = TPathSource::Dialog;
        state.ShowRecent = true;
        state.RefreshPaths = true;
        break;
    case wtDesktop:
    case wtTaskbar:
        state.AllowWorkspace = true;
        state.ShowRecent = true;
        state.RefreshPaths = true;
        state.ReservedWidth = rowHeight * settings.Workspace;
        break;
    case wtBrowseFolder:
    case wtBrowseFolderInno:
        state.ShowRecent = true;
        state.RefreshPaths = true;
        break;
    // These keep the defaults: no path source, no recent list, no reserved width.
    case wtUnknown:
    case wtMenuItself:
        break;
    }
    return state;
}

TWindowType ClickKind(TWindowType kind, uint8_t folderButton)
{
    return folderButton == fbWorkspace ? wtDesktop : kind;
}

// Only the path is lowered here, so the names must arrive in lower case or they never match.
std::wstring ShellNameForPath(const std::wstring &path, const TSpecialNames &names)
{
    const std::wstring lower = Rtl::LowerCase(path);
    if (lower.empty() || lower == names.Computer)
        return L"shell:mycomputerfolder";
    const std::pair<const std::wstring *, const wchar_t *> map[] = {
        {&names.Libraries, L"shell:Libraries"},
        {&names.Network, L"shell:NetworkPlacesFolder"},
        {&names.ControlPanel, L"shell:ControlPanelFolder"},
        {&names.RecycleBin, L"shell:RecycleBinFolder"},
        {&names.Profile, L"shell:Profile"},
        {&names.HomeGroup, L"shell:HomeGroupFolder"},
    };
    for (const auto &[name, shellName] : map)
        if (!name->empty() && lower == *name)
            return shellName;
    // Returns the path as it was passed, not the lowered copy.
    return path;
}

} // namespace MenuRules
