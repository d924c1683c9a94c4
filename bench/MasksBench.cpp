// Cost of matching file names against a mask list, against a hand-written test of the same question
// and the system's own matcher on the same names and masks.
#include <windows.h>

#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Masks.h"

namespace
{

// Joins 8 stems with 12 extensions into 96 names. Five extensions are .txt or .jpg in some case,
// so 40 names match the first mask list; .jpeg, .tx and .txt.bak are near misses that a sloppy
// comparison would let through.
std::vector<std::wstring> MakeNames()
{
    const wchar_t *stems[] = {L"readme",
                              L"IMG_2041",
                              L"Quarterly report 2023",
                              L"setup",
                              L"photo-from-the-trip",
                              L"a",
                              L"notes.old",
                              L"Very long file name with several words in it"};
    const wchar_t *extensions[] = {L".txt", L".TXT",     L".jpg", L".JPG", L".jpeg", L".png",
                                   L".exe", L".txt.bak", L"",     L".doc", L".Jpg",  L".tx"};
    std::vector<std::wstring> names;
    for (const wchar_t *stem : stems)
        for (const wchar_t *extension : extensions)
            names.push_back(std::wstring(stem) + extension);
    return names;
}

// The suffix must be given in lower case with its exact length, because only the name's characters
// are folded, and only A to Z. For "a.TXT" and ".txt" the last four characters fold to ".txt" and
// match.
bool EndsWithNoCase(const std::wstring &name, const wchar_t *suffix, size_t length)
{
    // Must come before the tail is taken: for the name "a" and length 4 the pointer below would
    // lie before the start of the string.
    if (name.size() < length)
        return false;
    const wchar_t *tail = name.data() + name.size() - length;
    for (size_t i = 0; i < length; ++i)
    {
        wchar_t c = tail[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + (L'a' - L'A'));
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The yardstick for "*.txt;*.jpg" and the reference for the hit counts, so it has to change
// together with that list. A .txt name is settled by the first comparison, all others pay for
// both.
bool PlainMatches(const std::wstring &name)
{
    return EndsWithNoCase(name, L".txt", 4) || EndsWithNoCase(name, L".jpg", 4);
}

// Averages over rounds times names, 1,920,000 calls for 20000 rounds of 96 names; names must not
// be empty, as their count is a divisor. The hits start from 0 at each call and add up over all
// rounds, which gives the test's result a use and main something to compare.
template <typename F> double NanosecondsPerCall(const std::vector<std::wstring> &names, int rounds, int &hits, F test)
{
    hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const auto &name : names)
            hits += test(name) ? 1 : 0;
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / (static_cast<double>(rounds) * names.size());
}

} // namespace

int main()
{
    const std::vector<std::wstring> names = MakeNames();
    const wchar_t *const maskList = L"*.txt;*.jpg";
    // Built once, outside the timed loops, while PathMatchSpecW is handed the list as text at
    // every call. The ratio therefore leaves out what construction costs.
    const TMasks masks(maskList);
    const int rounds = 20000;
    auto maskTest = [&](const std::wstring &n) { return masks.Matches(n); };
    auto systemTest = [&](const std::wstring &n) { return PathMatchSpecW(n.c_str(), maskList) != FALSE; };

    int maskHits = 0;
    int plainHits = 0;
    int systemHits = 0;
    // Warm-up so every loop runs on paged-in code and filled tables.
    NanosecondsPerCall(names, 100, maskHits, maskTest);
    NanosecondsPerCall(names, 100, plainHits, PlainMatches);
    NanosecondsPerCall(names, 100, systemHits, systemTest);

    // These calls reset the counts left by the warm-up, so the totals below belong to the timed
    // rounds alone.
    const double maskNs = NanosecondsPerCall(names, rounds, maskHits, maskTest);
    const double plainNs = NanosecondsPerCall(names, rounds, plainHits, PlainMatches);
    const double systemNs = NanosecondsPerCall(names, rounds, systemHits, systemTest);

    // The list is typed out in this text, so it has to follow any change of maskList.
    std::printf("names: %zu, rounds: %d, mask list: *.txt;*.jpg\n", names.size(), rounds);
    std::printf("TMasks::Matches      : %8.1f ns per name (%d hits)\n", maskNs, maskHits);
    std::printf("hand-written suffix  : %8.1f ns per name (%d hits)\n", plainNs, plainHits);
    std::printf("PathMatchSpecW       : %8.1f ns per name (%d hits)\n", systemNs, systemHits);
    // A measured time of 0 prints a ratio of 0.0 instead of dividing by zero.
    std::printf("ratio mask / plain   : %8.1f\n", plainNs > 0 ? maskNs / plainNs : 0.0);
    std::printf("ratio mask / system  : %8.2f\n", systemNs > 0 ? maskNs / systemNs : 0.0);
    // The times compare only if the three tests answer the same question. Each should count 40
    // hits a pass, 800,000 in all; otherwise the run ends here with exit code 1, before the second
    // list.
    if (maskHits != plainHits || systemHits != plainHits)
    {
        std::printf("MISMATCH: the tests disagree\n");
        return 1;
    }

    // Masks that the literal tail alone cannot answer: a "*" in the middle walks the matcher.
    const wchar_t *const innerList = L"IMG*.jp*g;*report*";
    // Sixteen of the 96 names fit when case is ignored: IMG_2041 with .jpg, .JPG, .Jpg and .jpeg,
    // where the inner "*" stands for nothing or for "e", and the report stem with all 12
    // extensions.
    const TMasks inner(innerList);
    auto innerTest = [&](const std::wstring &n) { return inner.Matches(n); };
    auto innerSystemTest = [&](const std::wstring &n) { return PathMatchSpecW(n.c_str(), innerList) != FALSE; };
    int innerHits = 0;
    int innerSystemHits = 0;
    // A new list takes other paths through both matchers, so each is warmed up again.
    NanosecondsPerCall(names, 100, innerHits, innerTest);
    NanosecondsPerCall(names, 100, innerSystemHits, innerSystemTest);
    const double innerNs = NanosecondsPerCall(names, rounds, innerHits, innerTest);
    const double innerSystemNs = NanosecondsPerCall(names, rounds, innerSystemHits, innerSystemTest);
    std::printf("mask list: %ls\n", innerList);
    std::printf("TMasks::Matches      : %8.1f ns per name (%d hits)\n", innerNs, innerHits);
    std::printf("PathMatchSpecW       : %8.1f ns per name (%d hits)\n", innerSystemNs, innerSystemHits);
    std::printf("ratio mask / plain   : %8.1f (against the suffix test above)\n",
                plainNs > 0 ? innerNs / plainNs : 0.0);
    std::printf("ratio mask / system  : %8.2f\n", innerSystemNs > 0 ? innerNs / innerSystemNs : 0.0);
    // There is no hand-written test for these masks, so the system's matcher is the reference
    // here; both should reach 16 hits a pass, 320,000 in all.
    if (innerHits != innerSystemHits)
    {
        std::printf("MISMATCH: the tests disagree\n");
        return 1;
    }
    return 0;
}
