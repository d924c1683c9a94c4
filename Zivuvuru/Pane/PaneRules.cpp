/*
 * Judges how far a listing has come and finds the way between paths, from the arguments given. A
 * poll begins with StartPopulatedPoll, then passes the same state to PopulatedPollTick until a
 * step says Complete. ListingMayPause and ChooseEmptinessCheck set network and removable places
 * apart from local folders, and FolderHasVisibleEntry reads the disk itself. The rest derive
 * child, root and parent paths and map view numbers to styles and sizes.
 */
#include "Zivuvuru/Pane/PaneRules.h"

#include <shobjidl.h>

#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"

TPopulatedPollState StartPopulatedPoll(uint32_t now, int startItemCount, int folderItemCount)
{
    TPopulatedPollState state;
    state.StartTick = now;
    state.StartItemCount = startItemCount;
    state.FolderItemCount = folderItemCount;
    return state;
}

bool ListingReachedFolderCount(int itemCount, int folderItemCount)
{
    return folderItemCount >= 0 && itemCount == folderItemCount;
}

TPopulatedPollStep PopulatedPollTick(TPopulatedPollState &state, uint32_t now, int itemCount,
                                     const std::function<bool()> &folderIsEmpty)
{
    TPopulatedPollStep step;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    uint32_t elapsed = now - state.StartTick;
    step.ShowLoadingLook = elapsed > PopulatedLoadingLookAfter;
    if (ListingReachedFolderCount(itemCount, state.FolderItemCount))
    {
        state.UnchangedTicks = itemCount == state.LastItemCount ? state.UnchangedTicks + 1 : 0;
        step.Complete = true;
    }
    else if (state.LastItemCount < 0 && state.StartItemCount > 0 && itemCount == state.StartItemCount)
    {
        // A negative LastItemCount means no tick has stored a count yet. Finding the nonzero start
        // count unchanged on that first tick completes at once; a start count of 0 proves nothing
        // and takes the slower checks below.
        state.UnchangedTicks = 1;
        step.Complete = true;
    }
    else if (itemCount == state.LastItemCount)
    {
        ++state.UnchangedTicks;
        // The == asks folderIsEmpty at one tick in a run of zero counts, not again at each later
        // one. If it says no, or is not given, the wait ends by PopulatedEmptyGiveUpAfter.
        if (itemCount == 0 && state.UnchangedTicks == PopulatedEmptyCheckTick && folderIsEmpty && folderIsEmpty())
            step.Complete = true;
        else if ((itemCount > 0 && elapsed > PopulatedItemsSettleAfter) ||
                 (itemCount == 0 && elapsed > PopulatedEmptyGiveUpAfter))
            step.Complete = true;
    }
    else
        state.UnchangedTicks = 0;
    state.LastItemCount = itemCount;
    return step;
}

namespace
{

// "\\server\share" or a path below it.
bool IsUncShareOrBelow(const std::wstring &path)
{
    if (!Rtl::IsDoubleBackslashPath(path))
        return false;
    size_t serverEnd = path.find(L'\\', 2);
    return serverEnd != std::wstring::npos && serverEnd > 2 && serverEnd + 1 < path.size() &&
           path[serverEnd + 1] != L'\\';
}

} // namespace

bool ListingMayPause(TJamSpecialFolder kind, const std::wstring &path, UINT driveType)
{
    if (kind == TJamSpecialFolder::sfNetwork || Rtl::IsDoubleBackslashPath(path))
        return true;
    return driveType == DRIVE_REMOTE || driveType == DRIVE_REMOVABLE || driveType == DRIVE_CDROM;
}

TEmptinessCheck ChooseEmptinessCheck(const TEmptinessInputs &inputs)
{
    // A quick search, like an active filter below, can leave no rows in a folder that has files,
    // so the folder itself is not consulted.
    if (inputs.QuickSearch)
        return TEmptinessCheck::ecEmpty;
    if (inputs.Filter > 0 && !inputs.DisableTillRefresh)
        return TEmptinessCheck::ecEmpty;
    switch (inputs.Kind)
    {
    case TJamSpecialFolder::sfRecycleBin:
        return TEmptinessCheck::ecRecycleBin;
    case TJamSpecialFolder::sfNetwork:
        return TEmptinessCheck::ecWait;
    case TJamSpecialFolder::sfNone:
    case TJamSpecialFolder::sfFileSystem:
        break;
    default:
        return TEmptinessCheck::ecEnumerate;
    }
    if (inputs.Path.empty())
        return TEmptinessCheck::ecEnumerate;
    if (Rtl::IsDoubleBackslashPath(inputs.Path))
        return TEmptinessCheck::ecWait;
    switch (inputs.DriveType)
    {
    case DRIVE_REMOTE:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
        return TEmptinessCheck::ecWait;
    default:
        return TEmptinessCheck::ecSearchFolder;
    }
}

