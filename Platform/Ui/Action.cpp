#include "Platform/Ui/Action.h"

#include <algorithm>

#include "Platform/Ui/ActionList.h"

namespace Ui
{

TActionLink::~TActionLink()
{
    SetAction(nullptr);
}

void TActionLink::SetAction(TAction *action)
{
    if (action == action_)
        return;
    if (action_)
    {
        auto &l = action_->links_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    action_ = action;
    if (action_)
    {
        action_->links_.push_back(this);
        if (changed_)
            changed_(*action_);
    }
}

TAction::TAction(TComponent *owner) : TComponent(owner)
{
}

TAction::~TAction()
{
    BeginDestroy();
    SetActionList(nullptr);
    auto links = links_;
    for (TActionLink *l : links)
        l->action_ = nullptr;
    links_.clear();
}

void TAction::SetActionList(TActionList *list)
{
    if (list == actionList_)
        return;
    if (actionList_)
    {
        auto &a = actionList_->actions_;
        a.erase(std::remove(a.begin(), a.end(), this), a.end());
    }
    actionList_ = list;
    if (actionList_)
        actionList_->actions_.push_back(this);
}

void TAction::Changed()
{
    auto links = links_;
    for (TActionLink *l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end() && l->changed_)
            l->changed_(*this);
}

void TAction::SetCaption(const std::wstring &v)
{
    if (v == caption_.Get())
        return;
    caption_ = TSharedText(v);
    Changed();
}

void TAction::SetHint(const std::wstring &v)
{
    if (v == hint_.Get())
        return;
    hint_ = TSharedText(v);
    Changed();
}

void TAction::SetImageIndex(int v)
{
    if (v == imageIndex_)
        return;
    imageIndex_ = v;
    Changed();
}

void TAction::SetShortCut(TShortCut v)
{
    if (v == shortCut_)
        return;
    shortCut_ = v;
    Changed();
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
    if (v && groupIndex_ > 0 && actionList_)
        for (size_t i = 0; i < actionList_->ActionCount(); ++i)
        {
            TAction *a = actionList_->Actions(i);
            if (a != this && a->groupIndex_ == groupIndex_)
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
    if (autoCheck_)
        SetChecked(!checked_);
    bool handled = false;
    if (actionList_ && actionList_->OnExecute)
        actionList_->OnExecute(this, handled);
    if (handled)
        return true;
    if (OnExecute)
    {
        OnExecute(this);
        return true;
    }
    return false;
}

} // namespace Ui
