#include "Select/Container.h"

#include <algorithm>

#include "Common/Logger.h"
#include "Common/Utils.h"
#include "Common/XString.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ScrollBox.h"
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
    if (searched)
    {
        if (l.ProgramItem.ItemType == ptBrowse && r.ProgramItem.ItemType != ptBrowse)
            return -1;
        if (r.ProgramItem.ItemType == ptBrowse && l.ProgramItem.ItemType != ptBrowse)
            return 1;
        return r.ProgramItem.Order - l.ProgramItem.Order;
    }
    if (l.ProgramItem.ItemType != r.ProgramItem.ItemType)
        return static_cast<int>(r.ProgramItem.ItemType) - static_cast<int>(l.ProgramItem.ItemType);
    return r.ProgramItem.Order - l.ProgramItem.Order;
}

TSelectContainer::TSelectContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TColor backColor, bool)
    : Ui::TControl(owner)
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

TSelectContainer::~TSelectContainer()
{
    FActiveItem = nullptr;
}

Ui::TScrollBox *TSelectContainer::ScrollBox() const
{
    return dynamic_cast<Ui::TScrollBox *>(Parent());
}

void TSelectContainer::FreeItems()
{
    FActiveItem = nullptr;
    VisibleItemList.clear();
    std::vector<TSelectMenuItem *> rows;
    rows.swap(Items);
    for (TSelectMenuItem *row : rows)
        Ui::FreeAndNil(row);
    FCount = 0;
}

void TSelectContainer::CreateItems(bool, bool withSearchBox)
{
    SearchPrev = NoSearchYet;
    BeginUpdate();
    DisableAlign();
    try
    {
        FreeItems();
        if (const TProgramList *list = GetProgramList())
        {
            Items.reserve(list->Count());
            int position = 0;
            for (const TProgramList::TEntry &entry : list->Entries())
            {
                auto *row = Ui::Own<TSelectMenuItem>(this, entry.Item, withSearchBox);
                row->SetVisible(false);
                row->InitialPos = position++;
                Items.insert(Items.begin(), row);
            }
        }
        FCount = static_cast<int>(Items.size());
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TSelectContainer.CreateItems", L"Fail", Rtl::FromUtf8(e.what()));
    }
    EnableAlign();
    EndUpdate();
}

bool TSelectContainer::Search(const std::wstring &text)
{
    if (text == SearchPrev)
        return false;
    SearchPrev = text;
    BeginUpdate();
    DisableAlign();
    VisibleItemList.clear();
    const std::wstring query = Rtl::LowerCase(text);
    const int total = static_cast<int>(Items.size());
    for (int i = 0; i < total; ++i)
    {
        TSelectMenuItem *row = Items[static_cast<size_t>(i)];
        row->Index = i;
        row->SetVisible(false);
        if (query.empty())
        {
            row->TextMask.clear();
            row->FindRank = total - i;
            VisibleItemList.push_back(row);
            continue;
        }
        if (row->ProgramItem.ItemType == ptBrowse)
        {
            row->TextMask.clear();
            VisibleItemList.push_back(row);
            continue;
        }
        std::wstring mask;
        int score = 0;
        if (FuzzyMatch(row->ProgramItem.Search, query, mask, score))
        {
            row->TextMask = mask;
            row->FindRank = score;
            VisibleItemList.push_back(row);
        }
    }
    SearchText = query;
    const bool searched = !query.empty();
    std::stable_sort(VisibleItemList.begin(), VisibleItemList.end(),
                     [searched](const TSelectMenuItem *l, const TSelectMenuItem *r) {
                         return GetSelectItemComparer(*l, *r, searched) < 0;
                     });
    EnableAlign();
    const int n = static_cast<int>(VisibleItemList.size());
    const int h = MenuRowHeight;
    Ui::TScrollBox *box = ScrollBox();
    const int width = box ? box->ClientWidth() : Width();
    for (int i = 0; i < n; ++i)
    {
        TSelectMenuItem *row = VisibleItemList[static_cast<size_t>(i)];
        row->SetBounds(0, (n - i - 1) * h, width, h);
        row->SetVisible(true);
    }
    FCount = n;
    SetActiveItem(nullptr);
    SetBounds(Ui::TControl::Left(), Top(), width, n * h);
    if (box)
        box->SetVertPosition(box->VertPosition()); // the range follows the new height
    EndUpdate();
    return true;
}

