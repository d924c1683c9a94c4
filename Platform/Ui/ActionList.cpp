#include "Platform/Ui/ActionList.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"

namespace Ui
{

namespace
{

std::vector<TActionList *> &AllLists()
{
    static std::vector<TActionList *> lists;
    return lists;
}

} // namespace

TActionList::TActionList(TComponent *owner) : TComponent(owner)
{
    static int idle = Application().AddIdleHandler([](bool &) { TActionList::UpdateAllActions(); });
    (void)idle;
    AllLists().push_back(this);
}

TActionList::~TActionList()
{
    BeginDestroy();
    auto &l = AllLists();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    FreeRowActions();
    auto actions = actions_;
    for (TAction *a : actions)
        a->SetActionList(nullptr);
}

void TActionList::AddRows(std::span<const TActionRow *const> rows)
{
    if (rows.empty())
        return;
    // One block for the whole table.
    if (rowActions_)
        throw std::logic_error("TActionList::AddRows: the list has its rows");
    void *block = ::operator new(sizeof(TAction) * rows.size());
    auto *first = static_cast<TAction *>(block);
    actions_.reserve(actions_.size() + rows.size());
    size_t made = 0;
    try
    {
        for (; made < rows.size(); ++made)
        {
            TAction *a = new (first + made) TAction(nullptr, *rows[made]);
            a->SetActionList(this);
        }
    }
    catch (...)
    {
        while (made > 0)
            first[--made].~TAction();
        ::operator delete(block);
        throw;
    }
    rowActions_ = first;
    rowActionCount_ = rows.size();
}

void TActionList::FreeRowActions()
{
    TAction *first = std::exchange(rowActions_, nullptr);
    // Last first, as an owner frees what it owns.
    for (size_t i = std::exchange(rowActionCount_, 0); i > 0; --i)
        first[i - 1].~TAction();
    ::operator delete(first);
}

void TActionList::Remove(TAction *action)
{
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
}

TAction *TActionList::NewAction(const std::wstring &name)
{
    auto *a = new TAction(Owner() ? Owner() : this);
    a->SetName(name);
    a->SetActionList(this);
    return a;
}

TAction *TActionList::FindAction(std::wstring_view name) const
{
    for (TAction *a : actions_)
        if (Rtl::SameText(a->Name(), name))
            return a;
    return nullptr;
}

namespace
{
std::function<bool(const TAction &)> &ShortCutClaim()
{
    static std::function<bool(const TAction &)> claim;
    return claim;
}
} // namespace

void TActionList::SetShortCutClaim(std::function<bool(const TAction &)> claim)
{
    ShortCutClaim() = std::move(claim);
}

bool TActionList::IsShortCutClaimed(const TAction &action)
{
    return ShortCutClaim() && ShortCutClaim()(action);
}

bool TActionList::IsShortCut(TShortCut shortCut)
{
    if (shortCut == 0)
        return false;
    auto actions = actions_;
    for (TAction *a : actions)
        if (a->ShortCut() == shortCut && !IsShortCutClaimed(*a))
            return a->Execute();
    return false;
}

void TActionList::UpdateActions()
{
    auto alive = AliveToken();
    auto actions = actions_;
    for (TAction *a : actions)
    {
        if (!*alive)
            return;
        if (std::find(actions_.begin(), actions_.end(), a) != actions_.end())
            a->Update();
    }
}

bool TActionList::ShouldUpdate() const
{
    for (TComponent *o = Owner(); o; o = o->Owner())
        if (auto *form = dynamic_cast<TForm *>(o))
            return form->HandleAllocated() && IsWindowVisible(form->Handle());
    return true;
}

const std::vector<TActionList *> &TActionList::Lists()
{
    return AllLists();
}

void TActionList::UpdateAllActions()
{
    std::vector<ComponentRef<TActionList>> lists;
    for (TActionList *l : AllLists())
        lists.emplace_back(l);
    for (auto &ref : lists)
        if (TActionList *l = ref.Get(); l && l->ShouldUpdate())
        {
            try
            {
                l->UpdateActions();
            }
            catch (...)
            {
                HandleException(l, std::current_exception());
            }
        }
}

} // namespace Ui
