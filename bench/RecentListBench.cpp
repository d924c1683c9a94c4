// What the recent-folder list costs against a bare sort, side by side in one run, rounds interleaved,
// medians: joining 20 dialog folders, 10 media, 10 pins and 10 folders of the main program's block
// into the sorted and cut list; against a copy and plain sort by time of the same 50 records.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Folder/MenuRecent.h"
#include "bench/BenchSupport.h"

namespace
{

using namespace BenchSupport;

constexpr int Rounds = 15;
constexpr int Builds = 2000;

TRecentSources Sources(DWORD now)
{
    TRecentSources sources;
    for (int i = 0; i < 20; ++i)
    {
        const std::wstring path = L"C:\\Users\\Someone\\Documents\\Dialog folder " + std::to_wstring(i);
        sources.Dialogs.push_back({L"Dialog folder " + std::to_wstring(i), path, now - 60000u * i, ftRecentDialog});
    }
    for (int i = 0; i < 10; ++i)
    {
        const std::wstring path = std::wstring(1, static_cast<wchar_t>(L'E' + i)) + L":\\";
        sources.Media.push_back({L"Medium " + std::to_wstring(i), path, now - 45000u * i, ftRecentMedia});
        sources.Pins.push_back({L"Pin " + std::to_wstring(i), L"C:\\Projects\\Pinned " + std::to_wstring(i),
                                now - 900000u * (i + 1), ftRecentPin});
        sources.OpenFolders.push_back(
            {L"Tab " + std::to_wstring(i), L"C:\\Work\\Open " + std::to_wstring(i), now - 30000u * i});
    }
    return sources;
}

std::vector<TRecentFolder> Flat(const TRecentSources &sources)
{
    std::vector<TRecentFolder> flat = sources.Dialogs;
    flat.insert(flat.end(), sources.Media.begin(), sources.Media.end());
    flat.insert(flat.end(), sources.Pins.begin(), sources.Pins.end());
    for (const TOpenFolder &f : sources.OpenFolders)
        flat.push_back({f.Caption, f.Path, f.LastActive, ftRecentQuorvelle});
    return flat;
}

} // namespace

int main()
{
    const DWORD now = 10000000;
    const TRecentSources sources = Sources(now);
    const std::vector<TRecentFolder> flat = Flat(sources);
    std::vector<double> ours, bare;
    size_t sink = 0;
    for (int round = 0; round < Rounds; ++round)
    {
        auto start = Clock::now();
        for (int i = 0; i < Builds; ++i)
            sink += JoinRecentFolders(sources, nullptr, now).size();
        ours.push_back(Ms(start, Clock::now()) / Builds);

        start = Clock::now();
        for (int i = 0; i < Builds; ++i)
        {
            std::vector<TRecentFolder> copy = flat;
            std::sort(copy.begin(), copy.end(),
                      [](const TRecentFolder &a, const TRecentFolder &b) { return a.Opened > b.Opened; });
            sink += copy.size();
        }
        bare.push_back(Ms(start, Clock::now()) / Builds);
    }
    const double o = Median(ours), b = Median(bare);
    printf("recent list of 50 records: ours %.4f ms, bare sort %.4f ms, ratio %.2f (sink %zu)\n", o, b, Ratio(o, b),
           sink);
    return 0;
}
