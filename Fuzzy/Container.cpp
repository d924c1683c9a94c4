/*
 * Turns the assembled catalogue into the palette's rows, then filters, orders and activates them.
 * CreateItems makes one hidden row for each entry of BuildPaletteList and notes the forms they
 * came from; Search picks the matching rows, sorts them through PaletteRules and hands them to the
 * base row list for showing. So CreateItems has to run before Search, and FreeItems resets the
 * remembered search text so that the next Search fills the list again. Activation comes back from
 * the base class through OnActivate to ClickRow.
 */
#include "Fuzzy/Container.h"

#include <algorithm>
#include <unordered_set>

#include "Common/Logger.h"
#include "Common/Utils.h"
#include "Common/XString.h"
#include "Common/XWindow.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/Menu.h"
#include "Fuzzy/MenuRules.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ScrollBox.h"

namespace
{

std::function<void(TFuzzyMenuItem &row)> rowClickHook;

// Never a search text: the first search after the rows were made always runs.
const wchar_t *const NoSearchYet = L"qwqacscscscsc";

// Reads the action's enabled state at the moment of comparing, so the order reflects that state as
// it was when the search ran. A row without an action counts as disabled.
PaletteRules::TRowKey RowKey(const TFuzzyMenuItem &row)
{
    PaletteRules::TRowKey key;
    key.Enabled = row.FuzzyItem.Action && row.FuzzyItem.Action->Enabled();
    key.FindRank = row.FindRank;
    key.Order = row.FuzzyItem.Order;
    key.PinnedIndex = row.FuzzyItem.PinnedIndex;
    key.FuzzyType = row.FuzzyItem.FuzzyType;
    return key;
}

} // namespace

TFuzzyContainer::TFuzzyContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TForm *zivuvuru, Ui::TColor backColor,
                                 bool)
    : Ui::TRowList(owner, parent, backColor), Zivuvuru(zivuvuru)
{
    SearchPrev = NoSearchYet;
    OnActivate = [this](Ui::TListRow &row, bool byNumber) { ClickRow(row, byNumber); };
}

TFuzzyContainer::~TFuzzyContainer() = default;

void TFuzzyContainer::FreeItems()
{
    // The base list lets go of the rows before they are deleted, and Items is emptied first too,
    // so neither holds a row that is being freed.
    ForgetRows();
    std::vector<TFuzzyMenuItem *> rows;
    rows.swap(Items);
    for (TFuzzyMenuItem *row : rows)
        Ui::FreeAndNil(row);
    ZivuvuruPrev = nullptr;
    SourceForms.clear();
    SearchPrev = NoSearchYet;
}

void TFuzzyContainer::CreateItems(bool, bool withSearchBox)
{
    // Rows are kept only while the catalogue is unchanged and the search box setting is the one
    // they were made with.
    if (!Items.empty() && !NeedsPaletteRebuild(Zivuvuru) && frmFuzzyMenu &&
        frmFuzzyMenu->ShowSearchBox == withSearchBox)
        return;
    BeginUpdate();
    DisableAlign();
    try
    {
        FreeItems();
        ZivuvuruPrev = Zivuvuru;
        // When only the search box setting changed, the kept list comes back and PinnedCount keeps
        // its earlier value.
        const std::vector<TFuzzyItem> &list = BuildPaletteList(Zivuvuru, PinnedCount);
        Items.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            auto *row = Ui::Own<TFuzzyMenuItem>(this, list[i], withSearchBox);
            if (row->Parent() != this)
                row->SetParent(this);
            row->SetVisible(false);
            row->InitialPos = static_cast<int>(i);
            // Inserting at the front reverses the catalogue: entries A, B, C give Items C, B, A,
            // while InitialPos keeps 0 for A.
            Items.insert(Items.begin(), row);
        }
        NoteSourceForms();
    }
    catch (const std::exception &e)
    {
        // Rows made before the failure stay in Items, and the layout calls below still balance
        // those above.
        XLog::Error(L"TFuzzyContainer.CreateItems", L"Fail", Rtl::FromUtf8(e.what()));
    }
    EnableAlign();
    EndUpdate();
}

void TFuzzyContainer::NoteSourceForms()
{
    // The pane's own dynamic entries carry no form: the pane stands for them.
    if (ZivuvuruPrev)
        SourceForms.push_back(static_cast<const Ui::TComponent *>(ZivuvuruPrev));
    // Each form's entries are looked up among the rows' actions: the cost follows the number of
    // entries, not entries times rows.
    std::unordered_set<const Ui::TAction *> actions;
    actions.reserve(Items.size());
    for (const TFuzzyMenuItem *row : Items)
        if (row->FuzzyItem.Action)
            actions.insert(row->FuzzyItem.Action);
    // The pane may be added a second time here through its static entries; CameFrom only asks
    // whether a form is present, so a duplicate changes nothing.
    for (Ui::TComponent *form : RegisteredFuzzyForms())
    {
        const std::vector<TFuzzyStaticItem> *entries = RegisteredFuzzyItems(form);
        if (!entries)
            continue;
        const bool listed = std::any_of(entries->begin(), entries->end(), [&actions](const TFuzzyStaticItem &e) {
            return e.Action && actions.contains(e.Action);
        });
        if (listed)
            SourceForms.push_back(form);
    }
}

