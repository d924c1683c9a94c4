#pragma once
// Which items an explorer pane lists while a folder filter or the quick filter is in force, and when
// a changed quick-filter text must rebuild the list, as plain functions. The masks are compiled once
// per loaded filter or applied text, never per item.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Masks.h"

// The folder filter's masks, compiled when the folder's settings load.
class TFolderFilterMasks
{
  public:
    // Compiles the exclude and include lists; an include list that is empty or exactly "*" admits
    // everything and so builds no list. A list that is no valid mask is logged and builds nothing,
    // so a broken stored filter shows the folder unfiltered instead of failing every listing.
    void Load(std::wstring_view excludeFilter, std::wstring_view includeFilter);
    void Clear();

    // Either list was built: the folder filter needs the admission test.
    bool Any() const
    {
        return Exclude != nullptr || Include != nullptr;
    }

    std::unique_ptr<TMasks> Exclude;
    std::unique_ptr<TMasks> Include;
};

// The quick filter's mask of the applied text.
class TQuickFilterMask
{
  public:
    // The mask text of a typed text: the text itself when it holds a wildcard, else "*text*".
    static std::wstring MaskText(std::wstring_view text);

    // Compiles the mask of the text. A text that is no valid mask (an open set, more than 30 "*")
    // keeps the mask in force and returns false, so the pane stays usable while the user types on.
    bool SetText(std::wstring_view text);
    void Clear()
    {
        mask_.reset();
    }

    bool HasMask() const
    {
        return mask_ != nullptr;
    }
    // True without a mask: a text that never compiled filters nothing.
    bool Matches(std::wstring_view name) const
    {
        return mask_ == nullptr || mask_->Matches(name);
    }

  private:
    std::unique_ptr<TMask> mask_;
};

// The text looks like a path, so it hides nothing and rebuilds nothing: a "\" or a leading "%"
// anywhere; with a non-empty pane path also a drive colon as second character.
bool IsPathLikeText(std::wstring_view text, std::wstring_view panePath);

// What the admission test reads of the pane.
struct TAdmissionPane
{
    const TFolderFilterMasks *FolderMasks = nullptr;
    int Filter = 0;                    // the folder's named-filter index; 0 none
    bool DisableTillRefresh = false;   // the folder filter is suspended until the listing completes
    bool QuickSearchMode = false;      // the quick-search box is open
    std::wstring_view QuickSearchText; // lower-cased
    const TQuickFilterMask *QuickMask = nullptr;
    std::wstring_view PanePath;
    bool ExtensionsHidden = false; // the shell hides file name extensions
    bool ShowNewItemsAnyway = false;
    const std::vector<std::wstring> *CurrentItems = nullptr; // display names listed before a create or paste
};

// What the admission test reads of an item. IsFolder is asked only when the include masks need it,
// since the shell's attribute query may be slow or fail.
struct TAdmissionItem
{
    std::wstring_view Path; // file-system path; empty for items without one
    std::wstring_view DisplayName;
    bool (*IsFolder)(const void *context) = nullptr;
    const void *Context = nullptr;
};

struct TAdmission
{
    bool CanAdd = true;
    // The quick filter was tested; otherwise an item added to a complete listing has the caller
    // recount the selection.
    bool QuickFilterTested = false;
};

// The folder filter is or the quick filter is in force, so items need the admission test.
bool AnyFilterInForce(const TAdmissionPane &pane);

// The admission test of one item: folder filter (exclude on every item, include on files only),
// then the quick filter, then items the user has just created pass anyway. The last step runs even
// when an earlier one raised; the error then goes on to the caller.
TAdmission AdmitItem(const TAdmissionPane &pane, const TAdmissionItem &item);

// For a row the view added by change notification, bypassing the admission test: true when a filter
// is in force and the row fails the test, so the pane must refresh the list. A test that raises is
// logged and admits the row, as a shown item is safer than a refresh loop.
bool InsertedRowFailsAdmission(const TAdmissionPane &pane, const TAdmissionItem &item);

// What a changed quick-filter text needs.
struct TQuickRebuildInputs
{
    std::wstring_view Text;     // the box's text, lower-cased
    std::wstring_view Previous; // the lower-cased text last applied
    std::wstring_view PanePath;
    bool ListEmpty = false;
};

// True when the list must be rebuilt with the new text: a new filtering text rebuilds, except that a
// text which only narrows the previous one does not rebuild an empty list; a text that filters
// nothing (empty, path-like, the path itself) rebuilds only when the previous text had narrowed the
// list.
bool QuickFilterNeedsRebuild(const TQuickRebuildInputs &in);
