// Loading 100 workspace files (4 cells of 10 tabs each): the workspace list and every workspace's
// snapshot, as a start-up with all workspaces preloaded reads them, against a bare read and parse of
// the same files with the in-memory INI file. Beside them, in the same rounds: the list alone, the
// snapshots read from the files again after the list (each file read twice), the crash-safe
// loader alone over the files, the list's reading of the folder alone (every file loaded and checked,
// the parsed files held until it returns) and the snapshots taken from files parsed beforehand (no
// file work), which together show where the time goes. The files lie in a folder under the temporary
// folder, removed at the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/WorkspaceFiles.h"
#include "Common/XFile.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "bench/BenchSupport.h"

namespace
{

constexpr int kFiles = 100;
constexpr int kTabs = 10;
constexpr int kRounds = 30;

double Ms(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t sink = 0;

TWorkspaceSnapshot Sample(int n)
{
    TWorkspaceSnapshot s;
    s.Name = L"Workspace number " + std::to_wstring(n);
    s.WidthFavorites = 180;
    s.Width = 1200;
    s.Height = 800;
    s.Left = 40;
    s.Top = 30;
    s.IconIndex = 1 + n % 26;
    s.FavoritesHeight = 300;
    s.RecentHeight = 200;
    for (int c = 0; c < WorkspaceCellCount; ++c)
    {
        TWorkspaceCell &cell = s.Cells[c];
        cell.Width = 600;
        cell.IsActive = c == 0;
        cell.ActiveTab = 3;
        for (int t = 0; t < kTabs; ++t)
        {
            const std::wstring folder = L"Folder " + std::to_wstring(c) + L"-" + std::to_wstring(t);
            cell.Tabs.push_back({folder, L"C:\\Users\\Someone\\Documents\\Projects\\" + folder});
        }
    }
    return s;
}

// The list as the first GetWorkspaces reads it, then every listed workspace's snapshot.
void LoadWorkspaces()
{
    WorkspaceListTesting::Reset();
    for (const auto &item : *GetWorkspaces())
    {
        TWorkspaceSnapshot s;
        if (ReadWorkspace(item->ID, s))
            sink += s.Cells[3].Tabs.size();
    }
}

// The same with every snapshot read from its file again.
void LoadWorkspacesReadingTwice()
{
    WorkspaceListTesting::Reset();
    for (const auto &item : *GetWorkspaces())
    {
        TWorkspaceSnapshot s;
        if (ReadWorkspaceFile(WorkspaceFileName(item->ID), s))
            sink += s.Cells[3].Tabs.size();
    }
}

void CrashSafeLoad(const std::vector<std::wstring> &names)
{
    for (const std::wstring &name : names)
        sink += CheckAndLoadConfiguration(name)->ReadString(L"RightBottom-9", L"Path").size();
}

void BareParse(const std::vector<std::wstring> &names)
{
    for (const std::wstring &name : names)
    {
        Rtl::MemIniFile ini(name);
        sink += ini.ReadString(L"RightBottom-9", L"Path").size();
    }
}

} // namespace

int main()
{
    const std::wstring folder = BenchSupport::RunFolder(L"qz-workspace-files-bench");
    ZivuvuruConfigurationFolder = folder;

    std::vector<std::wstring> names;
    for (int n = 1; n <= kFiles; ++n)
    {
        const std::wstring id = Rtl::Format(L"%.3d", {n});
        names.push_back(WorkspaceFileName(id));
        if (!WriteWorkspaceFile(names.back(), Sample(n)))
        {
            std::printf("could not write %ls\n", names.back().c_str());
            return 1;
        }
    }

    // Parsed once, for the snapshots without file work.
    std::vector<std::unique_ptr<Rtl::MemIniFile>> parsed;
    for (const std::wstring &name : names)
        parsed.push_back(std::make_unique<Rtl::MemIniFile>(name));

    // One round of each first, so that both find the files in the system's cache.
    LoadWorkspaces();
    LoadWorkspacesReadingTwice();
    CrashSafeLoad(names);
    BareParse(names);
    std::vector<double> product, bare, listOnly, twice, loader, folderRead, snapshotsOnly;
    for (int r = 0; r < kRounds; ++r)
    {
        LARGE_INTEGER a, b, c, d, e, f, g, h;
        QueryPerformanceCounter(&a);
        LoadWorkspaces();
        QueryPerformanceCounter(&b);
        BareParse(names);
        QueryPerformanceCounter(&c);
        WorkspaceListTesting::Reset();
        sink += GetWorkspaces()->size();
        QueryPerformanceCounter(&d);
        LoadWorkspacesReadingTwice();
        QueryPerformanceCounter(&e);
        CrashSafeLoad(names);
        QueryPerformanceCounter(&f);
        sink += ReadWorkspaceFiles(folder, TConfigLoad::Recover, L"WorkspaceFilesBench", false).size();
        QueryPerformanceCounter(&g);
        for (const auto &ini : parsed)
            sink += ReadWorkspaceSnapshot(*ini).Cells[3].Tabs.size();
        QueryPerformanceCounter(&h);
        product.push_back(Ms(a, b));
        bare.push_back(Ms(b, c));
        listOnly.push_back(Ms(c, d));
        twice.push_back(Ms(d, e));
        loader.push_back(Ms(e, f));
        folderRead.push_back(Ms(f, g));
        snapshotsOnly.push_back(Ms(g, h));
    }
    const double p = Median(product);
    const double q = Median(bare);
    const double t = Median(twice);
    const double l = Median(loader);
    std::printf("%d workspace files, 4 cells x %d tabs, median of %d rounds\n", kFiles, kTabs, kRounds);
    std::printf("list + snapshots:         %8.2f ms\n", p);
    std::printf("  of which the list:      %8.2f ms\n", Median(listOnly));
    std::printf("bare MemIniFile parse:    %8.2f ms\n", q);
    std::printf("ratio:                    %8.2f\n", p / q);
    std::printf("each file read twice:     %8.2f ms (ratio %.2f)\n", t, t / q);
    std::printf("crash-safe loader alone:  %8.2f ms (ratio %.2f)\n", l, l / q);
    const double r = Median(folderRead);
    const double n = Median(snapshotsOnly);
    std::printf("folder read (list loader):%8.2f ms (ratio %.2f)\n", r, r / q);
    std::printf("snapshots of parsed files:%8.2f ms (ratio %.2f)\n", n, n / q);

    BenchSupport::RemoveFolder(folder);
    return sink == 0 ? 1 : 0;
}
