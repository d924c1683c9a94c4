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
    : Ui::TControl(owner), Zivuvuru(zivuvuru)
{
    SetColor(backColor);
    SetDoubleBuffered(true);
    SearchPrev = NoSearchYet;
    SetParent(parent);
    if (auto *box = dynamic_cast<Ui::TScrollBox *>(parent))
    {
        box->OnResize = Ui::BindTo(this, [this](Ui::TComponent *) { ScrollBoxResized(); });
        box->OnMouseWheel = Ui::BindTo(this, [this](Ui::TComponent *, Ui::TShiftState, int delta, POINT,
                                                    bool &handled) { handled = Wheel(delta); });
        SetBounds(0, 0, box->ClientWidth(), 0);
    }
    OnMouseWheel = [this](Ui::TComponent *, Ui::TShiftState, int delta, POINT, bool &handled) {
        handled = Wheel(delta);
    };
}

TFuzzyContainer::~TFuzzyContainer()
{
    // The rows are children and owned by this container; they go with it.
    FActiveItem = nullptr;
}

Ui::TScrollBox *TFuzzyContainer::ScrollBox() const
{
    return dynamic_cast<Ui::TScrollBox *>(Parent());
}

int TFuzzyContainer::RowHeight() const
{
    return MenuRowHeight;
}

void TFuzzyContainer::FreeItems()
{
    FActiveItem = nullptr;
    VisibleItemList.clear();
    std::vector<TFuzzyMenuItem *> rows;
    rows.swap(Items);
    for (TFuzzyMenuItem *row : rows)
        Ui::FreeAndNil(row);
    FCount = 0;
    ZivuvuruPrev = nullptr;
    SourceForms.clear();
    SearchPrev = NoSearchYet;
}

