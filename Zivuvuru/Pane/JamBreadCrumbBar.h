#pragma once
// The pane's address bar: the platform's crumb bar plus the pane and the container it serves.
// A right click opens a menu that splits, opens a tab or a workspace on a crumb or copies and opens
// addresses; a crumb's caption can be dragged away while a plain click still opens it; editing the
// address opens the pane's quick-search box instead of the bar's own edit box.
#include <functional>
#include <memory>
#include <string>

#include "Platform/ShellView/BreadCrumbBar.h"
#include "Platform/Ui/PopupMenu.h"

class IPaneContainer;
class TJamSystemShellView;
class TZivuvuruInstance;

// The value is the Tag of the menu item that gives the command.
enum TBreadCrumbPopupCommand : int
{
    bcCopy = 0,
    bcOpenNewTab = 1,
    bcOpenNewWorkspace = 2,
    bcVerticalSplit = 3,
    bcHorizontalSplit = 4,
    bcOpenAddress = 5
};

using TBreadCrumbPopupCommandFunc = std::function<void(TBreadCrumbPopupCommand command, const std::wstring &path)>;

class TJamShellBreadCrumbBar;

// The crumb menu, one per process: each right click points it at the bar it opens for.
class TBreadCrumbPopupMenu : public Ui::TPopupMenu
{
  public:
    explicit TBreadCrumbPopupMenu(Ui::TComponent *owner);

    Ui::TMenuItem *VerticalItem = nullptr;
    Ui::TMenuItem *HorizontalItem = nullptr;
    Ui::TMenuItem *NewItemItem = nullptr;
    Ui::TMenuItem *OpenAddressItem = nullptr;
    Ui::TMenuItem *NewWorkspaceItem = nullptr;
    Ui::TMenuItem *CopyAddressItem = nullptr;
    TBreadCrumbPopupCommandFunc PopupCommand;
    IPaneContainer *Container = nullptr;
    // The menu was opened on a crumb.
    bool IsItem = false;
    TJamShellBreadCrumbBar *BreadCrumbBar = nullptr;

    void BreadCrumbPopupClick(Ui::TComponent *sender);
    // Which items show and which can be chosen, for the bar and crumb the menu opens for.
    void BreadCrumbPopupPopup(Ui::TComponent *sender);

  private:
    // The lines around the crumb's items go with them: on empty space the address items stand alone.
    Ui::TMenuItem *splitLine_ = nullptr;
    Ui::TMenuItem *addressLine_ = nullptr;
};

// The shared menu (made on first use, owned by the application), pointed at the bar.
TBreadCrumbPopupMenu *GetBreadCrumbPopup(IPaneContainer *container, bool isItem,
                                         TBreadCrumbPopupCommandFunc popupCommand, TJamShellBreadCrumbBar *bar);

class TJamShellBreadCrumbBar : public Shl::TBreadCrumbBar
{
  public:
    explicit TJamShellBreadCrumbBar(Ui::TComponent *owner);

    std::wstring ClassName() const override
    {
        return L"TJamShellBreadCrumbBar";
    }

    // The bar serves that container (a spare pane's bar is made before it has one).
    void ServeContainer(IPaneContainer *container);

    // The path of the crumb last pressed or right-clicked, else of the folder shown; cleaned, so the
    // Computer folder gives an empty text.
    std::wstring ActivePath();
    // The crumb under the last press or right click; null when none was hit.
    const Shl::TBreadCrumbItem *ActiveItem() const
    {
        return activeItem_.get();
    }
    // The pane's quick-search box in path mode instead of the bar's own edit box.
    void BeginEdit() override;
    // The menu's commands: the bar copies the address itself and hands the rest to OnPopupCommand.
    void BreadCrumbPopupCommand(TBreadCrumbPopupCommand command, const std::wstring &path);
    void BreadCrumbBarMouseUp(Ui::TComponent *sender, Ui::TMouseButton button, Ui::TShiftState shift, int x, int y);
    void BreadCrumbBarEndDrag(Ui::TComponent *sender, Ui::TComponent *target, int x, int y);

    // The position of the left press that armed a crumb drag, in client coordinates.
    int DragInitX = 0;
    int DragInitY = 0;
    // Receives every menu command but the copy, with ActivePath.
    TBreadCrumbPopupCommandFunc OnPopupCommand;
    // The last left press was on a crumb's caption and armed a drag.
    bool IsDragInit = false;
    IPaneContainer *Container = nullptr;
    // The list view the bar's pane shows.
    TJamSystemShellView *Zivuvuru = nullptr;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    void SetActiveItem(int index);
    // The pane the bar sits on (its parent's parent), null elsewhere.
    TZivuvuruInstance *Pane() const;
    void OpenActiveItem();
    void ActivateTabs();

    std::unique_ptr<Shl::TBreadCrumbItem> activeItem_;
    // The armed press waits for its release (a release with no press of ours is not a click).
    bool releasePending_ = false;
    // The armed drag passed its threshold.
    bool dragStarted_ = false;
    // Where the pointer was last seen during the armed press, in client coordinates.
    POINT dragLast_{};
};
