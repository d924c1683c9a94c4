#pragma once
// An action: the command behind menu items, buttons and shortcuts. Linked clients follow its
// caption, hint, image, shortcut and state.
#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Component.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{

class TAction;
class TActionList;

// The link a client (menu item, button) keeps to its action; the client learns of every change
// and of the action's end.
class TActionLink
{
  public:
    explicit TActionLink(std::function<void(TAction &)> changed) : changed_(std::move(changed))
    {
    }
    ~TActionLink();
    TActionLink(const TActionLink &) = delete;
    TActionLink &operator=(const TActionLink &) = delete;

    TAction *Action() const
    {
        return action_;
    }
    void SetAction(TAction *action);

  private:
    friend class TAction;
    TAction *action_ = nullptr;
    std::function<void(TAction &)> changed_;
};

class TAction : public TComponent
{
  public:
    explicit TAction(TComponent *owner);
    ~TAction() override;

    TActionList *ActionList() const
    {
        return actionList_;
    }
    void SetActionList(TActionList *list);

    const std::wstring &Caption() const
    {
        return caption_.Get();
    }
    void SetCaption(const std::wstring &v);
    const std::wstring &Hint() const
    {
        return hint_.Get();
    }
    void SetHint(const std::wstring &v);
    int ImageIndex() const
    {
        return imageIndex_;
    }
    void SetImageIndex(int v);
    TShortCut ShortCut() const
    {
        return shortCut_;
    }
    void SetShortCut(TShortCut v);
    bool Enabled() const
    {
        return enabled_;
    }
    void SetEnabled(bool v);
    bool Visible() const
    {
        return visible_;
    }
    void SetVisible(bool v);
    bool Checked() const
    {
        return checked_;
    }
    void SetChecked(bool v);
    bool AutoCheck() const
    {
        return autoCheck_;
    }
    void SetAutoCheck(bool v)
    {
        autoCheck_ = v;
    }
    int GroupIndex() const
    {
        return groupIndex_;
    }
    void SetGroupIndex(int v)
    {
        groupIndex_ = v;
    }

    LazyEvent<TNotifyEvent> OnExecute;
    LazyEvent<TNotifyEvent> OnUpdate;
    // Before the hint shows; the handler may change it or refuse it.
    LazyEvent<std::function<void(std::wstring &hint, bool &canShow)>> OnHint;

    // Runs OnUpdate (or the list's). True when a handler ran.
    bool Update();
    // Updates, then runs OnExecute when enabled. True when the action ran.
    bool Execute();

  private:
    friend class TActionLink;
    void Changed();

    TActionList *actionList_ = nullptr;
    // Every pane has the same actions: their texts are held once for all.
    TSharedText caption_;
    TSharedText hint_;
    int imageIndex_ = -1;
    TShortCut shortCut_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool autoCheck_ = false;
    int groupIndex_ = 0;
    std::vector<TActionLink *> links_;
};

} // namespace Ui