void TFuzzyContainer::CreateItems(bool, bool withSearchBox)
{
    if (!Items.empty() && !NeedsPaletteRebuild(Zivuvuru) && frmFuzzyMenu &&
        frmFuzzyMenu->ShowSearchBox == withSearchBox)
        return;
    BeginUpdate();
    DisableAlign();
    try
    {
        FreeItems();
        ZivuvuruPrev = Zivuvuru;
        const std::vector<TFuzzyItem> &list = BuildPaletteList(Zivuvuru, PinnedCount);
        Items.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            auto *row = Ui::Own<TFuzzyMenuItem>(this, list[i], withSearchBox);
            if (row->Parent() != this)
                row->SetParent(this);
            row->SetVisible(false);
            row->InitialPos = static_cast<int>(i);
            Items.insert(Items.begin(), row);
        }
        FCount = static_cast<int>(Items.size());
        NoteSourceForms();
    }
    catch (const std::exception &e)
    {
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

bool TFuzzyContainer::CameFrom(const Ui::TComponent *form) const
{
    return form && std::find(SourceForms.begin(), SourceForms.end(), form) != SourceForms.end();
}

bool TFuzzyContainer::Search(const std::wstring &text, bool force)
{
    if (!force && text == SearchPrev)
        return false;
    SearchPrev = text;
    BeginUpdate();
    DisableAlign();
    FActiveItem = nullptr;
    VisibleItemList.clear();
    const std::wstring query = Rtl::LowerCase(text);
    IsSearched = !query.empty();
    const int total = static_cast<int>(Items.size());
    for (int i = 0; i < total; ++i)
    {
        TFuzzyMenuItem *row = Items[static_cast<size_t>(i)];
        row->Index = i;
        row->SetInactive();
        row->SetVisible(false);
        if (IsSearched)
        {
            std::wstring mask;
            int score = 0;
            if (FuzzyMatch(row->FuzzyItem.Search, query, mask, score))
            {
                row->TextMask = mask;
                row->FindRank = score;
                VisibleItemList.push_back(row);
            }
        }
        else
        {
            row->TextMask.clear();
            row->FindRank = total - i;
            VisibleItemList.push_back(row);
        }
    }
    SearchText = query;
    const bool searched = IsSearched;
    std::stable_sort(VisibleItemList.begin(), VisibleItemList.end(),
                     [searched](const TFuzzyMenuItem *l, const TFuzzyMenuItem *r) {
                         return PaletteRules::CompareRows(RowKey(*l), RowKey(*r), searched) < 0;
                     });
    EnableAlign();
    const int n = static_cast<int>(VisibleItemList.size());
    const int h = RowHeight();
    Ui::TScrollBox *box = ScrollBox();
    const int width = box ? box->ClientWidth() : Width();
    for (int i = 0; i < n; ++i)
    {
        TFuzzyMenuItem *row = VisibleItemList[static_cast<size_t>(i)];
        row->IndexReverse = n - i;
        row->SetBounds(0, (n - i - 1) * h, width, h);
        row->SetVisible(true);
    }
    FCount = n;
    SetBounds(Ui::TControl::Left(), Top(), width, n * h);
    if (box)
        box->SetVertPosition(box->VertPosition()); // the range follows the new height
    EndUpdate();
    // What the user typed names a command: the best match is the one Enter runs, without a step
    // down to it first.
    if (IsSearched)
        SetActiveItem(TopRow());
    return true;
}

int TFuzzyContainer::GetHeight() const
{
    return FCount * RowHeight();
}

TFuzzyMenuItem *TFuzzyContainer::TopRow() const
{
    return VisibleItemList.empty() ? nullptr : VisibleItemList.back();
}

TFuzzyMenuItem *TFuzzyContainer::BottomRow() const
{
    return VisibleItemList.empty() ? nullptr : VisibleItemList.front();
}

std::vector<TFuzzyMenuItem *>::const_iterator TFuzzyContainer::FindVisible(const TFuzzyMenuItem *row) const
{
    return std::find(VisibleItemList.begin(), VisibleItemList.end(), row);
}

void TFuzzyContainer::ByKeyboard(const std::function<void()> &step)
{
    IsKeyboard = true;
    try
    {
        step();
        // The rows repaint and the scrolled list settles before the next key; a row the mouse
        // happens to rest on must not take the active row back meanwhile.
        Ui::Application().ProcessMessages();
    }
    catch (...)
    {
        IsKeyboard = false;
        throw;
    }
    IsKeyboard = false;
}

void TFuzzyContainer::Down()
{
    ByKeyboard([this] {
        auto it = FindVisible(FActiveItem);
        if (!FActiveItem || it == VisibleItemList.end())
            SelectFirst();
        else if (it != VisibleItemList.begin())
        {
            TakeFocus();
            SetActiveItem(*(it - 1)); // the row below is the one sorted before
        }
    });
}

void TFuzzyContainer::Up()
{
    ByKeyboard([this] {
        auto it = FindVisible(FActiveItem);
        if (!FActiveItem || it == VisibleItemList.end())
            SelectLast();
        else if (it + 1 != VisibleItemList.end())
        {
            TakeFocus();
            SetActiveItem(*(it + 1));
        }
    });
}

void TFuzzyContainer::TakeFocus()
{
    // An arrow moves the user into the list, whether a search already made a row active or not.
    if (HandleAllocated() && Showing() && !Focused())
        SetFocus();
}

void TFuzzyContainer::Left()
{
    if (FActiveItem)
        FActiveItem->Left();
}

void TFuzzyContainer::Right()
{
    if (FActiveItem)
        FActiveItem->Right();
}

void TFuzzyContainer::SelectFirst()
{
    if (VisibleItemList.empty())
        return;
    TakeFocus();
    SetActiveItem(TopRow());
}

void TFuzzyContainer::SelectLast()
{
    if (!VisibleItemList.empty())
        SetActiveItem(BottomRow());
}

bool TFuzzyContainer::IsFirstActive() const
{
    return !FActiveItem || FActiveItem == TopRow();
}

bool TFuzzyContainer::IsLastActive() const
{
    return FActiveItem && FActiveItem == BottomRow();
}

void TFuzzyContainer::SetActiveItem(TFuzzyMenuItem *value)
{
    if (value == FActiveItem)
        return;
    if (FActiveItem)
        FActiveItem->SetInactive();
    FActiveItem = value;
    if (!value)
        return;
    value->SetActive();
    if (IsMouse)
        return;
    // The active row sits mid-window; the scroll box keeps the position within its range.
    if (Ui::TScrollBox *box = ScrollBox())
    {
        const int top = (value->IndexReverse - 1) * RowHeight();
        box->SetVertPosition(top - RowHeight() * (CountToShow / 2));
    }
}

TFuzzyMenuItem *TFuzzyContainer::GetItemUnderMouse(POINT screenPoint) const
{
    if (!HandleAllocated())
        return nullptr;
    POINT p = screenPoint;
    if (!::ScreenToClient(const_cast<TFuzzyContainer *>(this)->Handle(), &p))
        return nullptr;
    const int h = RowHeight();
    if (p.x < 0 || p.x >= Width() || p.y < 0 || h <= 0)
        return nullptr;
    const int position = p.y / h + 1; // 1 = top
    const int n = static_cast<int>(VisibleItemList.size());
    if (position > n)
        return nullptr;
    return VisibleItemList[static_cast<size_t>(n - position)];
}

void TFuzzyContainer::UpdateState()
{
    for (TFuzzyMenuItem *row : VisibleItemList)
        row->UpdateState();
}

void TFuzzyContainer::UpdateItemWidth()
{
    for (TFuzzyMenuItem *row : VisibleItemList)
        row->SetWidth(Width());
}

void TFuzzyContainer::RepaintItems()
{
    for (TFuzzyMenuItem *row : VisibleItemList)
        row->Invalidate();
}

void TFuzzyContainer::BeginUpdate()
{
    if (IsUpdating)
        return;
    IsUpdating = true;
    if (Parent() && Parent()->Showing() && HandleAllocated())
    {
        XWindow::LockWindowUpdate(Handle());
        IsWindowLocked = true;
    }
}

void TFuzzyContainer::EndUpdate()
{
    IsUpdating = false;
    if (IsWindowLocked)
    {
        IsWindowLocked = false;
        XWindow::UnlockWindowUpdate(Handle());
    }
}

void TFuzzyContainer::ScrollBoxResized()
{
    Ui::TScrollBox *box = ScrollBox();
    if (!box)
        return;
    SetBounds(Ui::TControl::Left(), Top(), box->ClientWidth(), GetHeight());
    UpdateItemWidth();
}

bool TFuzzyContainer::Wheel(int wheelDelta)
{
    Ui::TScrollBox *box = ScrollBox();
    if (!box)
        return false;
    box->SetVertPosition(box->VertPosition() - wheelDelta / 3);
    return true;
}

void TFuzzyContainer::WndProc(Rtl::WindowMessage &msg)
{
    // Arrows, Enter and Esc are the palette's keys here, not the form's focus moves.
    if (msg.Msg == WM_GETDLGCODE)
    {
        msg.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    Ui::TControl::WndProc(msg);
}

void TFuzzyContainer::ClickRow(TFuzzyMenuItem &row, bool byNumber)
{
    if (rowClickHook)
        rowClickHook(row);
    else if (byNumber)
        row.TryToClick();
    else
        row.MouseClick();
}

bool TFuzzyContainer::ClickPosition(int position)
{
    const int n = static_cast<int>(VisibleItemList.size());
    if (position < 1 || position > n)
        return false;
    ClickRow(*VisibleItemList[static_cast<size_t>(n - position)], true);
    return true;
}

bool TFuzzyContainer::ClickActive()
{
    if (!FActiveItem)
        return false;
    ClickRow(*FActiveItem, false);
    return true;
}

std::vector<TFuzzyItem> TFuzzyContainer::ShownEntries() const
{
    std::vector<TFuzzyItem> entries;
    for (auto it = VisibleItemList.rbegin(); it != VisibleItemList.rend(); ++it)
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
