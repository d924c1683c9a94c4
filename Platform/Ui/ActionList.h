#pragma once
// A list of actions with shortcut dispatch. While a list's form is showing (or when it has no
// form), its actions are updated each time the application goes idle.
#include <functional>
#include <span>
#include <vector>

#include "Platform/Ui/Action.h"

#include "Platform/Ui/ImageList.h"

namespace Ui
{

class TActionList : public TComponent
{
  public:
    explicit TActionList(TComponent *owner);
    ~TActionList() override;

    size_t ActionCount() const
    {
        return RowsListed() + actions_.size();
    }
    TAction *Actions(size_t index) const
    {
        return index < RowsListed() ? rowActions_ + index : actions_[index - RowsListed()];
    }
    // A new action owned by the list's owner and listed here.
    TAction *NewAction(const std::wstring &name = {});
    // One action for each row, listed here in the rows' order; for a list without actions yet. The
    // list holds them all in one block and frees them with itself: they have no owner, and are never
    // freed alone.
    void AddRows(std::span<const TActionRow *const> rows);
    TAction *FindAction(std::wstring_view name) const;

    TImageList *Images() const
    {
        return images_.Get();
    }
    void SetImages(TImageList *images)
    {
        images_ = images;
    }

    // Runs for every action before its own OnUpdate / OnExecute; handled stops there.
    LazyEvent<std::function<void(TAction *action, bool &handled)>> OnUpdate;
    LazyEvent<std::function<void(TAction *action, bool &handled)>> OnExecute;

    // Executes the first action with this shortcut that no other dispatcher claims. True when it ran.
    bool IsShortCut(TShortCut shortCut);
    // Actions whose shortcuts another dispatcher runs (on the key's release, say): the key-down
    // dispatch of the lists and of the menus linked to them passes them by. Process-wide.
    static void SetShortCutClaim(std::function<bool(const TAction &)> claim);
    static bool IsShortCutClaimed(const TAction &action);
    // Updates every action of the list.
    void UpdateActions();
    // True while the list's form (if any) shows.
    bool ShouldUpdate() const;

    // Updates the actions of every list that should update; the application's idle handler.
    static void UpdateAllActions();
    // Every list that exists, in creation order.
    static const std::vector<TActionList *> &Lists();

  private:
    friend class TAction;
    void Remove(TAction *action);
    bool Lists(const TAction *action) const;
    // Every action listed now, in the list's order.
    std::vector<TAction *> Snapshot() const;
    void FreeRowActions();
    // The row actions listed in front of the others while none has left the list.
    size_t RowsListed() const
    {
        return rowsListed_ ? rowActionCount_ : 0;
    }

    // The actions listed apart from the row actions in front.
    std::vector<TAction *> actions_;
    ComponentRef<TImageList> images_;
    // The actions of AddRows, made in place one after another.
    TAction *rowActions_ = nullptr;
    size_t rowActionCount_ = 0;
    bool rowsListed_ = false;
};

} // namespace Ui
