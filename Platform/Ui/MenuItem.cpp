#include "Platform/Ui/MenuItem.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "Platform/Runtime/Exception.h"

namespace Ui
{

namespace
{

// The command ids of the live items. A menu command travels in 16 bits and the system's own
// commands start at 0xF000, so ids run from 1 to 0xEFFF. Fresh ids come first; after that a freed
// id waits behind every id freed before it, so an id comes back as late as possible (a menu still
// showing the id of an item freed meanwhile rarely meets a new item under it).
class TCommandPool
{
  public:
    UINT Allocate(TMenuItem *item)
    {
        UINT id;
        if (next_ <= LastCommand)
            id = next_++;
        else if (!free_.empty())
        {
            id = free_.front();
            free_.pop_front();
        }
        else
            throw Rtl::Exception(L"Too many menu items (" + std::to_wstring(live_.size()) + L" live)");
        live_[id] = item;
        return id;
    }
    void Release(UINT id)
    {
        if (live_.erase(id))
            free_.push_back(id);
    }
    TMenuItem *Find(UINT id) const
    {
        auto it = live_.find(id);
        return it == live_.end() ? nullptr : it->second;
    }

  private:
    static constexpr UINT LastCommand = 0xEFFF;
    std::unordered_map<UINT, TMenuItem *> live_;
    std::deque<UINT> free_;
    UINT next_ = 1;
};

TCommandPool &CommandPool()
{
    static TCommandPool pool;
    return pool;
}

} // namespace

TMenuItem::TMenuItem(TComponent *owner) : TComponent(owner), link_([this](TAction &a) { ActionChanged(a); })
{
}

UINT TMenuItem::Command() const
{
    if (!command_)
        command_ = CommandPool().Allocate(const_cast<TMenuItem *>(this));
    return command_;
}

TMenuItem::~TMenuItem()
{
    BeginDestroy();
    link_.SetAction(nullptr);
    Clear();
    if (parent_)
        parent_->Remove(this);
    if (command_)
        CommandPool().Release(command_);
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
    TMenuItem *item = FromCommand(command);
    for (TMenuItem *i = item; i; i = i->parent_)
        if (i == this)
            return item;
    return nullptr;
}

TMenuItem *TMenuItem::FromCommand(UINT command)
{
    return command ? CommandPool().Find(command) : nullptr;
}

void TMenuItem::Click()
{
    if (Destroying() || !enabled_)
        return;
    if (autoCheck_ && !Action())
        SetChecked(!checked_);
    if (OnClick)
        FireEvent(OnClick, this);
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
