#pragma once
// An action: the command behind menu items, buttons and shortcuts. Linked clients follow its
// caption, hint, image, shortcut and state.
//
// An action is either made on its own (its texts, shortcut and handlers its own) or from a row of a
// command table: the row holds once per process what every action of that command has alike (its
// name, texts, shortcut, picture and routines), and the action keeps only its own state (enabled,
// checked, visible, its clients).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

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
    // The next link of the same action: the action holds its links as a chain, in linking order.
    TActionLink *next_ = nullptr;
    std::function<void(TAction &)> changed_;
};

using THintEvent = std::function<void(std::wstring &hint, bool &canShow)>;

// What every action of one command has alike, whichever list holds it. A command table holds its
// rows for the whole process: they outlive every action made from them.
struct TActionRow
{
    TSharedText Name;
    TSharedText Caption;
    TSharedText Hint;
    TShortCut ShortCut = 0;
    int ImageIndex = -1;
    // The command's routines. owner is the owner of the list the action is in: whose command runs.
    void (*Execute)(TComponent &owner, TAction &action) = nullptr;
    void (*Update)(TComponent &owner, TAction &action) = nullptr;
    // Before the hint shows (as TAction::OnHint); empty for none.
    THintEvent OnHint;
};

// An event slot of an action. Set, tested, called and read like the handler itself (an unset one
// reads as an empty handler); the handler lives in a block made when it is set. An action of a
// table row instead refers to a handler that every action of its kind shares: nothing of its own.
template <class F> class TActionEvent
{
  public:
    TActionEvent() = default;
    ~TActionEvent()
    {
        Reset();
    }
    TActionEvent(const TActionEvent &) = delete;
    TActionEvent &operator=(const TActionEvent &other)
    {
        if (this == &other)
            return *this;
        if (other.Shared())
            Share(*other.Shared());
        else
            *this = other.Get();
        return *this;
    }
    template <class G>
    requires(!std::is_same_v<std::remove_cvref_t<G>, TActionEvent> && std::is_constructible_v<F, G>) TActionEvent &
    operator=(G &&handler)
    {
        // Made first: the new handler may be a copy of the running one.
        F next(std::forward<G>(handler));
        if (!next)
            Reset();
        else if (Owned())
            *Owned() = std::move(next);
        else
        {
            auto *block = new F(std::move(next));
            Reset();
            bits_ = reinterpret_cast<uintptr_t>(block) | OwnedBit;
        }
        return *this;
    }
    // Refers to a handler that outlives the slot, shared with other slots.
    void Share(const F &handler)
    {
        Reset();
        bits_ = reinterpret_cast<uintptr_t>(&handler);
    }

    explicit operator bool() const
    {
        const F *h = Handler();
        return h && *h;
    }
    bool operator==(std::nullptr_t) const
    {
        return !*this;
    }
    const F &Get() const
    {
        const F *h = Handler();
        return h ? *h : Empty();
    }
    operator const F &() const
    {
        return Get();
    }
    operator const F &()
    {
        return Get();
    }
    template <class... Args> void operator()(Args &&...args) const
    {
        if (*this)
            (*Handler())(std::forward<Args>(args)...);
    }
    // The slot holds a handler block of its own (set and not cleared since).
    bool Allocated() const
    {
        return Owned() != nullptr;
    }
    // The shared handler referred to, or null.
    const F *Shared() const
    {
        return (bits_ & OwnedBit) ? nullptr : reinterpret_cast<const F *>(bits_);
    }

  private:
    static_assert(alignof(F) >= 2, "the low bit of the handler's address marks a block of the slot's own");
    static constexpr uintptr_t OwnedBit = 1;
    F *Owned() const
    {
        return (bits_ & OwnedBit) ? reinterpret_cast<F *>(bits_ & ~OwnedBit) : nullptr;
    }
    const F *Handler() const
    {
        return reinterpret_cast<const F *>(bits_ & ~OwnedBit);
    }
    void Reset()
    {
        F *own = Owned();
        bits_ = 0;
        delete own;
    }
    static const F &Empty()
    {
        static const F empty;
        return empty;
    }
    uintptr_t bits_ = 0;
};

class TAction : public TComponent
{
  public:
    explicit TAction(TComponent *owner);
    // An action of a table's row: its name, texts, shortcut, picture and routines are the row's
    // until it is given others of its own.
    TAction(TComponent *owner, const TActionRow &row);
    ~TAction() override;

    TActionList *ActionList() const
    {
        return actionList_;
    }
    void SetActionList(TActionList *list);
    // The table row the action was made from; null for an action made on its own.
    const TActionRow *Row() const
    {
        return ownValues_ ? data_.own->Row : data_.row;
    }

    const std::wstring &Caption() const
    {
        return Field(ofCaption) ? own()->Caption.Get() : Row() ? Row()->Caption.Get() : TSharedText().Get();
    }
    void SetCaption(const std::wstring &v);
    const std::wstring &Hint() const
    {
        return Field(ofHint) ? own()->Hint.Get() : Row() ? Row()->Hint.Get() : TSharedText().Get();
    }
    void SetHint(const std::wstring &v);
    int ImageIndex() const
    {
        return Field(ofImageIndex) ? own()->ImageIndex : Row() ? Row()->ImageIndex : -1;
    }
    void SetImageIndex(int v);
    TShortCut ShortCut() const
    {
        return Field(ofShortCut) ? own()->ShortCut : Row() ? Row()->ShortCut : 0;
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
        return own() ? own()->GroupIndex : 0;
    }
    void SetGroupIndex(int v);

    TActionEvent<TNotifyEvent> OnExecute;
    TActionEvent<TNotifyEvent> OnUpdate;
    // Before the hint shows; the handler may change it or refuse it.
    TActionEvent<THintEvent> OnHint;

    // Runs OnUpdate (or the list's). True when a handler ran.
    bool Update();
    // Updates, then runs OnExecute when enabled. True when the action ran.
    bool Execute();

  private:
    friend class TActionLink;
    friend class TActionList;
    enum TOwnField : uint8_t
    {
        ofCaption = 1,
        ofHint = 2,
        ofImageIndex = 4,
        ofShortCut = 8,
    };
    // What the action holds apart from its row: made when it is first given a value of its own.
    struct TOwn
    {
        const TActionRow *Row = nullptr;
        TSharedText Caption;
        TSharedText Hint;
        int ImageIndex = -1;
        int GroupIndex = 0;
        TShortCut ShortCut = 0;
        uint8_t Fields = 0; // TOwnField: the values that stand for the row's
    };
    TOwn *own() const
    {
        return ownValues_ ? data_.own : nullptr;
    }
    bool Field(TOwnField f) const
    {
        return own() && (own()->Fields & f);
    }
    TOwn &Own();
    void Changed();
    // The handlers that the slots of every row's actions share: each runs the row routine of the
    // action it is called for.
    static const TNotifyEvent &RowExecuteHandler();
    static const TNotifyEvent &RowUpdateHandler();
    // Runs a routine of the row for the owner of the action's list. False without one.
    bool RunRow(void (*routine)(TComponent &owner, TAction &action));

    TActionList *actionList_ = nullptr;
    // The row (null for an action made on its own), or once the action has values of its own those
    // values, which know the row (ownValues_): one word for both.
    union {
        const TActionRow *row = nullptr;
        TOwn *own;
    } data_;
    TActionLink *links_ = nullptr;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool autoCheck_ = false;
    bool ownValues_ = false;
};

} // namespace Ui
