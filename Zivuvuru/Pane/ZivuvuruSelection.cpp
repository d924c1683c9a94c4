/*
 * Selects and focuses rows of the pane's list by name or item identifier, at once or later by
 * timer, and refreshes what depends on the selection. SelectFile picks a row that is already
 * listed, leaves the name with the view until the folder is populated, or queues it for
 * SelectFileTimer, which turns names found on disk into identifiers for SelectDelayedItems. That
 * call fills a queue in selection_, and its timer handler retries until the queue is empty or the
 * rounds run out. View changes take a separate path, through a delay timer to the status label and
 * the cached attributes. Each timer handler first switches its own timer off.
 */
#include <shlobj.h>
#include <shlwapi.h>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

constexpr unsigned SelectFileWaitMs = 100;
// One tick of the delayed selection. With rounds counted from 0, ticks 0 to 5 honour the expected
// count, tick 6 acts whatever the count is, and tick 20 is the last: 21 ticks of 50 ms, a little
// over a second.
constexpr unsigned DelayedSelectionMs = 50;
constexpr unsigned SelectionUpdateMs = 300;
// Rounds that may still wait for the expected count, and the round that gives up.
constexpr int WaitRounds = 5;
constexpr int GiveUpRounds = 20;

// The last item identifier of an entry: entries name items of the shown folder.
PCUITEMID_CHILD LastId(const Shl::Pidl &entry)
{
    // Points into the entry's own memory, so the result must not be freed and lives only as long
    // as the entry. A list of one identifier gives itself, so full and child lists both work here.
    return entry ? ILFindLastID(entry.Get()) : nullptr;
}

// The entry's parsing name in the shown folder; empty when the folder cannot tell.
std::wstring NameInFolder(IShellFolder *folder, PCUITEMID_CHILD child)
{
    STRRET ret{};
    // The parsing form keeps an extension that the list may hide, which is what lets RowOfName
    // tell two equal row texts apart.
    if (!folder || !child || FAILED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &ret)))
        return {};
    wchar_t *name = nullptr;
    if (FAILED(StrRetToStrW(&ret, child, &name)) || !name)
        return {};
    std::wstring result = name;
    // StrRetToStrW allocates the string with the COM task allocator, so it is copied and then
    // released the same way.
    CoTaskMemFree(name);
    return result;
}

// Gives an empty pointer when there is no list or the binding fails. The callers need no check of
// their own, since NameInFolder answers a null folder with an empty name.
Rtl::ComPtr<IShellFolder> BindFolder(PCIDLIST_ABSOLUTE idList)
{
    Rtl::ComPtr<IShellFolder> folder;
    if (idList)
        SHBindToObject(nullptr, idList, nullptr, IID_IShellFolder, reinterpret_cast<void **>(folder.Put()));
    return folder;
}

// Whether a deleted entry still exists: the folder parses its name only while it is there.
bool EntryStillExists(IShellFolder *folder, PCUITEMID_CHILD child)
{
    std::wstring name = NameInFolder(folder, child);
    // An entry without a name counts as gone. This also covers a null folder, so the call below
    // can use the pointer unchecked.
    if (name.empty())
        return false;
    PIDLIST_RELATIVE parsed = nullptr;
    HRESULT hr = folder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &parsed, nullptr);
    // Only the result code matters; the identifier list that comes with a success belongs to the
    // caller and is freed here.
    if (parsed)
        CoTaskMemFree(parsed);
    return SUCCEEDED(hr);
}

// The row of the item named name (its parsing name in the folder). Rows are found by their text,
// which two items share when the list hides extensions ("report.pdf" and "report.docx" both show
// "report"): the row found must bear the name, else the rows are asked one by one. -1 when no row
// does; textRow: the row the text alone found.
int RowOfName(TJamSystemShellView &view, IShellFolder *folder, const std::wstring &name, int &textRow)
{
    textRow = view.IndexOf(name);
    auto bears = [&](int r) {
        Shl::Pidl item = view.ItemIdList(r);
        return item && lstrcmpiW(NameInFolder(folder, ILFindLastID(item.Get())).c_str(), name.c_str()) == 0;
    };
    // No row by text ends the search at once with -1, without the slow scan. An empty name takes
    // the text's row as it is, for there is nothing to compare.
    if (textRow < 0 || name.empty() || bears(textRow))
        return textRow;
    // Asks the folder for a name per row, so it runs only when the text led to the wrong item. If
    // "report.docx" led to row 3, which holds "report.pdf", row 3 is skipped and row 4 is returned
    // once its name matches, ignoring case.
    for (int r = 0, n = view.ItemCount(); r < n; ++r)
        if (r != textRow && bears(r))
            return r;
    return -1;
}

} // namespace