// Compares addresses and never reads through the pointer; null came from nowhere.
bool TFuzzyContainer::CameFrom(const Ui::TComponent *form) const
{
    return form && std::find(SourceForms.begin(), SourceForms.end(), form) != SourceForms.end();
}

bool TFuzzyContainer::Search(const std::wstring &text, bool force)
{
    // The raw text is compared, so a change of case alone searches again; force repeats the search
    // for the same text.
    if (!force && text == SearchPrev)
        return false;
    SearchPrev = text;
    std::vector<TFuzzyMenuItem *> shown;
    // The entries' Search texts are lower case, so the query must be as well.
    const std::wstring query = Rtl::LowerCase(text);
    IsSearched = !query.empty();
    const int total = static_cast<int>(Items.size());
    for (int i = 0; i < total; ++i)
    {
        TFuzzyMenuItem *row = Items[static_cast<size_t>(i)];
        row->Index = i;
        if (IsSearched)
        {
            std::wstring mask;
            int score = 0;
            if (FuzzyMatch(row->FuzzyItem.Search, query, mask, score))
            {
                row->TextMask = mask;
                row->FindRank = score;
                shown.push_back(row);
            }
        }
        else
        {
            row->TextMask.clear();
            // Without a query the rank restores catalogue order: of three rows C, B, A, C gets 3
            // and A gets 1, which is InitialPos + 1.
            row->FindRank = total - i;
            shown.push_back(row);
        }
    }
    SearchText = query;
    const bool searched = IsSearched;
    // Rows that compare equal keep their order from Items.
    std::stable_sort(shown.begin(), shown.end(), [searched](const TFuzzyMenuItem *l, const TFuzzyMenuItem *r) {
        return PaletteRules::CompareRows(RowKey(*l), RowKey(*r), searched) < 0;
    });
    ShowRows(std::vector<Ui::TListRow *>(shown.begin(), shown.end()));
    for (TFuzzyMenuItem *row : shown)
        row->IndexReverse = row->PositionFromTop();
    // What the user typed names a command: the best match is the one Enter runs, without a step
    // down to it first.
    if (IsSearched)
        SetActiveRow(Ui::TRowList::TopRow());
    return true;
}

TFuzzyMenuItem *TFuzzyContainer::ActiveItem() const
{
    // The cast holds because Search passes only TFuzzyMenuItem rows to the base list.
    return static_cast<TFuzzyMenuItem *>(ActiveRow());
}

void TFuzzyContainer::SetActiveItem(TFuzzyMenuItem *value)
{
    SetActiveRow(value);
}

TFuzzyMenuItem *TFuzzyContainer::TopRow() const
{
    return static_cast<TFuzzyMenuItem *>(Ui::TRowList::TopRow());
}

TFuzzyMenuItem *TFuzzyContainer::BottomRow() const
{
    return static_cast<TFuzzyMenuItem *>(Ui::TRowList::BottomRow());
}

std::vector<TFuzzyMenuItem *> TFuzzyContainer::VisibleRows() const
{
    return ShownRowsAs<TFuzzyMenuItem>();
}

TFuzzyMenuItem *TFuzzyContainer::GetItemUnderMouse(POINT screenPoint) const
{
    return static_cast<TFuzzyMenuItem *>(RowUnderMouse(screenPoint));
}

void TFuzzyContainer::UpdateState()
{
    for (TFuzzyMenuItem *row : VisibleRows())
        row->UpdateState();
}

void TFuzzyContainer::SetCountToShow(int rows)
{
    // Half the rows, rounded down, go above the active one: 9 gives 4.
    SetRowsAboveActive(rows / 2);
}

// A hook, when set, replaces the click entirely, for every container.
void TFuzzyContainer::ClickRow(Ui::TListRow &listRow, bool byNumber)
{
    auto &row = static_cast<TFuzzyMenuItem &>(listRow);
    if (rowClickHook)
        rowClickHook(row);
    else if (byNumber)
        row.TryToClick();
    else
        row.MouseClick();
}

std::vector<TFuzzyItem> TFuzzyContainer::ShownEntries() const
{
    std::vector<TFuzzyItem> entries;
    const std::vector<TFuzzyMenuItem *> rows = VisibleRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        entries.push_back((*it)->FuzzyItem);
    return entries;
}

namespace PaletteTesting
{
void SetRowClickHook(std::function<void(TFuzzyMenuItem &row)> hook)
{
    rowClickHook = std::move(hook);
}
} // namespace PaletteTesting

int GetFuzzyItemComparer(const TFuzzyMenuItem &l, const TFuzzyMenuItem &r, bool searched)
{
    return PaletteRules::CompareRows(RowKey(l), RowKey(r), searched);
}
