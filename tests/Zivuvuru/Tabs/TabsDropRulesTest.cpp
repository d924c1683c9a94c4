/*
 * Feeds lists of dropped paths to the planning functions and compares the steps they return, with
 * no window, disk or user involved. Probe takes the place of the file system and Clean that of the
 * path cleaning, so the paths in the tables need not exist. A drop on the bar is planned straight
 * from its paths, while a drop on the strip is first filtered by StripKeptPaths and then divided
 * by PlanStripDrop. The limits, the question's text and the captions of pinned files are checked
 * as plain values.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Zivuvuru/Tabs/TabsDropRules.h"

using namespace TabsDropRules;

namespace
{

// "D:" names a folder, "F:" a file; anything else does not exist.
TPathFacts Probe(const std::wstring &path)
{
    return {path.starts_with(L"D:"), path.starts_with(L"F:")};
}

// Drops a trailing backslash, as the cleaning of dropped paths does.
std::wstring Clean(const std::wstring &path)
{
    // The empty test must come first, as back() on an empty string is undefined. One backslash
    // goes at most.
    return !path.empty() && path.back() == L'\\' ? path.substr(0, path.size() - 1) : path;
}

TDropStep Tab(const std::wstring &p)
{
    return {TDropAction::daTab, p};
}
TDropStep Pin(const std::wstring &p)
{
    return {TDropAction::daPin, p};
}
TDropStep Strange(const std::wstring &p)
{
    return {TDropAction::daStrange, p};
}

TEST(TabsDropRules, TheBarOpensFoldersAndZipFilesAndPinsOnlyALoneFile)
{
    struct Case
    {
        const char *Name;
        std::vector<std::wstring> Paths;
        std::vector<TDropStep> Expected;
    };
    // The same F:\notes.txt is pinned when alone and strange beside D:\a, so a step depends on the
    // whole list and not on its path alone. Expected is compared in drop order.
    const Case cases[] = {
        {"folders in order", {L"D:\\a", L"D:\\b"}, {Tab(L"D:\\a"), Tab(L"D:\\b")}},
        {"a lone text file is pinned", {L"F:\\notes.txt"}, {Pin(L"F:\\notes.txt")}},
        {"a file beside a folder is strange", {L"F:\\notes.txt", L"D:\\a"}, {Strange(L"F:\\notes.txt"), Tab(L"D:\\a")}},
        {"a zip file in any case opens", {L"F:\\pack.ZiP"}, {Tab(L"F:\\pack.ZiP")}},
        {"a folder named .zip opens", {L"D:\\x.zip"}, {Tab(L"D:\\x.zip")}},
        {"a lone missing path is strange", {L"X:\\gone"}, {Strange(L"X:\\gone")}},
        {"nothing dropped", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanBarDrop(c.Paths, Probe), c.Expected) << c.Name;
}

TEST(TabsDropRules, TheStripSplitsTheFirstKeptPathAndOpensTheRestAsTabs)
{
    struct Case
    {
        const char *Name;
        std::vector<std::wstring> Names;
        bool DropFiles; // WM_DROPFILES keeps a lone file
        bool OnSplitButton;
        std::optional<std::wstring> Split;
        std::vector<TDropStep> Rest;
    };
    const Case cases[] = {
        {"files are skipped",
         {L"D:\\a\\", L"F:\\t.txt", L"D:\\b", L"F:\\p.zip"},
         false,
         true,
         L"D:\\a",
         {Tab(L"D:\\b"), Tab(L"F:\\p.zip")}},
        {"off the buttons all become tabs",
         {L"D:\\a", L"D:\\b"},
         false,
         false,
         std::nullopt,
         {Tab(L"D:\\a"), Tab(L"D:\\b")}},
        {"a lone file of a drag is skipped", {L"F:\\t.txt"}, false, true, std::nullopt, {}},
        {"a lone dropped file opens by the split", {L"F:\\t.txt"}, true, true, L"F:\\t.txt", {}},
        {"a lone dropped file off the buttons is pinned",
         {L"F:\\t.txt"},
         true,
         false,
         std::nullopt,
         {Pin(L"F:\\t.txt")}},
        {"a dropped file beside a folder is skipped", {L"F:\\t.txt", L"D:\\a"}, true, true, L"D:\\a", {}},
    };
    for (const Case &c : cases)
    {
        const TStripPlan plan =
            PlanStripDrop(StripKeptPaths(c.Names, Probe, Clean, c.DropFiles), c.OnSplitButton, Probe);
        EXPECT_EQ(plan.SplitPath, c.Split) << c.Name;
        EXPECT_EQ(plan.Rest, c.Rest) << c.Name;
    }
}

TEST(TabsDropRules, TenItemsAskFirstAndDropFilesMessagesAreCut)
{
    // Nine and ten stand on either side of the threshold, so a shift by one fails here.
    EXPECT_FALSE(NeedsConfirmation(9));
    EXPECT_TRUE(NeedsConfirmation(10));
    EXPECT_EQ(ConfirmationText(12), L"Are you sure you want to proceed with 12 items?");
    // The count taken is the smaller of the two numbers: 25 items against a limit of 21 give 21,
    // and 3 give 3.
    const struct
    {
        unsigned Count, Limit, Taken;
    } cases[] = {{25, BarDropFilesLimit, 10},
                 {10, BarDropFilesLimit, 10},
                 {25, StripDropFilesLimit, 21},
                 {21, StripDropFilesLimit, 21},
                 {3, StripDropFilesLimit, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(DropFilesTaken(c.Count, c.Limit), c.Taken) << c.Count << " of " << c.Limit;
}

TEST(TabsDropRules, APinnedFileIsNamedWithoutProgramAndLinkExtensions)
{
    // Only the last extension counts, in any case: setup.exe.txt ends in .txt and so keeps its
    // whole name.
    const std::map<std::wstring, std::wstring> cases = {
        {L"C:\\Tools\\Edit.EXE", L"Edit"},
        {L"C:\\Links\\Mail.lnk", L"Mail"},
        {L"C:\\Docs\\notes.txt", L"notes.txt"},
        {L"C:\\Docs\\setup.exe.txt", L"setup.exe.txt"},
        {L"plain.Lnk", L"plain"},
    };
    for (const auto &[file, caption] : cases)
        EXPECT_EQ(PinCaption(file), caption) << file;
}

} // namespace
