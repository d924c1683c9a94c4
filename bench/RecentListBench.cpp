// What the recent-folder list costs against a bare sort, side by side in one run, rounds interleaved,
// medians: joining 20 dialog folders, 10 media, 10 pins and 10 folders of the main program's block
// into the sorted and cut list; against a copy and plain sort by time of the same 50 records. The
// former way of sorting and cutting (lower-casing each row on the way and looking keys up one by one)
// runs beside them, and the bench checks that both give the same list.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Folder/Model/MenuRecent.h"
#include "Platform/Runtime/Strings.h"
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

// The former sort and cut, kept here to be measured against.
void FormerSortAndUniqulize(std::vector<TRecentFolder> &list, DWORD now)
{
    std::stable_sort(list.begin(), list.end(),
                     [now](const TRecentFolder &a, const TRecentFolder &b) { return RecentFolderBefore(a, b, now); });
    std::vector<TRecentFolder> result;
    std::vector<std::wstring> taken;
    size_t rows = 0;
    for (TRecentFolder &entry : list)
    {
        const std::wstring path = Rtl::LowerCase(entry.Path);
        const bool seen = std::find(taken.begin(), taken.end(), path) != taken.end();
        if (entry.FavoriteType != ftRecentPin)
        {
            if (rows >= MaxRecentRows || seen)
                continue;
            ++rows;
        }
        else if (seen)
        {
            auto earlier = std::find_if(result.begin(), result.end(),
                                        [&](const TRecentFolder &r) { return Rtl::LowerCase(r.Path) == path; });
            if (earlier != result.end())
                result.erase(earlier);
        }
        taken.push_back(path);
        result.push_back(std::move(entry));
    }
    list = std::move(result);
}

// The former join: every source copied into one list, then the former sort and cut.
std::vector<TRecentFolder> FormerJoin(TRecentSources sources, DWORD now)
{
    std::vector<TRecentFolder> list = std::move(sources.Dialogs);
    list.insert(list.end(), sources.Media.begin(), sources.Media.end());
    list.insert(list.end(), sources.Pins.begin(), sources.Pins.end());
    for (TOpenFolder &folder : sources.OpenFolders)
        list.push_back({std::move(folder.Caption), std::move(folder.Path), folder.LastActive, ftRecentQuorvelle});
    FormerSortAndUniqulize(list, now);
    return list;
}

bool Same(const std::vector<TRecentFolder> &a, const std::vector<TRecentFolder> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TRecentFolder &x, const TRecentFolder &y) {
        return x.Caption == y.Caption && x.Path == y.Path && x.Opened == y.Opened && x.FavoriteType == y.FavoriteType;
    });
}

} // namespace

int main()
{
    const DWORD now = 10000000;
    const TRecentSources sources = Sources(now);
    const std::vector<TRecentFolder> flat = Flat(sources);
    if (!Same(JoinRecentFolders(sources, nullptr, now), FormerJoin(sources, now)))
    {
        printf("the list differs from the former one\n");
        return 1;
    }
    std::vector<double> ours, former, bare;
    size_t sink = 0;
    for (int round = 0; round < Rounds; ++round)
    {
        auto start = Clock::now();
        for (int i = 0; i < Builds; ++i)
            sink += JoinRecentFolders(sources, nullptr, now).size();
        ours.push_back(Ms(start, Clock::now()) / Builds);

        start = Clock::now();
        for (int i = 0; i < Builds; ++i)
            sink += FormerJoin(sources, now).size();
        former.push_back(Ms(start, Clock::now()) / Builds);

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
    const double o = Median(ours), f = Median(former), b = Median(bare);
    printf("recent list of 50 records: ours %.4f ms (ratio %.2f), former %.4f ms (ratio %.2f), bare sort %.4f ms "
           "(sink %zu)\n",
           o, Ratio(o, b), f, Ratio(f, b), b, sink);
    return 0;
}
