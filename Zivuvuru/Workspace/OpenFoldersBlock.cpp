#include "Zivuvuru/Workspace/OpenFoldersBlock.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

constexpr wchar_t Tag[] = L"CollectActivePaths";
// Without a pane activation or a closing since the last run, the block stays as it is this long.
constexpr uint64_t RecomputeInterval = 300000;

// The block's mapping and view, kept for the life of the process and released at its end.
class TBlockMapping
{
  public:
    ~TBlockMapping()
    {
        Release();
    }
    // The view, mapping the block on first use; null (logged) when that fails.
    std::byte *View()
    {
        if (view_)
            return view_;
        if (!mapping_)
        {
            mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              sizeof(TOpenFoldersBlock), OpenFoldersMappingName));
            const DWORD error = GetLastError();
            if (!mapping_)
            {
                XLog::Error(Tag, L"CreateFileMapping fail", OpenFoldersMappingName, error);
                return nullptr;
            }
            // Someone made it before this process: a reader sees whatever that one put there.
            if (error == ERROR_ALREADY_EXISTS)
                XLog::Info(L"CollectActivePaths: the mapping existed before", OpenFoldersMappingName);
        }
        view_ = static_cast<std::byte *>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, 0));
        if (!view_)
        {
            XLog::Error(Tag, L"MapViewOfFile fail", OpenFoldersMappingName, GetLastError());
            return nullptr;
        }
        // A mapping of this name made elsewhere keeps its own size; the records must not be written
        // past its end.
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(view_, &region, sizeof(region)) != sizeof(region) ||
            region.RegionSize < sizeof(TOpenFoldersBlock))
        {
            XLog::Error(Tag, L"The mapping is too small",
                        std::wstring(OpenFoldersMappingName) + L" " + std::to_wstring(region.RegionSize));
            Release();
        }
        return view_;
    }
    void Release()
    {
        if (view_)
            UnmapViewOfFile(view_);
        view_ = nullptr;
        mapping_.Reset();
    }

  private:
    Rtl::UniqueHandle mapping_;
    std::byte *view_ = nullptr;
};

TBlockMapping block;
bool hasRun = false;
uint64_t lastRecompute = 0;

bool IsDriveOrNetworkPath(const std::wstring &path)
{
    if (path.size() == 2 && path[1] == L':')
        return true;
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return true;
    return Rtl::IsDoubleBackslashPath(path);
}

// Folders inside an archive, and the archive itself, are not folders a menu can open elsewhere.
bool IsArchivePath(const std::wstring &path)
{
    const std::wstring lowered = Rtl::LowerCase(path);
    return lowered.find(L".zip\\") != std::wstring::npos || Rtl::LowerCase(Rtl::ExtractFileExt(path)) == L".zip";
}

struct TCandidate
{
    TOpenFolder Folder;
    uint64_t LastActive;
};

std::vector<TCandidate> Candidates()
{
    std::vector<TCandidate> candidates;
    TWorkspaceList *list = GetWorkspaces();
    if (!list)
        return candidates;
    for (const auto &item : *list)
    {
        TfrmWorkspace *workspace = item->Workspace;
        if (!workspace || !workspace->Visible())
            continue;
        for (TGridPosition position : GridCellOrder)
        {
            TfrmTabs *tabs = workspace->TabsAt(position);
            if (!tabs || !tabs->Visible())
                continue;
            for (int i = 0; i < tabs->GetCount(); ++i)
            {
                TTabZivuvuruBrige *brige = tabs->Brige(i);
                TZivuvuruInstance *zivuvuru = brige ? brige->ZivuvuruInstance : nullptr;
                if (!zivuvuru || !zivuvuru->IsFolder())
                    continue;
                std::wstring path = zivuvuru->Path();
                // A path too long for its field is left out here, so that it takes no place of the ten.
                if (path.size() >= OpenFoldersPathUnits || IsArchivePath(path) || !IsDriveOrNetworkPath(path))
                    continue;
                std::wstring caption = brige->Tab ? brige->Tab->Caption() : std::wstring();
                candidates.push_back(
                    {{caption, path, static_cast<uint32_t>(zivuvuru->LastActive())}, zivuvuru->LastActive()});
            }
        }
    }
    return candidates;
}

} // namespace

void CollectActivePaths()
{
    const uint64_t now = Rtl::TickCount64();
    if (hasRun && LastZivuvuruActivation < lastRecompute && now - lastRecompute < RecomputeInterval)
        return;
    hasRun = true;
    lastRecompute = now;

    std::byte *view = block.View();
    if (!view)
        return;

    std::vector<TCandidate> candidates = Candidates();
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate &a, const TCandidate &b) { return a.LastActive > b.LastActive; });
    std::vector<TOpenFolder> folders;
    std::vector<std::wstring> taken;
    for (TCandidate &candidate : candidates)
    {
        std::wstring lowered = Rtl::LowerCase(candidate.Folder.Path);
        if (std::find(taken.begin(), taken.end(), lowered) != taken.end())
            continue;
        if (folders.size() == static_cast<size_t>(OpenFoldersMaxRecords))
            break;
        taken.push_back(std::move(lowered));
        folders.push_back(std::move(candidate.Folder));
    }
    WriteOpenFolders(std::span<std::byte>(view, sizeof(TOpenFoldersBlock)), folders);
}

namespace OpenFoldersBlockTesting
{

void Reset()
{
    block.Release();
    hasRun = false;
    lastRecompute = 0;
}

} // namespace OpenFoldersBlockTesting
