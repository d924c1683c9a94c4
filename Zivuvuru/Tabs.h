#pragma once
// A tab set: the tab strip of one grid cell and the host panels of its panes. For now one tab set
// fills a workspace window and keeps its tabs in a plain list; the tab bar, splits and menus come
// with the tab sets' own issue.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/Form.h"
#include "Zivuvuru/Common.h"

namespace Ui
{
class TPanel;
class TPopupMenu;
class TControl;
} // namespace Ui

class TfrmWorkspace;
class TJvTabBar;
class TJvTabBarItem;
class TZivuvuruInstance;

class TfrmTabs : public Ui::TForm
{
  public:
    TfrmTabs(Ui::TComponent *owner, TfrmWorkspace *workspace);
    ~TfrmTabs() override;

    std::wstring ClassName() const override
    {
        return L"TfrmTabs";
    }

    // Adds a tab for path; with createComponents its pane is bound at once, else when the tab is
    // first shown (EnsureTabZivuvuru).
    TTabZivuvuruBrige *AddZivuvuru(const std::wstring &captionTab, const std::wstring &path, bool createComponents,
                                   bool tabInsert, int tabInsertIndex, bool beepOnFail);
    // Selects the tab and shows its pane; an index out of range is logged and changes nothing.
    void SetActiveTab(int index);
    int ActiveTabIndex() const
    {
        return activeTab_;
    }
    // Makes the tab set the workspace's active cell.
    void SetActive();
    int GetCount() const;
    TTabZivuvuruBrige *Brige(int index) const;
    // The pane of the selected tab; null when none is bound.
    TZivuvuruInstance *CurrentZivuvuru() const;

    // Inert until the tab sets' own issue.
    void VerticalSplit(TJvTabBarItem *tab, const std::wstring &path);
    void HorisontalSplit(TJvTabBarItem *tab, const std::wstring &path);
    void OpenPathes(std::vector<std::wstring> &list, TJvTabBarItem *replaceTab, bool selectFirst);
    void tbrTabsDragOver(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept);
    void tbrTabsDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int y);

    TfrmWorkspace *Workspace = nullptr;
    bool IsActive = false;
    bool StateChanged = false;
    Ui::TPanel *pnlTop = nullptr;  // the strip; hosts a pane's pinned-command buttons
    Ui::TPanel *pnlMain = nullptr; // holds the tabs' host panels
    Ui::TPopupMenu *pmnOptions = nullptr;
    TJvTabBar *tbrTabs = nullptr;

  protected:
    void Resize() override;
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    friend TZivuvuruInstance *EnsureTabZivuvuru(TTabZivuvuruBrige *brige);
    // Hands every bridge whose pane is bound over to that pane, and watches the pane.
    void ReleaseBoundBriges();
    std::vector<TTabZivuvuruBrige *> briges_; // not owned once a pane is bound
    std::vector<std::unique_ptr<TTabZivuvuruBrige>> unboundBriges_;
    // A bound pane frees its bridge with itself: what the tab needs to go on without it.
    struct TBoundPane
    {
        TTabZivuvuruBrige *Brige;
        Ui::TComponent *Pane;
        Ui::TPanel *Panel;
        TJvTabBarItem *Tab;
    };
    std::vector<TBoundPane> boundPanes_;
    int activeTab_ = -1;
};

// Returns the bridge's pane, creating it (hidden, parented to the bridge's panel) when it has none.
TZivuvuruInstance *EnsureTabZivuvuru(TTabZivuvuruBrige *brige);