void TZivuvuruInstance::SelectFile(const std::wstring &fileToSelect, bool clearSelection)
{
    if (fileToSelect.empty() || !shvShellView_)
        return;
    // A name as the list shows it (a display name), or any name in a virtual folder, names the row
    // of that text, though no item bears it as its own name.
    size_t slash = fileToSelect.find_last_of(L'\\');
    // "C:\docs\a.txt" gives "a.txt", and a name without a backslash stays whole. "C:\" leaves
    // nothing after the slash, so the full text is used instead.
    std::wstring name = slash == std::wstring::npos ? fileToSelect : fileToSelect.substr(slash + 1);
    if (name.empty())
        name = fileToSelect;
    int textRow = -1;
    int index = RowOfName(*shvShellView_, BindFolder(shvShellView_->IdList()).Get(), name, textRow);
    // Accepts the text's row only in a view without a path or when its whole text equals the name.
    // "report" may thus select a row shown as "report", while "report.docx" does not select
    // "report.pdf" shown as "report".
    if (index < 0 && textRow >= 0 &&
        (shvShellView_->Path().empty() || lstrcmpiW(shvShellView_->ItemText(textRow).c_str(), name.c_str()) == 0))
        index = textRow;
    switch (DecideSelectFile(index >= 0, population_.FIsPopulated))
    {
    case TSelectFileStep::sfSelectNow:
        if (clearSelection)
            shvShellView_->SelectNone();
        shvShellView_->SelectItem(index, SVSI_SELECT);
        shvShellView_->ItemFocus(index);
        break;
    case TSelectFileStep::sfLookOnDisk:
        // A file created just now may reach the disk a moment before the folder lists it: look a
        // little later, without holding up the main thread.
        filesToLookUp_.push_back(fileToSelect);
        // Created on first use and kept. Names collect in filesToLookUp_, so several calls before
        // the tick are served by the same one.
        if (!selectFileTimer_)
        {
            selectFileTimer_ = Ui::Own<Ui::TTimer>(this);
            selectFileTimer_->SetEnabled(false);
            selectFileTimer_->SetInterval(SelectFileWaitMs);
            selectFileTimer_->SetOnTimer([this](Ui::TComponent *) { SelectFileTimer(); });
        }
        selectFileTimer_->SetEnabled(true);
        break;
    case TSelectFileStep::sfAfterPopulation:
        shvShellView_->fLastSelectedFile.push_back(fileToSelect);
        shvShellView_->fSelectLastSelectedFileAfterPopulation = true;
        break;
    }
}

void TZivuvuruInstance::SelectFileTimer()
{
    selectFileTimer_->SetEnabled(false);
    // The names are taken out before any work, and the member is cleared explicitly because a
    // moved-from vector has no guaranteed content.
    std::vector<std::wstring> names = std::move(filesToLookUp_);
    filesToLookUp_.clear();
    std::wstring folder = Path();
    for (const std::wstring &name : names)
    {
        std::wstring full = folder;
        // A drive root already ends in a backslash: "C:\" and "a.txt" give "C:\a.txt", while
        // "C:\docs" needs the separator added.
        if (!full.empty() && full.back() != L'\\')
            full += L'\\';
        full += name;
        if (!XFile::FileExists(full))
        {
            XLog::Error(L"TZivuvuruInstance.SelectFile", L"Nothing to do 2", name);
            continue;
        }
        PIDLIST_ABSOLUTE parsed = nullptr;
        if (FAILED(SHParseDisplayName(full.c_str(), nullptr, &parsed, 0, nullptr)) || !parsed)
        {
            XLog::Error(L"TZivuvuruInstance.SelectFile", L"Nothing to do 1", name);
            continue;
        }
        Shl::Pidl owned(parsed);
        std::vector<Shl::Pidl> list;
        // The last identifier lies inside the memory that owned will free, so the queue gets a
        // clone of it. It is relative to the folder, which is all the row search needs.
        list.emplace_back(reinterpret_cast<PIDLIST_ABSOLUTE>(ILClone(ILFindLastID(owned.Get()))));
        // otCopy chooses the branch that finds and selects rows. The expected count of -1 means
        // the first tick acts without waiting, and that branch does not use the index.
        SelectDelayedItems(list, otCopy, -1, -1);
    }
}

