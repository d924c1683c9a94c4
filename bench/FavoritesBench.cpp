// Loading and saving a "favorites.ini" of 1,000 entries (a few groups, parameters, administrator flags)
// through the favourites collection, against a bare parse and write of the same file with the
// in-memory INI file. The collection's round trip also takes the shared file's mutex, checks whether the
// other program wrote meanwhile, keeps the previous copy and moves the new file in. The files lie in a
// folder under the temporary folder, removed at the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Folder/Model/Collection.h"
#include "Folder/Model/Settings.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "bench/BenchSupport.h"

namespace
{

constexpr int kEntries = 1000;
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

void WriteSample(const std::wstring &fileName)
{
    Rtl::MemIniFile ini;
    for (int i = 0; i < kEntries; ++i)
    {
        const std::wstring s = Rtl::IntToStr(i);
        const bool group = i % 100 == 0;
        ini.WriteString(s, L"Path", group ? L"" : L"C:\\Users\\someone\\Projects\\Folder number " + s);
        ini.WriteString(s, L"Caption", (group ? L"Group " : L"Folder number ") + s);
        if (i % 7 == 0 && !group)
            ini.WriteString(s, L"AsAdmin", L"1");
        if (i % 5 == 0 && !group)
            ini.WriteString(s, L"Params", L"/open \"" + s + L"\"");
        ini.WriteInteger(s, L"ItemType", group ? 3 : 0);
        ini.WriteInteger(s, L"GroupIndex", group ? 1 + i / 100 : (i % 3 == 0 ? 1 + i / 100 : 0));
    }
    ini.WriteString(L"IntegrityCheckingSignature", L"Finish", L"Success");
    ini.SaveToFile(fileName);
}

void Load()
{
    FolderCollectionTesting::Reset();
    sink += static_cast<size_t>(FolderCollection::GetFavoriteCollection().Count());
}

void Save()
{
    if (!FolderCollection::SaveFolderConfiguration())
        std::printf("save failed\n");
}

void Bare(const std::wstring &fileName, const std::wstring &copyName)
{
    Rtl::MemIniFile ini(fileName);
    Rtl::StringList sections;
    ini.ReadSections(sections);
    sink += sections.Count();
    ini.SaveToFile(copyName);
}

} // namespace

int main()
{
    const std::wstring folder = BenchSupport::RunFolder(L"qz-favorites-bench");
    FolderConfigurationFolder = folder;
    LinksFolder.clear();
    const std::wstring fileName = folder + L"favorites.ini";
    WriteSample(fileName);

    Load();
    Save();
    Bare(fileName, folder + L"bare.ini");
    std::vector<double> product, bare, loads;
    for (int r = 0; r < kRounds; ++r)
    {
        LARGE_INTEGER a, m, b, c;
        QueryPerformanceCounter(&a);
        Load();
        QueryPerformanceCounter(&m);
        Save();
        QueryPerformanceCounter(&b);
        Bare(fileName, folder + L"bare.ini");
        QueryPerformanceCounter(&c);
        product.push_back(Ms(a, b));
        loads.push_back(Ms(a, m));
        bare.push_back(Ms(b, c));
    }
    const double p = Median(product);
    const double q = Median(bare);
    std::printf("favorites.ini of %d entries, median of %d rounds\n", kEntries, kRounds);
    std::printf("collection load + save:   %8.2f ms\n", p);
    std::printf("  of which the load:      %8.2f ms\n", Median(loads));
    std::printf("bare MemIniFile parse+write: %5.2f ms\n", q);
    std::printf("ratio:                    %8.2f\n", p / q);

    FolderCollectionTesting::Reset();
    BenchSupport::RemoveFolder(folder);
    return sink == 0 ? 1 : 0;
}
