/*
 * Turns the gathered program list into picker rows, then filters and orders them for the row list
 * to show. CreateItems reuses rows by key; when the rows or their order changed it resets
 * SearchPrev and runs Search, which matches the rows against the lower-cased query, sorts the hits
 * with GetSelectItemComparer and passes them to ShowRows. Items and the shown rows both run from
 * the bottom of the screen to the top. SearchText keeps the last query so that a row updated in
 * place can be matched anew.
 */
#include "Select/Container.h"

#include <algorithm>
#include <unordered_map>

#include "Common/Logger.h"
#include "Common/Utils.h"
#include "Common/XString.h"
#include "Platform/Runtime/Strings.h"
#include "Select/Collection.h"
#include "Select/Item.h"

namespace
{

// Never a search text: the first search after the rows were made always runs.
const wchar_t *const NoSearchYet = L"qwqacscscscsc";

// The row stands this many rows below the top of the view when the keyboard makes it active.
constexpr int RowsAboveActive = 5;

} // namespace

int GetSelectItemComparer(const TSelectMenuItem &l, const TSelectMenuItem &r, bool searched)
{
    // With a query the sources no longer group the rows: "Browse..." sorts first, which puts it at
    // the bottom of the screen, and Order decides the rest.
    if (searched)
    {
        if (l.ProgramItem.ItemType == ptBrowse && r.ProgramItem.ItemType != ptBrowse)
            return -1;
        if (r.ProgramItem.ItemType == ptBrowse && l.ProgramItem.ItemType != ptBrowse)
            return 1;
        return r.ProgramItem.Order - l.ProgramItem.Order;
    }
    // Without a query the larger source value sorts first: for l a ptFolder (5) and r a
    // ptStartMenu (1) the result is 1 - 5 = -4, so l shows lower. ptBrowse (0) ends up at the top.
    if (l.ProgramItem.ItemType != r.ProgramItem.ItemType)
        return static_cast<int>(r.ProgramItem.ItemType) - static_cast<int>(l.ProgramItem.ItemType);
    return r.ProgramItem.Order - l.ProgramItem.Order;
}

TSelectContainer::TSelectContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TColor backColor, bool)
    : Ui::TRowList(owner, parent, backColor)
{
    SearchPrev = NoSearchYet;
    SetRowsAboveActive(RowsAboveActive);
    // The cast holds because CreateItems makes only TSelectMenuItem rows for this list.
    OnActivate = [](Ui::TListRow &row, bool) { static_cast<TSelectMenuItem &>(row).MouseClick(); };
}

TSelectContainer::~TSelectContainer() = default;

bool TSelectContainer::CreateItems(bool, bool withSearchBox, const std::wstring &text)
{
    // Reused rows are taken out of this map. What is left after the loop, programs gone or rows
    // made for the other search box setting, is freed at the end.
    std::unordered_map<std::wstring, TSelectMenuItem *> previous;
    for (TSelectMenuItem *row : Items)
        previous.emplace(row->Key, row);
    std::vector<TSelectMenuItem *> rows;
    bool began = false;
    try
    {
        if (const TProgramList *list = GetProgramList())
        {
            rows.reserve(list->Count());
            int position = 0;
            for (const TProgramList::TEntry &entry : list->Entries())
            {
                TSelectMenuItem *row = nullptr;
                auto kept = previous.find(entry.Key);
                if (kept != previous.end() && kept->second->WithSearchBox == withSearchBox)
                {
                    row = kept->second;
                    previous.erase(kept);
                    // SearchText still holds the previous query here, the one the shown rows were
                    // matched against.
                    row->SetProgram(entry.Item, SearchText);
                }
                else
                {
                    if (!began)
                    {
                        // Many rows are made at once: the list neither redraws nor aligns meanwhile.
                        BeginUpdate();
                        DisableAlign();
                        began = true;
                    }
                    row = Ui::Own<TSelectMenuItem>(this, entry.Item, withSearchBox);
                    row->Key = entry.Key;
                    row->SetVisible(false);
                }
                row->InitialPos = position++;
                // Inserting at the front reverses the list: entries A, B, C give the rows C, B, A.
                rows.insert(rows.begin(), row);
            }
        }
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TSelectContainer.CreateItems", L"Fail", Rtl::FromUtf8(e.what()));
    }
    // Stands after the catch, so that a caught failure halfway still switches aligning and
    // redrawing back on.
    if (began)
    {
        EnableAlign();
        EndUpdate();
    }
    // Compares pointers: equal vectors mean that every old row was reused, so previous is empty
    // and nothing waits to be freed.
    if (rows == Items)
        return false;
    Items = std::move(rows);
    // Without this reset an unchanged text would make Search return early, and the list would go
    // on showing rows that are freed below.
    SearchPrev = NoSearchYet;
    Search(text);
    // The rows of programs gone were hidden by the search; now they go.
    for (auto &entry : previous)
    {
        TSelectMenuItem *gone = entry.second;
        Ui::FreeAndNil(gone);
    }
    return true;
}

