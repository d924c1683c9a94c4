/*
 * Decides whether an item of a folder appears in a pane. AdmitItem runs the folder filter's masks,
 * then the quick filter on what passed, and at last a pass that may let a new item in despite a
 * refusal. Load and SetText compile the masks beforehand, so that testing an item only matches
 * names. InsertedRowFailsAdmission reuses AdmitItem for a single row, and QuickFilterNeedsRebuild
 * tells whether a changed quick text calls for a new list.
 */
#include "Zivuvuru/Settings/FilterRules.h"

#include <algorithm>
#include <exception>

#include "Common/Logger.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// The text after the last "\" or ":", as a view so that the per-item test allocates nothing.
std::wstring_view NamePart(std::wstring_view path)
{
    const size_t at = path.find_last_of(L"\\:");
    return at == std::wstring_view::npos ? path : path.substr(at + 1);
}

bool HasWildcard(std::wstring_view text)
{
    return text.find_first_of(L"*?") != std::wstring_view::npos;
}

std::unique_ptr<TMasks> CompileList(std::wstring_view list, const wchar_t *which)
{
    try
    {
        return std::make_unique<TMasks>(list);
    }
    catch (...)
    {
        XLog::Error(L"TFolderFilterMasks.Load", Rtl::ExceptionMessage(std::current_exception()),
                    std::wstring(which) + L" " + std::wstring(list));
        // A list that does not compile becomes no mask, so it hides nothing.
        return nullptr;
    }
}

// The folder filter, the quick filter and the new-item pass as far as they decide; result.CanAdd is
// kept current so that a raise leaves the decision reached so far.
void TestFilters(const TAdmissionPane &pane, const TAdmissionItem &item, TAdmission &result)
{
    const TFolderFilterMasks *masks = pane.FolderMasks;
    if (!pane.DisableTillRefresh && pane.Filter > 0 && masks != nullptr)
    {
        const std::wstring_view name = NamePart(item.Path);
        // Exclusion wins over inclusion: with exclude "*.tmp" and include "*.doc" a folder "x.tmp"
        // is refused, while a folder "src" passes although its name misses the include list. The
        // folder test runs only after the name has failed.
        if (masks->Exclude)
            result.CanAdd = !masks->Exclude->Matches(name);
        if (result.CanAdd && masks->Include)
            result.CanAdd = masks->Include->Matches(name) || (item.IsFolder && item.IsFolder(item.Context));
    }

    if (!pane.QuickSearchMode || !result.CanAdd)
        return;
    result.QuickFilterTested = true;
    if (pane.QuickSearchText.empty())
        return;
    // A path under four characters, like "C:\", keeps its whole display name; NamePart would cut
    // "Disk (C:)" down to ")".
    const std::wstring_view shown = item.Path.size() < 4 ? item.DisplayName : NamePart(item.DisplayName);
    result.CanAdd = pane.QuickMask == nullptr || pane.QuickMask->Matches(shown);
    if (!result.CanAdd)
        result.CanAdd = IsPathLikeText(pane.QuickSearchText, pane.PanePath);
    if (!result.CanAdd && pane.ExtensionsHidden)
    {
        // The shown name lacks the extension here, so the text is also sought in the path's own:
        // "tx" is found in ".txt".
        const std::wstring_view ext = Rtl::ExtractFileExt(item.Path);
        result.CanAdd = !ext.empty() && Rtl::LowerCase(ext).find(pane.QuickSearchText) != std::wstring::npos;
    }
}

void AdmitNewItem(const TAdmissionPane &pane, const TAdmissionItem &item, TAdmission &result)
{
    if (result.CanAdd || !pane.ShowNewItemsAnyway)
        return;
    if (pane.CurrentItems == nullptr)
    {
        result.CanAdd = true;
        return;
    }
    const auto &items = *pane.CurrentItems;
    // A name already in the list stays refused, so only an item not yet there gets past the
    // filters.
    result.CanAdd = std::find(items.begin(), items.end(), item.DisplayName) == items.end();
}

} // namespace

void TFolderFilterMasks::Load(std::wstring_view excludeFilter, std::wstring_view includeFilter)
{
    // Clearing first keeps an old mask from surviving when the new list is empty or "*".
    Clear();
    if (!excludeFilter.empty())
        Exclude = CompileList(excludeFilter, L"exclude");
    if (!includeFilter.empty() && includeFilter != L"*")
        Include = CompileList(includeFilter, L"include");
}

void TFolderFilterMasks::Clear()
{
    Exclude.reset();
    Include.reset();
}

std::wstring TQuickFilterMask::MaskText(std::wstring_view text)
{
    if (HasWildcard(text))
        return std::wstring(text);
    return L"*" + std::wstring(text) + L"*";
}

bool TQuickFilterMask::SetText(std::wstring_view text)
{
    try
    {
        // If the text does not parse, the assignment is never reached and the previous mask stays
        // in force.
        mask_ = std::make_unique<TMask>(MaskText(text));
        return true;
    }
    catch (const EMaskException &)
    {
        return false;
    }
}

bool IsPathLikeText(std::wstring_view text, std::wstring_view panePath)
{
    if (text.find(L'\\') != std::wstring_view::npos || (!text.empty() && text[0] == L'%'))
        return true;
    return !panePath.empty() && text.find(L':') == 1;
}

bool AnyFilterInForce(const TAdmissionPane &pane)
{
    const bool folder =
        !pane.DisableTillRefresh && pane.Filter > 0 && pane.FolderMasks != nullptr && pane.FolderMasks->Any();
    return folder || pane.QuickSearchMode;
}

TAdmission AdmitItem(const TAdmissionPane &pane, const TAdmissionItem &item)
{
    TAdmission result;
    try
    {
        TestFilters(pane, item, result);
    }
    catch (...)
    {
        AdmitNewItem(pane, item, result);
        throw;
    }
    AdmitNewItem(pane, item, result);
    return result;
}

bool InsertedRowFailsAdmission(const TAdmissionPane &pane, const TAdmissionItem &item)
{
    if (!AnyFilterInForce(pane))
        return false;
    try
    {
        return !AdmitItem(pane, item).CanAdd;
    }
    catch (...)
    {
        XLog::Error(L"InsertedRowFailsAdmission", Rtl::ExceptionMessage(std::current_exception()),
                    std::wstring(item.Path));
        return false;
    }
}

bool QuickFilterNeedsRebuild(const TQuickRebuildInputs &in)
{
    const std::wstring path = Rtl::LowerCase(in.PanePath);
    const auto filters = [&](std::wstring_view text) {
        return !text.empty() && !IsPathLikeText(text, in.PanePath) && text != path;
    };
    // Text that filters nothing needs a rebuild only to bring back rows hidden by the previous
    // text.
    if (!filters(in.Text))
        return filters(in.Previous);
    // Going from "do" to "doc" can only remove matches, so an empty list stays empty and needs no
    // rebuild. A list with rows is rebuilt, since some may drop out.
    const bool narrows = !HasWildcard(in.Text) && in.Text.size() > in.Previous.size() &&
                         in.Text.find(in.Previous) != std::wstring_view::npos;
    return !narrows || !in.ListEmpty;
}
