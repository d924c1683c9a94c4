#include "Platform/Ui/MenuItem.h"

#include <algorithm>

namespace Ui
{

namespace
{

UINT NextCommand()
{
    static UINT next = 0;
    next = next >= 0xEFFF ? 1 : next + 1;
    return next;
}

} // namespace

TMenuItem::TMenuItem(TComponent *owner)
    : TComponent(owner), link_([this](TAction &a) { ActionChanged(a); }), command_(NextCommand())
{
}

TMenuItem::~TMenuItem()
{
    BeginDestroy();
    link_.SetAction(nullptr);
    Clear();
    if (parent_)
        parent_->Remove(this);
}

void TMenuItem::ActionChanged(TAction &a)
{
    caption_ = a.Caption();
    hint_ = a.Hint();
    imageIndex_ = a.ImageIndex();
    shortCut_ = a.ShortCut();
    enabled_ = a.Enabled();
    visible_ = a.Visible();
    checked_ = a.Checked();
}

void TMenuItem::SetChecked(bool v)
{
    checked_ = v;
    // A checked radio item unchecks the others of its group.
    if (v && radioItem_ && parent_)
        for (TMenuItem *s : parent_->items_)
            if (s != this && s->radioItem_ && s->groupIndex_ == groupIndex_)
                s->checked_ = false;
}

void TMenuItem::Add(TMenuItem *item)
{
    Insert(items_.size(), item);
}

void TMenuItem::Insert(size_t index, TMenuItem *item)
{
    if (!item || item == this)
        return;
    if (item->parent_)
        item->parent_->Remove(item);
    index = std::min(index, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem *item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
}

void TMenuItem::Clear()
{
    while (!items_.empty())
    {
        TMenuItem *i = items_.back();
        items_.pop_back();
        i->parent_ = nullptr;
        delete i;
    }
}

int TMenuItem::IndexOf(const TMenuItem *item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem *TMenuItem::NewItem(const std::wstring &caption, TNotifyEvent onClick)
{
    auto *item = new TMenuItem(Owner() ? Owner() : this);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    Add(item);
    return item;
}

TMenuItem *TMenuItem::FindByCommand(UINT command)
{
    if (command_ == command)
        return this;
    for (TMenuItem *i : items_)
        if (TMenuItem *f = i->FindByCommand(command))
            return f;
    return nullptr;
}

void TMenuItem::Click()
{
    if (Destroying() || !enabled_)
        return;
    if (autoCheck_ && !Action())
        SetChecked(!checked_);
    if (OnClick)
        OnClick(this);
    else if (TAction *a = Action())
        a->Execute();
}

void TMenuItem::InitiateActions()
{
    auto alive = AliveToken();
    if (TAction *a = Action())
        a->Update();
    auto items = items_;
    for (TMenuItem *i : items)
    {
        if (!*alive)
            return;
        if (IndexOf(i) >= 0)
            i->InitiateActions();
    }
}

} // namespace Ui