// Replaces the request in progress: the timer stops, the rounds restart at 0 and the old queue is
// dropped before the new one is filled. For a delete, index is the row to focus afterwards;
// expectedCount is the item count to wait for, or -1 for no wait.
void TZivuvuruInstance::SelectDelayedItems(const std::vector<Shl::Pidl> &listPidl, TJamOperationType operation,
                                           int index, int expectedCount)
{
    if (!selection_.DelayedItemsToSelectTimer)
    {
        selection_.DelayedItemsToSelectTimer = Ui::Own<Ui::TTimer>(this);
        selection_.DelayedItemsToSelectTimer->SetEnabled(false);
        selection_.DelayedItemsToSelectTimer->SetInterval(DelayedSelectionMs);
        selection_.DelayedItemsToSelectTimer->SetOnTimer([this](Ui::TComponent *) { SelectDelayedItemsOnTimer(); });
    }
    else
        selection_.DelayedItemsToSelectTimer->SetEnabled(false);
    selection_.DelayedItemsToSelectRounds = 0;
    selection_.DelayedItemsToSelectOperation = operation;
    selection_.DelayedItemsToSelectIndex = index;
    selection_.DelayedItemsToSelectExpectedCount = expectedCount;
    if (shvShellView_)
        shvShellView_->SelectNone();
    selection_.DelayedPidlItemsToSelect.clear();
    // Clones the entries, since the caller's list need not outlive the call, and skips empty ones.
    // If none remain, the first tick just repaints the list and stops.
    for (const Shl::Pidl &p : listPidl)
        if (p)
            selection_.DelayedPidlItemsToSelect.emplace_back(reinterpret_cast<PIDLIST_ABSOLUTE>(ILClone(p.Get())));
    selection_.DelayedItemsToSelectTimer->SetEnabled(true);
}

