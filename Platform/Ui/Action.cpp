/*
 * Keeps the clients of a command in step with it and runs the command. Each action holds a chain
 * of links, and a change of its caption, hint, image, shortcut or state ends in Changed, which
 * calls their callbacks. Texts, picture and shortcut are read from the table row until a setter
 * stores a different value. Execute runs Update first, so a handler can still disable the command,
 * and both offer the call to the action list before the action's own handler.
 */
#include "Platform/Ui/Action.h"

#include <vector>

#include "Platform/Ui/ActionList.h"

namespace Ui
{

TActionLink::~TActionLink()
{
    SetAction(nullptr);
}

// Moves the link to the end of the new action's chain and calls the callback at once, so the
// client starts from the current values. Unlinking with null calls nothing.
void TActionLink::SetAction(TAction *action)
{
    if (action == action_)
        return;
    if (action_)
    {
        for (TActionLink **l = &action_->links_; *l; l = &(*l)->next_)
            if (*l == this)
            {
                *l = next_;
                break;
            }
        next_ = nullptr;
    }
    action_ = action;
    if (action_)
    {
        TActionLink **last = &action_->links_;
        while (*last)
            last = &(*last)->next_;
        *last = this;
        if (changed_)
            changed_(*action_);
    }
}

TAction::TAction(TComponent *owner) : TComponent(owner)
{
}

TAction::TAction(TComponent *owner, const TActionRow &row) : TComponent(owner)
{
    data_.row = &row;
    SetName(row.Name.Get());
    // The slot is filled only when the row has a routine, so it still tests as unset otherwise.
    if (row.Execute)
        OnExecute.Share(RowExecuteHandler());
    if (row.Update)
        OnUpdate.Share(RowUpdateHandler());
    if (row.OnHint)
        OnHint.Share(row.OnHint);
}

// Never freed: actions freed at the process's end still find them.
const TNotifyEvent &TAction::RowExecuteHandler()
{
    static const TNotifyEvent *handler = new TNotifyEvent([](TComponent *sender) {
        if (auto *a = dynamic_cast<TAction *>(sender); a && a->Row())
            a->RunRow(a->Row()->Execute);
    });
    return *handler;
}

const TNotifyEvent &TAction::RowUpdateHandler()
{
    static const TNotifyEvent *handler = new TNotifyEvent([](TComponent *sender) {
        if (auto *a = dynamic_cast<TAction *>(sender); a && a->Row())
            a->RunRow(a->Row()->Update);
    });
    return *handler;
}

// The routine gets the owner of the list, not of the action, since actions made by
// TActionList::AddRows have none. Without a list or its owner nothing runs.
bool TAction::RunRow(void (*routine)(TComponent &owner, TAction &action))
{
    TComponent *owner = actionList_ ? actionList_->Owner() : nullptr;
    if (!owner || !routine)
        return false;
    routine(*owner, *this);
    return true;
}

TAction::~TAction()
{
    BeginDestroy();
    SetActionList(nullptr);
    // Links can outlive the action: each is cleared without its callback, and Action() gives null
    // from then on.
    for (TActionLink *l = links_; l;)
    {
        TActionLink *next = l->next_;
        l->action_ = nullptr;
        l->next_ = nullptr;
        l = next;
    }
    links_ = nullptr;
    delete own();
}

void TAction::SetActionList(TActionList *list)
{
    if (list == actionList_)
        return;
    if (actionList_)
        actionList_->Remove(this);
    actionList_ = list;
    if (actionList_)
        actionList_->actions_.push_back(this);
}

// Switches the union from the row pointer to a block on first use. The row's address goes into the
// block before data_.own overwrites it, and ownValues_ tells Row() and own() which member to read.
TAction::TOwn &TAction::Own()
{
    if (!own())
    {
        auto *o = new TOwn;
        o->Row = data_.row;
        data_.own = o;
        ownValues_ = true;
    }
    return *own();
}

void TAction::Changed()
{
    // A client may unlink itself (or others) while it learns of the change.
    std::vector<TActionLink *> links;
    for (TActionLink *l = links_; l; l = l->next_)
        links.push_back(l);
    for (TActionLink *l : links)
    {
        bool linked = false;
        // The copied pointer is only compared until it turns up in the current chain, as an
        // earlier callback may have destroyed that link.
        for (TActionLink *k = links_; k && !linked; k = k->next_)
            linked = k == l;
        if (linked && l->changed_)
            l->changed_(*this);
    }
}

// A value equal to the row's leaves the row's in force again; any other is the action's own.
void TAction::SetCaption(const std::wstring &v)
{
    if (v == Caption())
        return;
    // own() cannot be null here: the caption can differ from the row's only while ofCaption is
    // set, which needs the block. The other row-backed setters rely on the same.
    if (Row() && v == Row()->Caption.Get())
        own()->Fields &= ~ofCaption;
    else
    {
        Own().Caption = TSharedText(v);
        own()->Fields |= ofCaption;
    }
    Changed();
}

void TAction::SetHint(const std::wstring &v)
{
    if (v == Hint())
        return;
    if (Row() && v == Row()->Hint.Get())
        own()->Fields &= ~ofHint;
    else
    {
        Own().Hint = TSharedText(v);
        own()->Fields |= ofHint;
    }
    Changed();
}

void TAction::SetImageIndex(int v)
{
    if (v == ImageIndex())
        return;
    if (Row() && v == Row()->ImageIndex)
        own()->Fields &= ~ofImageIndex;
    else
    {
        Own().ImageIndex = v;
        own()->Fields |= ofImageIndex;
    }
    Changed();
}

void TAction::SetShortCut(TShortCut v)
{
    if (v == ShortCut())
        return;
    if (Row() && v == Row()->ShortCut)
        own()->Fields &= ~ofShortCut;
    else
    {
        Own().ShortCut = v;
        own()->Fields |= ofShortCut;
    }
    Changed();
}

void TAction::SetGroupIndex(int v)
{
    if (v != GroupIndex())
        Own().GroupIndex = v;
}

void TAction::SetEnabled(bool v)
{
    if (v == enabled_)
        return;
    enabled_ = v;
    Changed();
}

void TAction::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}

