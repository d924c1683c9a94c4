#pragma once
// What a drop on a tab set does with its paths, decided without windows: which open as tabs, which
// lone file becomes a pinned command, which are skipped as strange, what a split button takes, when
// the user is asked first and how many names a WM_DROPFILES message gives.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TabsDropRules
{

// What the file system says of a dropped path.
struct TPathFacts
{
    bool IsFolder = false;
    bool IsFile = false;
};
using TPathProbe = std::function<TPathFacts(const std::wstring &path)>;
using TPathCleaner = std::function<std::wstring(const std::wstring &path)>;

// Dropping this many items or more at once is rarely meant: the user confirms first.
constexpr size_t ConfirmItemCount = 10;
bool NeedsConfirmation(size_t itemCount);
// The question asked then.
std::wstring ConfirmationText(size_t itemCount);

// The names one WM_DROPFILES message gives: the first 10 on the tab bar, the first 21 on the strip.
constexpr unsigned BarDropFilesLimit = 10;
constexpr unsigned StripDropFilesLimit = 21;
unsigned DropFilesTaken(unsigned count, unsigned limit);

// A file whose extension is ".zip" in any case; it opens as a folder.
bool IsZipPath(const std::wstring &path, const TPathFacts &facts);
// Folders and zip files can be tabs.
bool OpensAsTab(const std::wstring &path, const TPathFacts &facts);

enum class TDropAction
{
    daTab,
    daPin,
    daStrange
};
struct TDropStep
{
    TDropAction Action;
    std::wstring Path;
    bool operator==(const TDropStep &) const = default;
};

// The tab bar: every path in order; a path that cannot be a tab is pinned when it is the only item
// of the drop and a file, else it is strange.
std::vector<TDropStep> PlanBarDrop(const std::vector<std::wstring> &paths, const TPathProbe &probe);

// The paths a drop on the strip keeps, in order: folders and zip files, cleaned. With keepLoneFile
// (WM_DROPFILES) a file that is the drop's only name is kept too, as it came.
std::vector<std::wstring> StripKeptPaths(const std::vector<std::wstring> &names, const TPathProbe &probe,
                                         const TPathCleaner &clean, bool keepLoneFile);

struct TStripPlan
{
    // Opened by the split when the drop hit a split button.
    std::optional<std::wstring> SplitPath;
    // Tabs of the dropping tab set; a single kept file is pinned.
    std::vector<TDropStep> Rest;
};
// The kept paths of a strip drop: the first opens the split when a split button was hit, the rest
// become tabs.
TStripPlan PlanStripDrop(const std::vector<std::wstring> &kept, bool onSplitButton, const TPathProbe &probe);

// The caption of a pinned file: its name, without ".exe" or ".lnk" in any case.
std::wstring PinCaption(const std::wstring &fileName);

} // namespace TabsDropRules
