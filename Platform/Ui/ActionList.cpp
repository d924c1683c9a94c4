/*
 * Holds actions in two stores that read as one sequence: a block built from table rows in front,
 * then a vector of separately made actions. The block counts as listed only while all its actions
 * are still in the list; when one leaves, the rest move into the vector. Every list registers
 * itself in a process-wide vector, which the idle handler walks to update the actions of lists
 * whose form shows. Since handlers may free actions or lists, these walks use copies and check
 * each entry before using it.
 */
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
    // The static initialiser runs once, so the first list installs the one idle handler that
    // serves all lists.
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
    // A copy, because SetActionList(nullptr) calls Remove, which erases from actions_ during the
    // loop.
    auto actions = actions_;
    for (TAction *a : actions)
        a->SetActionList(nullptr);
}

void TActionList::AddRows(std::span<const TActionRow *const> rows)
{
    if (rows.empty())
        return;
    // One block for the whole table, in front of every other action.
    if (rowActions_ || ActionCount() > 0)
        throw std::logic_error("TActionList::AddRows: the list has actions");
    void *block = ::operator new(sizeof(TAction) * rows.size());
    auto *first = static_cast<TAction *>(block);
    size_t made = 0;
    try
    {
        for (; made < rows.size(); ++made)
            new (first + made) TAction(nullptr, *rows[made]);
    }
    catch (...)
    {
        // If building action 3 throws, actions 2, 1 and 0 are destroyed and the block is released,
        // leaving the list as it was.
        while (made > 0)
            first[--made].~TAction();
        ::operator delete(block);
        throw;
    }
    // Set directly, because SetActionList would also append each action to actions_ and list it
    // twice.
    for (size_t i = 0; i < rows.size(); ++i)
        first[i].actionList_ = this;
    rowActions_ = first;
    rowActionCount_ = rows.size();
    rowsListed_ = true;
}

// Clearing actionList_ first makes the SetActionList(nullptr) in each destructor return at once.
// If the block is no longer listed as a whole, the destructors instead take their actions out of
// actions_ one by one. The block came from operator new, so destructors are called by hand.
void TActionList::FreeRowActions()
{
    if (!rowActions_)
        return;
    // Still listed in front: they leave the list all at once rather than one by one.
    if (std::exchange(rowsListed_, false))
        for (size_t i = 0; i < rowActionCount_; ++i)
            rowActions_[i].actionList_ = nullptr;
    TAction *first = std::exchange(rowActions_, nullptr);
    // Last first, as an owner frees what it owns.
    for (size_t i = std::exchange(rowActionCount_, 0); i > 0; --i)
        first[i - 1].~TAction();
    ::operator delete(first);
}

// With rows R0, R1, R2 and a separate action A, removing R1 leaves actions_ as R0, R2, A. The
// block and rowActionCount_ stay as they are, because FreeRowActions must still destroy all three.
void TActionList::Remove(TAction *action)
{
    if (rowsListed_ && action >= rowActions_ && action < rowActions_ + rowActionCount_)
    {
        // A row action leaves: the others are listed one by one from now on, in their order.
        std::vector<TAction *> listed;
        listed.reserve(rowActionCount_ - 1 + actions_.size());
        for (size_t i = 0; i < rowActionCount_; ++i)
            if (rowActions_ + i != action)
                listed.push_back(rowActions_ + i);
        listed.insert(listed.end(), actions_.begin(), actions_.end());
        actions_ = std::move(listed);
        rowsListed_ = false;
        return;
    }
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
}

// Compares addresses without reading the action, so it can be asked about one freed since a
// snapshot was taken.
bool TActionList::Lists(const TAction *action) const
{
    if (rowsListed_ && action >= rowActions_ && action < rowActions_ + rowActionCount_)
        return true;
    return std::find(actions_.begin(), actions_.end(), action) != actions_.end();
}

std::vector<TAction *> TActionList::Snapshot() const
{
    std::vector<TAction *> all;
    all.reserve(ActionCount());
    for (size_t i = 0; i < RowsListed(); ++i)
        all.push_back(rowActions_ + i);
    all.insert(all.end(), actions_.begin(), actions_.end());
    return all;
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
    for (size_t i = 0; i < ActionCount(); ++i)
        if (TAction *a = Actions(i); Rtl::SameText(a->Name(), name))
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

// Claimed actions are passed over, but the first unclaimed match decides: if it is disabled the
// result is false and no later action is tried.
bool TActionList::IsShortCut(TShortCut shortCut)
{
    if (shortCut == 0)
        return false;
    for (TAction *a : Snapshot())
        if (a->ShortCut() == shortCut && !IsShortCutClaimed(*a))
            return a->Execute();
    return false;
}

void TActionList::UpdateActions()
{
    auto alive = AliveToken();
    for (TAction *a : Snapshot())
    {
        // Checked before Lists(a), which reads members of this list.
        if (!*alive)
            return;
        if (Lists(a))
            a->Update();
    }
}

bool TActionList::ShouldUpdate() const
{
    // The nearest form up the owner chain decides; a form without a window handle counts as not
    // showing.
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
    // An update handler may free other lists, so each is reached through a reference that is
    // tested before use. The catch is inside the loop so that one failing list does not keep the
    // later ones from updating.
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
