/*
 * Turns dropped paths into steps without touching a window: the probe and cleaner passed in supply
 * what has to be known of the file system. A strip drop takes two calls, StripKeptPaths to filter
 * and clean the names, then PlanStripDrop to make steps of what is left; a bar drop needs just
 * PlanBarDrop. Both planners share RestStep, and no state is kept between calls.
 */
#include "Zivuvuru/Tabs/TabsDropRules.h"

#include <algorithm>

#include "Platform/Runtime/Strings.h"

namespace TabsDropRules
{

namespace
{
// The tail must be given in lower case, since text alone is lowered. The size test comes first
// because the subtraction would wrap for a text shorter than the tail.
bool EndsWithLower(const std::wstring &text, std::wstring_view tail)
{
    return text.size() >= tail.size() &&
           Rtl::LowerCase(std::wstring_view(text).substr(text.size() - tail.size())) == tail;
}

TDropStep RestStep(const std::wstring &path, const TPathProbe &probe, bool pinnable)
{
    const TPathFacts facts = probe(path);
    if (OpensAsTab(path, facts))
        return {TDropAction::daTab, path};
    return {pinnable && facts.IsFile ? TDropAction::daPin : TDropAction::daStrange, path};
}
} // namespace

bool NeedsConfirmation(size_t itemCount)
{
    return itemCount >= ConfirmItemCount;
}

std::wstring ConfirmationText(size_t itemCount)
{
    return Rtl::Format(L"Are you sure you want to proceed with %d items?", {static_cast<long long>(itemCount)});
}

unsigned DropFilesTaken(unsigned count, unsigned limit)
{
    return std::min(count, limit);
}

bool IsZipPath(const std::wstring &path, const TPathFacts &facts)
{
    return facts.IsFile && EndsWithLower(path, L".zip");
}

bool OpensAsTab(const std::wstring &path, const TPathFacts &facts)
{
    return facts.IsFolder || IsZipPath(path, facts);
}

std::vector<TDropStep> PlanBarDrop(const std::vector<std::wstring> &paths, const TPathProbe &probe)
{
    std::vector<TDropStep> steps;
    for (const std::wstring &path : paths)
        steps.push_back(RestStep(path, probe, paths.size() == 1));
    return steps;
}

std::vector<std::wstring> StripKeptPaths(const std::vector<std::wstring> &names, const TPathProbe &probe,
                                         const TPathCleaner &clean, bool keepLoneFile)
{
    std::vector<std::wstring> kept;
    for (const std::wstring &name : names)
    {
        std::wstring cleaned = clean(name);
        // The cleaned path is tested here, while the lone file below is probed and kept as it
        // came. names.size() counts what was dropped, so a file beside one folder is left out.
        if (OpensAsTab(cleaned, probe(cleaned)))
            kept.push_back(std::move(cleaned));
        else if (keepLoneFile && names.size() == 1 && probe(name).IsFile)
            kept.push_back(name);
    }
    return kept;
}

TStripPlan PlanStripDrop(const std::vector<std::wstring> &kept, bool onSplitButton, const TPathProbe &probe)
{
    TStripPlan plan;
    size_t first = 0;
    if (onSplitButton && !kept.empty())
    {
        plan.SplitPath = kept.front();
        first = 1;
    }
    // The count includes the split path: two kept paths on a split button leave one step here, and
    // it cannot be a pin.
    for (size_t i = first; i < kept.size(); ++i)
        plan.Rest.push_back(RestStep(kept[i], probe, kept.size() == 1));
    return plan;
}

std::wstring PinCaption(const std::wstring &fileName)
{
    const size_t slash = fileName.find_last_of(L"\\/");
    std::wstring caption = slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    if (EndsWithLower(caption, L".exe") || EndsWithLower(caption, L".lnk"))
        caption.resize(caption.size() - 4);
    return caption;
}

} // namespace TabsDropRules
