#pragma once
// A workspace window. For now a top-level form with one tab set; the grid, the left pane and the
// workspace files come with the workspaces' own issues.
#include <windows.h>

#include <memory>
#include <string>

#include "Common/WorkspaceMessages.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TTimer;
class TPanel;
} // namespace Ui

class TfrmTabs;
class TZivuvuruInstance;
class TShellTree;

class TfrmWorkspace : public Ui::TForm
{
  public:
    explicit TfrmWorkspace(Ui::TComponent *owner);
    ~TfrmWorkspace() override;

    std::wstring ClassName() const override
    {
        return L"TfrmWorkspace";
    }

    TfrmTabs *Tabs() const
    {
        return tabs_;
    }
    TfrmTabs *ActiveTabs() const
    {
        return activeTabs_;
    }
    // Makes tabs the active cell: the previous one turns inactive, tabs active.
    void SetActiveTabs(TfrmTabs *tabs);
    void SyncLeftMenu(TZivuvuruInstance *zivuvuru);
    void SetWorkSpaceNameTab(const std::wstring &caption);
    const std::wstring &WorkSpaceNameTab() const
    {
        return workSpaceNameTab_;
    }
    // Re-arranges the cells after a tab set changed what it shows.
    void UpdateVisibility();
    // Nesting layout lock.
    void BeginUpdate();
    void EndUpdate(bool allowXP);
    bool IsUpdating() const
    {
        return updateCount_ > 0;
    }
    bool AllowHorizontalSplit(TfrmTabs *tabs) const;
    bool AllowVerticalSplit(TfrmTabs *tabs) const;
    // Shows the window (monitor -1: the default one).
    void ShowOn(int monitor);

    bool IsLoading = false;
    bool IsTemporary = true;
    std::wstring WorkspaceName;
    std::wstring WindowID;
    int PanelsCount = 1;
    bool IsSplitting = false;    // a split is moving panes between cells
    bool IsHelpMode = false;     // the buttons show their captions
    bool WorkspaceLoaded = true; // every tab has its pane
    TShellTree *Tree = nullptr;
    Ui::TTimer *tmrFocusChecker = nullptr;
    bool IsPopupMenuShowed = false;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;
    void Resize() override;
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    void WMPopupMenuState(Rtl::WindowMessage &msg);
    void FocusCheckerTimer();
    TfrmTabs *tabs_ = nullptr;
    TfrmTabs *activeTabs_ = nullptr;
    Ui::TTimer *tmrSetFocusDelay_ = nullptr;
    int updateCount_ = 0;
    bool windowLocked_ = false;
    std::wstring workSpaceNameTab_;
};