void TZivuvuruInstance::SelectDelayedItemsOnTimer()
{
    // Makes the timer fire once per round; only the last line of this method arms it again, so
    // each return before it ends the request.
    selection_.DelayedItemsToSelectTimer->SetEnabled(false);
    if (IsProgramTerminated || !shvShellView_)
        return;
    int rounds = selection_.DelayedItemsToSelectRounds;
    // -1 stands for a count not asked for, once the waiting rounds are over. If 12 items are
    // expected and the list still shows 14, rounds 0 to 5 leave the queue alone and round 6 goes
    // ahead anyway.
    int count = rounds > WaitRounds ? -1 : shvShellView_->ItemCount();
    auto &queue = selection_.DelayedPidlItemsToSelect;
    if (rounds > WaitRounds || count == selection_.DelayedItemsToSelectExpectedCount ||
        selection_.DelayedItemsToSelectExpectedCount == -1)
    {
        switch (selection_.DelayedItemsToSelectOperation)
        {
        case otDelete: {
            Rtl::ComPtr<IShellFolder> folder = BindFolder(shvShellView_->IdList());
            // Runs from the back so that erasing an entry does not shift those still to be
            // visited. Entries that still exist stay queued for the next round.
            for (size_t i = queue.size(); i-- > 0;)
            {
                if (EntryStillExists(folder.Get(), LastId(queue[i])))
                    continue;
                queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
                if (queue.empty())
                {
                    if (count == -1)
                        count = shvShellView_->ItemCount();
                    // The count is the one after the delete: the row that followed the first deleted
                    // one now stands at its index; after the last row, the new last row.
                    const int index = selection_.DelayedItemsToSelectIndex;
                    // With index 4 and 10 rows left, row 4 gets the focus; with index 10 it is row
                    // 9. An emptied list gives -1, so nothing is focused.
                    int row = index < 0 ? -1 : std::min(index, count - 1);
                    if (row >= 0)
                    {
                        shvShellView_->SelectNone();
                        shvShellView_->ItemFocus(row);
                    }
                    break;
                }
            }
            break;
        }
        case otCopy:
        case otMove: {
            Rtl::ComPtr<IShellFolder> folder = BindFolder(shvShellView_->IdList());
            for (size_t i = queue.size(); i-- > 0;)
            {
                // Finding the entry's row also tells that the list holds it already.
                int textRow = -1;
                int row =
                    RowOfName(*shvShellView_, folder.Get(), NameInFolder(folder.Get(), LastId(queue[i])), textRow);
                if (row < 0)
                    continue;
                UINT flags = SVSI_SELECT | SVSI_NOTAKEFOCUS;
                // The last entry left in the queue also takes the focus and is scrolled into view.
                // When three entries are all found in one pass, entries 2 and 1 are only selected
                // and entry 0 gets the focus.
                if (queue.size() == 1)
                    flags |= SVSI_FOCUSED | SVSI_SELECTIONMARK | SVSI_ENSUREVISIBLE;
                // An entry leaves the queue only once its row was really selected; otherwise the
                // next round tries again.
                if (shvShellView_->SelectItem(row, flags))
                    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        }
        default:
            XLog::Error(L"TZivuvuruInstance.SelectDelayedItemsOnTimer", L"Incorrect DelayedItemsToSelectOperation");
            break;
        }
    }
    if (queue.empty())
    {
        if (HWND list = shvShellView_->ListViewHandle())
            InvalidateRect(list, nullptr, TRUE);
        return;
    }
    if (rounds >= GiveUpRounds)
    {
        XLog::Error(L"TZivuvuruInstance.SelectDelayedItemsOnTimer", L"Not found");
        return;
    }
    selection_.DelayedItemsToSelectRounds = rounds + 1;
    selection_.DelayedItemsToSelectTimer->SetEnabled(true);
}

// Ends the refreshing state, then schedules the selection update only for a populated folder, so
// the changes during listing do not trigger it.
void TZivuvuruInstance::shvShellViewChanged(Ui::TComponent *)
{
    IsRefreshing = false;
    if (population_.FIsPopulated)
        StartSelectionUpdateTimer();
    if (!shvShellView_)
        return;
    bool tabsActive = Container() && Container()->ContainerActive();
    // The focus is left alone while an item is being edited, as moving it would disturb the edit
    // box.
    if (isActive_ && !shvShellView_->IsEditMode() && tabsActive)
        SetZivuvuruFocus(false, true, false);
    if (!isActive_)
        SetInactive();
}

// Changes that arrive before the tick share one update, which spares the label and attribute work
// during a run of quick selection changes.
void TZivuvuruInstance::StartSelectionUpdateTimer()
{
    if (!selection_.tmrSelectionUpdateDelay)
    {
        selection_.tmrSelectionUpdateDelay = Ui::Own<Ui::TTimer>(this);
        selection_.tmrSelectionUpdateDelay->SetEnabled(false);
        selection_.tmrSelectionUpdateDelay->SetInterval(SelectionUpdateMs);
        selection_.tmrSelectionUpdateDelay->SetOnTimer([this](Ui::TComponent *) { SelectionUpdateTimer(); });
    }
    selection_.tmrSelectionUpdateDelay->SetEnabled(true);
}

void TZivuvuruInstance::SelectionUpdateTimer()
{
    selection_.tmrSelectionUpdateDelay->SetEnabled(false);
    UpdateStatusLabel();
    UpdateAttributesSelection();
}

// Sets AttributesSelection from the item the plan names, or to 0 when there is no view, no source
// or no item. A pane without a path counts as having no selection.
void TZivuvuruInstance::UpdateAttributesSelection()
{
    if (!shvShellView_)
    {
        selection_.AttributesSelection = 0;
        return;
    }
    std::wstring path = Path();
    int selCount = path.empty() ? 0 : shvShellView_->SelCount();
    std::wstring selectedPath;
    int selected = selCount > 0 ? shvShellView_->SelectedIndex() : -1;
    if (SpecialFolder == TJamSpecialFolder::sfDesktop && selected >= 0)
        if (Shl::Pidl item = shvShellView_->ItemIdList(selected))
            selectedPath = GetItemIdListPath(Shl::ShellItem(std::move(item)));
    TAttributesPlan plan = PlanAttributesSelection(path, selCount, SpecialFolder, selectedPath);
    if (plan.Source == TAttributesSource::asNone)
    {
        selection_.AttributesSelection = 0;
        return;
    }
    if (plan.Cached)
    {
        // The same key as last time reuses the stored value without asking the shell view again.
        if (plan.Key == selection_.AttributesSelectionLastPath)
        {
            selection_.AttributesSelection = selection_.AttributesSelectionLast;
            return;
        }
        selection_.AttributesSelectionLastPath = plan.Key;
    }
    Shl::Pidl item = shvShellView_->ItemIdList(plan.Source == TAttributesSource::asFirstItem ? 0 : selected);
    if (item)
    {
        // The shell item consumes the list it is given, so it gets a copy; the original is still
        // needed by GetAttributes below.
        std::wstring itemPath = GetItemIdListPath(Shl::ShellItem(Shl::Pidl::Copy(item.Get())));
        selection_.AttributesSelection = shvShellView_->GetAttributes(item.Get(), itemPath);
    }
    else
        selection_.AttributesSelection = 0;
    if (plan.Cached)
    {
        selection_.AttributesSelectionLast = selection_.AttributesSelection;
        if (selection_.AttributesSelection == 0)
            XLog::Error(L"TZivuvuruInstance.UpdateAttributesSelection", L"AttributesSelection is zero", path);
    }
}