void TAction::SetChecked(bool v)
{
    if (v == checked_)
        return;
    checked_ = v;
    // One checked action per group.
    const int group = GroupIndex();
    // If A is checked in group 2 and B becomes checked, A is cleared and its clients are told
    // before B's. The nested calls pass false, so they do not search the group again.
    if (v && group > 0 && actionList_)
        for (size_t i = 0; i < actionList_->ActionCount(); ++i)
        {
            TAction *a = actionList_->Actions(i);
            if (a != this && a->GroupIndex() == group)
                a->SetChecked(false);
        }
    Changed();
}

bool TAction::Update()
{
    if (Destroying())
        return false;
    bool handled = false;
    if (actionList_ && actionList_->OnUpdate)
        actionList_->OnUpdate(this, handled);
    if (handled)
        return true;
    // A row's own routine runs straight, not through the shared handler's look-up of its action.
    if (Row() && OnUpdate.Shared() == &RowUpdateHandler())
        return RunRow(Row()->Update);
    if (OnUpdate)
    {
        OnUpdate(this);
        return true;
    }
    return false;
}

bool TAction::Execute()
{
    if (Destroying())
        return false;
    Update();
    if (!enabled_)
        return false;
    // Toggled before the handlers run, so they read the new state; it stays toggled even if none
    // runs.
    if (autoCheck_)
        SetChecked(!checked_);
    bool handled = false;
    if (actionList_ && actionList_->OnExecute)
        actionList_->OnExecute(this, handled);
    if (handled)
        return true;
    // The address matches only while the slot still shares the row handler. The result is then
    // RunRow's own, so a missing list owner gives false.
    if (Row() && OnExecute.Shared() == &RowExecuteHandler())
        return RunRow(Row()->Execute);
    if (OnExecute)
    {
        OnExecute(this);
        return true;
    }
    return false;
}

} // namespace Ui
