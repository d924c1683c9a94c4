/*
 * Joins the recent folders of five sources into one list and turns that list into favourites for a
 * menu. FillRecentFavorites calls CreateCurrentFoldersSubmenu, which reads the sources and hands
 * them to JoinRecentFolders to be joined, sorted and cut. The folders open in the main program
 * come from a shared memory block that is mapped, read and closed again at each call. The tick and
 * the block name can be replaced through two variables that the testing functions set.
 */
#include "Folder/Model/MenuRecent.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

#include "Common/Logger.h"
#include "Folder/ListHost.h"
#include "Folder/Model/CurrentFolders.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Model/MediaDrives.h"
#include "Folder/Model/Pins.h"

namespace
{

std::function<DWORD()> tickSource;
std::wstring blockName;

constexpr wchar_t LogName[] = L"CreateCurrentFoldersSubmenu";

} // namespace

std::vector<TRecentFolder> JoinRecentFolders(TRecentSources sources, HWND exceptHandle, DWORD now)
{
    std::vector<TRecentFolder> list = std::move(sources.Dialogs);
    list.reserve(list.size() + sources.Media.size() + sources.Pins.size() + sources.OpenFolders.size() +
                 sources.Windows.size());
    list.insert(list.end(), std::make_move_iterator(sources.Media.begin()),
                std::make_move_iterator(sources.Media.end()));
    list.insert(list.end(), std::make_move_iterator(sources.Pins.begin()), std::make_move_iterator(sources.Pins.end()));
    // An open folder goes into the sort with its LastActive tick, while a window below is given 0.
    for (TOpenFolder &folder : sources.OpenFolders)
        list.push_back({std::move(folder.Caption), std::move(folder.Path), folder.LastActive, ftRecentQuorvelle});
    // A null exceptHandle leaves nothing out, not even a window whose own handle is null.
    for (TZivuvuruWindow &window : sources.Windows)
        if (window.Handle != exceptHandle || exceptHandle == nullptr)
            list.push_back({std::move(window.Caption), std::move(window.Path), 0, ftRecentZivuvuru});
    RecentsSortAndUniqulize(list, now);
    return list;
}

std::vector<TOpenFolder> ReadOpenFoldersBlock(const std::wstring &name, const wchar_t *logName)
{
    const wchar_t *const LogName = logName ? logName : ::LogName;
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping)
    {
        // Read before any logging, which could overwrite it.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            XLog::Error(LogName, L"Not found");
        else
            XLog::Error(LogName, L"OpenFileMapping fail", L"", error);
        return {};
    }
    // A length of 0 maps the block up to its end, whatever its size; asking for
    // sizeof(TOpenFoldersBlock) could fail on a smaller one.
    const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view)
    {
        XLog::Error(LogName, L"MapViewOfFile fail", L"", GetLastError());
        CloseHandle(mapping);
        return {};
    }
    // A block made smaller by someone else is read only as far as it goes.
    MEMORY_BASIC_INFORMATION info{};
    // RegionSize counts whole pages from the start of the view, so with 4096-byte pages a 100-byte
    // block gives 4096. The minimum below keeps the span within both the mapped pages and the
    // struct. A failed query gives 0 and so an empty span.
    const size_t mapped = VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
    std::vector<TOpenFolder> folders =
        ReadOpenFolders({static_cast<const std::byte *>(view), std::min(mapped, sizeof(TOpenFoldersBlock))});
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return folders;
}

std::vector<TRecentFolder> CreateCurrentFoldersSubmenu(bool mainProgramFound, HWND exceptHandle, bool includeCurrent)
{
    TRecentSources sources;
    sources.Dialogs = ExternalDialogsGetRecent(exceptHandle);
    AppendMediaRecent(sources.Media);
    AppendPins(sources.Pins);
    if (includeCurrent)
    {
        // The main program lists its own folders from its panes, not from its block.
        if (mainProgramFound && FolderListHost().RecentReadsOpenFoldersBlock())
            sources.OpenFolders = ReadOpenFoldersBlock(blockName.empty() ? OpenFoldersMappingName : blockName);
        sources.Windows = CurrentFolders::Windows();
    }
    // The tick is taken after the sources were read, so a folder stamped while they were gathered
    // is not ahead of it.
    return JoinRecentFolders(std::move(sources), exceptHandle, tickSource ? tickSource() : GetTickCount());
}

void FillRecentFavorites(TFavoriteCollection &collection, bool mainProgramFound, HWND exceptHandle, bool includeCurrent)
{
    // An entry that stayed as it was keeps its favourite: what is known of its path (a folder, there at
    // all) is not asked of the disk again at every refill, and a list finds the entry's row by it.
    std::unordered_multimap<std::wstring, TFavoritePtr> before;
    before.reserve(static_cast<size_t>(collection.Count()));
    for (const TFavoritePtr &favorite : collection)
        if (favorite)
            before.emplace(favorite->Path, favorite);
    // Has to follow the filling of the map: its shared pointers keep the old favourites alive once
    // the collection lets go of them.
    collection.Clear();
    for (const TRecentFolder &recent : CreateCurrentFoldersSubmenu(mainProgramFound, exceptHandle, includeCurrent))
    {
        TFavoritePtr favorite;
        // Paths are matched by exact case. A favourite that is reused leaves nullptr in the map,
        // so it never serves two rows: with one old favourite and two equal entries, the first
        // gets the old object and the second a new one.
        for (auto [it, end] = before.equal_range(recent.Path); it != end && !favorite; ++it)
        {
            const TFavorite *old = it->second.get();
            if (old && old->Caption == recent.Caption && old->ItemType == recent.FavoriteType &&
                old->ItemTypeInitial == recent.FavoriteType)
                favorite = std::exchange(it->second, nullptr);
        }
        if (!favorite)
        {
            favorite = std::make_shared<TFavorite>(recent.Caption, recent.Path, L"");
            favorite->ItemType = recent.FavoriteType;
            favorite->ItemTypeInitial = recent.FavoriteType;
            // A folder listed before in another kind (pinned now) is not asked of the disk again: its
            // row shows without the wait.
            for (auto [it, end] = before.equal_range(recent.Path); it != end; ++it)
                if (it->second)
                    favorite->TakeKnownAnswers(*it->second);
        }
        collection.Add(std::move(favorite));
    }
}

namespace MenuRecentTesting
{
void SetTick(std::function<DWORD()> tick)
{
    tickSource = std::move(tick);
}
void SetBlockName(const std::wstring &name)
{
    blockName = name;
}
} // namespace MenuRecentTesting