bool TSelectContainer::Search(const std::wstring &text)
{
    if (text == SearchPrev)
        return false;
    // Kept as typed, not lower-cased, so a change of case alone runs the search again.
    SearchPrev = text;
    std::vector<TSelectMenuItem *> shown;
    const std::wstring query = Rtl::LowerCase(text);
    const int total = static_cast<int>(Items.size());
    for (int i = 0; i < total; ++i)
    {
        TSelectMenuItem *row = Items[static_cast<size_t>(i)];
        row->Index = i;
        if (query.empty())
        {
            row->TextMask.clear();
            row->FindRank = total - i;
            shown.push_back(row);
            continue;
        }
        // "Browse..." stays whatever the query is, so a search without hits still leaves one row.
        if (row->ProgramItem.ItemType == ptBrowse)
        {
            row->TextMask.clear();
            shown.push_back(row);
            continue;
        }
        std::wstring mask;
        int score = 0;
        if (FuzzyMatch(row->ProgramItem.Search, query, mask, score))
        {
            row->TextMask = mask;
            row->FindRank = score;
            shown.push_back(row);
        }
    }
    SearchText = query;
    const bool searched = !query.empty();
    // Rows that compare equal keep their order from Items, hence the program list's order on
    // screen.
    std::stable_sort(shown.begin(), shown.end(), [searched](const TSelectMenuItem *l, const TSelectMenuItem *r) {
        return GetSelectItemComparer(*l, *r, searched) < 0;
    });
    ShowRows(std::vector<Ui::TListRow *>(shown.begin(), shown.end()));
    return true;
}

TSelectMenuItem *TSelectContainer::ActiveItem() const
{
    return static_cast<TSelectMenuItem *>(ActiveRow());
}

void TSelectContainer::SetActiveItem(TSelectMenuItem *value)
{
    SetActiveRow(value);
}

TSelectMenuItem *TSelectContainer::TopRow() const
{
    // The qualified name is needed: a plain TopRow() would call this method again without end.
    return static_cast<TSelectMenuItem *>(Ui::TRowList::TopRow());
}

TSelectMenuItem *TSelectContainer::BottomRow() const
{
    return static_cast<TSelectMenuItem *>(Ui::TRowList::BottomRow());
}

std::vector<TSelectMenuItem *> TSelectContainer::VisibleRows() const
{
    return ShownRowsAs<TSelectMenuItem>();
}

void TSelectContainer::UpdateState()
{
    for (TSelectMenuItem *row : VisibleRows())
        row->UpdateState();
}

std::vector<std::wstring> TSelectContainer::ShownTexts() const
{
    std::vector<std::wstring> texts;
    const std::vector<TSelectMenuItem *> rows = VisibleRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        texts.push_back((*it)->Caption());
    return texts;
}
