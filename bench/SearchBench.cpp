// Cost of the own file search over a tree of 10,000 files, against a bare recursive FindFirstFileW
// walk of the same tree that tests the names itself. The search runs on its worker while the main
// thread pumps, as in the search window, until the last batch has been handed over. The tree lies
// in a folder under the temporary folder and is removed at the end.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "Zivuvuru/Search/SearchWalk.h"

namespace
{

using BenchSupport::Clock;

const int Folders = 100;
const int FilesPerFolder = 100;

std::wstring BenchFolder()
{
    return BenchSupport::RunFolder(L"qz-search-bench");
}

// 100 folders of 100 files; every tenth file is a ".dll", the rest ".txt".
void MakeTree(const std::wstring &root)
{
    BenchSupport::RemoveFolder(root);
    CreateDirectoryW(root.c_str(), nullptr);
    for (int f = 0; f < Folders; ++f)
    {
        const std::wstring folder = root + L"folder " + std::to_wstring(f) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int i = 0; i < FilesPerFolder; ++i)
        {
            const std::wstring name = folder + L"file " + std::to_wstring(i) + (i % 10 == 0 ? L".dll" : L".txt");
            HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE)
            {
                DWORD written = 0;
                WriteFile(h, "0123456789", 10, &written, nullptr);
                CloseHandle(h);
            }
        }
    }
}

bool EndsWithDll(const wchar_t *name)
{
    const size_t n = wcslen(name);
    return n >= 4 && _wcsicmp(name + n - 4, L".dll") == 0;
}

// The plainest walk that answers the same question: every ".dll" below folder, full paths kept.
void BareWalk(const std::wstring &folder, std::vector<std::wstring> &found)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const wchar_t *name = data.cFileName;
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            BareWalk(folder + name + L"\\", found);
        else if (EndsWithDll(name))
            found.push_back(folder + name);
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

} // namespace

int main()
{
    Rtl::InitMainThread();
    OleInitialize(nullptr);

    const std::wstring root = BenchFolder();
    MakeTree(root);

    TSearchCriteria criteria;
    criteria.Folder = root;
    criteria.NameMasks = L"*.dll";

    const int rounds = 9;
    std::vector<double> ours, bare;
    size_t ourHits = 0, bareHits = 0;
    for (int round = 0; round < rounds; ++round)
    {
        {
            std::vector<std::wstring> found;
            const Clock::time_point start = Clock::now();
            BareWalk(root, found);
            bare.push_back(BenchSupport::Ms(start, Clock::now()));
            bareHits = found.size();
        }
        {
            TSearchWalk walk;
            size_t hits = 0;
            bool done = false;
            const Clock::time_point start = Clock::now();
            walk.Start(
                criteria, [&](std::vector<TSearchHit> &batch) { hits += batch.size(); }, [&](bool) { done = true; });
            BenchSupport::PumpUntil([&] { return done; });
            ours.push_back(BenchSupport::Ms(start, Clock::now()));
            ourHits = hits;
        }
    }
    BenchSupport::RemoveFolder(root);

    const double ourMs = BenchSupport::Median(ours);
    const double bareMs = BenchSupport::Median(bare);
    std::printf("Search of %d files (%d folders), median of %d rounds\n", Folders * FilesPerFolder, Folders, rounds);
    std::printf("  TSearchWalk (worker, batches, pumped): %8.2f ms  (%zu hits)\n", ourMs, ourHits);
    std::printf("  bare FindFirstFileW walk:              %8.2f ms  (%zu hits)\n", bareMs, bareHits);
    std::printf("  ratio: %.2fx (goal <= 1.5x)\n", BenchSupport::Ratio(ourMs, bareMs));
    OleUninitialize();
    return ourHits == bareHits ? 0 : 1;
}