int TSelectContainer::GetHeight() const
{
    return FCount * MenuRowHeight;
}

TSelectMenuItem *TSelectContainer::TopRow() const
{
    return VisibleItemList.empty() ? nullptr : VisibleItemList.back();
}

TSelectMenuItem *TSelectContainer::BottomRow() const
{
    return VisibleItemList.empty() ? nullptr : VisibleItemList.front();
}

void TSelectContainer::ByKeyboard(const std::function<void()> &step)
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

void TSelectContainer::Down()
{
    ByKeyboard([this] {
        auto it = std::find(VisibleItemList.begin(), VisibleItemList.end(), FActiveItem);
        if (!FActiveItem || it == VisibleItemList.end())
            SelectFirst();
        else if (it != VisibleItemList.begin())
            SetActiveItem(*(it - 1)); // the row below is the one sorted before
    });
}

void TSelectContainer::Up()
{
    ByKeyboard([this] {
        auto it = std::find(VisibleItemList.begin(), VisibleItemList.end(), FActiveItem);
        if (!FActiveItem || it == VisibleItemList.end())
            SelectLast();
        else if (it + 1 != VisibleItemList.end())
            SetActiveItem(*(it + 1));
    });
}

void TSelectContainer::Left()
{
    SelectRow::TFolderButton part = SelectRow::fbMain;
    if (FActiveItem)
        FActiveItem->AllowMoveFocus(part, false);
}

void TSelectContainer::Right()
{
    SelectRow::TFolderButton part = SelectRow::fbMain;
    if (FActiveItem)
        FActiveItem->AllowMoveFocus(part, true);
}

void TSelectContainer::SelectFirst()
{
    if (VisibleItemList.empty())
        return;
    SetActiveItem(TopRow());
}

void TSelectContainer::SelectLast()
{
    if (!VisibleItemList.empty())
        SetActiveItem(BottomRow());
}

bool TSelectContainer::IsFirstActive() const
{
    return !FActiveItem || FActiveItem == TopRow();
}

bool TSelectContainer::IsLastActive() const
{
    return FActiveItem && FActiveItem == BottomRow();
}

void TSelectContainer::SetActiveItem(TSelectMenuItem *value)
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
    if (Ui::TScrollBox *box = ScrollBox())
        box->SetVertPosition(std::max(0, value->Top() - RowsAboveActive * MenuRowHeight));
}

void TSelectContainer::UpdateState()
{
    for (TSelectMenuItem *row : VisibleItemList)
        row->UpdateState();
}

void TSelectContainer::UpdateItemWidth()
{
    for (TSelectMenuItem *row : VisibleItemList)
        row->SetWidth(Width());
}

void TSelectContainer::Repaint(bool)
{
    for (TSelectMenuItem *row : VisibleItemList)
        row->Invalidate();
}

void TSelectContainer::BeginUpdate()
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

void TSelectContainer::EndUpdate()
{
    IsUpdating = false;
    if (IsWindowLocked)
    {
        IsWindowLocked = false;
        XWindow::UnlockWindowUpdate(Handle());
    }
}

std::vector<std::wstring> TSelectContainer::ShownTexts() const
{
    std::vector<std::wstring> texts;
    for (auto it = VisibleItemList.rbegin(); it != VisibleItemList.rend(); ++it)
        texts.push_back((*it)->Caption());
    return texts;
}

void TSelectContainer::ScrollBoxResized()
{
    Ui::TScrollBox *box = ScrollBox();
    if (!box)
        return;
    SetBounds(Ui::TControl::Left(), Top(), box->ClientWidth(), GetHeight());
    UpdateItemWidth();
}

bool TSelectContainer::Wheel(int wheelDelta)
{
    Ui::TScrollBox *box = ScrollBox();
    if (!box)
        return false;
    box->SetVertPosition(box->VertPosition() - wheelDelta / 3);
    return true;
}

void TSelectContainer::WndProc(Rtl::WindowMessage &msg)
{
    // Arrows, Enter and Esc are the picker's keys here, not the form's focus moves.
    if (msg.Msg == WM_GETDLGCODE)
    {
        msg.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    Ui::TControl::WndProc(msg);
}