bool FolderHasVisibleEntry(const std::wstring &folder)
{
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L"*.*";
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do
    {
        std::wstring_view name = data.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileW still moves on to the
        // next entry.
        if (name == L"." || name == L"..")
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0)
            found = true;
    } while (!found && FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

std::wstring ChildAfterGoingUp(const std::wstring &lastPath, const std::wstring &lastPathRaw, const std::wstring &path)
{
    if (lastPath.empty() || path.empty())
        return {};
    std::wstring lower = Rtl::LowerCase(path);
    // Just path is lowered here, so lastPath must already be in lower case to match. With lastPath
    // c:\work\src\lib and path C:\Work, the prefix is 7 long, the child starts at 8 and ends at
    // 11, which gives c:\work\src in the case of lastPathRaw: the direct child, not the deeper
    // folder.
    if (lastPath.size() <= lower.size() || !lastPath.starts_with(lower))
        return {};
    // The child's name starts after the separator; a drive root brings its own.
    size_t start = lower.size();
    if (lower.back() != L'\\')
    {
        if (lastPath[start] != L'\\')
            return {}; // "c:\ab\x" is no child of "c:\a"
        ++start;
    }
    if (start >= lastPath.size() || lastPath[start] == L'\\')
        return {};
    size_t end = lastPath.find(L'\\', start);
    if (end == std::wstring::npos)
        end = lastPath.size();
    // end is an index into lastPath, so the raw text is cut with it only when both have the same
    // length.
    const std::wstring &source = lastPathRaw.size() == lastPath.size() ? lastPathRaw : lastPath;
    return source.substr(0, end);
}

std::wstring PathDriveRoot(const std::wstring &path)
{
    if (Rtl::IsDoubleBackslashPath(path))
    {
        size_t serverEnd = path.find(L'\\', 2);
        if (serverEnd == std::wstring::npos)
            return path + L'\\';
        size_t shareEnd = path.find(L'\\', serverEnd + 1);
        // \\srv\share\dir and \\srv\share both give \\srv\share\, with the closing backslash.
        return (shareEnd == std::wstring::npos ? path : path.substr(0, shareEnd)) + L'\\';
    }
    if (Rtl::HasDriveLetter(path))
        return path.substr(0, 2) + L'\\';
    return {};
}

int NonConnectedPageKind(UINT driveType, const std::wstring &path)
{
    switch (driveType)
    {
    case DRIVE_NO_ROOT_DIR:
        return 0;
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
        return path.size() < 4 ? 0 : 2;
    default:
        return 1;
    }
}

std::wstring UpParentPath(const std::wstring &path)
{
    size_t pos = path.find_last_of(L"\\:");
    if (pos == std::wstring::npos)
        return {};
    std::wstring parent = path.substr(0, pos + 1);
    bool driveRoot = parent.size() <= 3 && Rtl::HasDriveLetter(parent);
    if (driveRoot)
    {
        if (parent.size() == 2)
            parent += L'\\';
        return parent;
    }
    if (parent.size() > 1 && parent.back() == L'\\')
        parent.pop_back();
    return parent;
}

std::optional<std::wstring> UpTargetFromPage(const std::wstring &path,
                                             const std::function<bool(const std::wstring &)> &directoryExists)
{
    if (Rtl::IsDoubleBackslashPath(path))
    {
        // Above the share there is no folder to open; a share or a folder in it is opened without
        // asking, as the navigation itself checks it off the main thread.
        std::wstring parent = UpParentPath(path);
        // From \\srv\share\a this gives \\srv\share; from \\srv\share the parent is \\srv, so the
        // answer is an empty string, not nullopt.
        return IsUncShareOrBelow(parent) ? parent : std::wstring();
    }
    std::wstring current = path;
    for (;;)
    {
        std::wstring parent = UpParentPath(current);
        if (parent.empty())
            return std::nullopt;
        if (directoryExists && directoryExists(parent))
            return parent;
        if (Rtl::IsDriveRoot(parent))
            return std::wstring();
        // A lone backslash is its own parent; without this test the loop would never end.
        if (parent == current)
            return std::nullopt;
        current = parent;
    }
}

bool LooksLikeFileSystemPath(const std::wstring &text)
{
    if (text.size() == 2 && text[1] == L':')
        return true;
    if (text.size() < 3)
        return false;
    if (text[1] == L':' && text[2] == L'\\')
        return true;
    if (Rtl::IsDoubleBackslashPath(text))
        return true;
    size_t slash = text.find(L'\\');
    // The backslash must be at index 4 or later: abcd\x passes, abc\x does not.
    return slash != std::wstring::npos && slash >= 4;
}

TViewModeChange ViewModeChange(int value, int imageSize, bool vistaOrLater)
{
    using namespace JamViewMode;
    TViewModeChange change;
    auto set = [&](int style, int size) {
        change.Valid = true;
        change.Style = style;
        change.SetIconSize = true;
        change.IconSize = size;
    };
    switch (value)
    {
    case 1:
        set(vmIcon, vistaOrLater ? imageSize : isMedium);
        break;
    case 2:
        set(vmSmallIcon, isSmall);
        break;
    case 3:
        set(vmList, isSmall);
        break;
    case 4:
        set(vmDetails, isSmall);
        break;
    case 5:
        set(vmThumbnail, isLarge);
        break;
    case 6:
        set(vmTile, isMedium);
        break;
    case 7:
        set(vmContent, isMedium);
        break;
    case -1:
        // SetIconSize is not set here, unlike in the numbered modes. An unlisted value leaves the
        // change as constructed.
        change.Valid = true;
        change.Style = vmAuto;
        break;
    default:
        break;
    }
    return change;
}

UINT FolderViewModeOfStyle(int style)
{
    using namespace JamViewMode;
    switch (style)
    {
    case vmIcon:
        return FVM_ICON;
    case vmSmallIcon:
        return FVM_SMALLICON;
    case vmList:
        return FVM_LIST;
    case vmDetails:
        return FVM_DETAILS;
    case vmThumbnail:
        return FVM_THUMBNAIL;
    case vmTile:
        return FVM_TILE;
    case vmContent:
        return FVM_CONTENT;
    default:
        // FVM_AUTO is -1 in the shell's enum, so the cast yields 0xFFFFFFFF.
        return static_cast<UINT>(FVM_AUTO);
    }
}

int IconSizePixels(int iconSize)
{
    using namespace JamViewMode;
    switch (iconSize)
    {
    case isSmall:
        return 16;
    case is32x32:
        return 32;
    case isMedium:
        return 48;
    case isLarge:
        return 96;
    default:
        return 256;
    }
}
