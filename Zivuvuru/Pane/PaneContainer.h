#pragma once
// What a pane asks of the container that holds it: the tab set of its tab, and through it the
// window. The pane knows its container only by this face, which the tab set implements (the way
// the palette sees the program through its host); a pane outside a container asks nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "Zivuvuru/Shortcuts/Hotkeys.h"

namespace Ui
{
class TComponent;
class TControl;
class TForm;
class TPanel;
} // namespace Ui
class IPaneContainer;
class TJvTabBarItem;
class TZivuvuruInstance;

// The record of one tab. The tab set creates it with the tab and keeps it in the tab item's data;
// once a pane is bound (ZivuvuruInstance set) the pane owns it and frees it with itself.
class TTabZivuvuruBrige
{
  public:
    Ui::TPanel *Panel = nullptr;                   // host panel of the tab's explorer pane
    IPaneContainer *Container = nullptr;           // the tab set that owns the tab
    TJvTabBarItem *Tab = nullptr;                  // the tab item (the tab set's); its data points back here
    TZivuvuruInstance *ZivuvuruInstance = nullptr; // null until the tab is first shown
    std::wstring InitCaptionTab;                   // caption shown before the pane exists
    std::wstring InitPath;                         // folder the pane opens when it is created
};

class IPaneContainer : public IHotkeyTabs
{
  public:
    // --- activation and focus
    // The window makes this container its active cell.
    virtual void ActivateContainer() = 0;
    // The container shows itself active (its strip's mark), without moving the window's choice.
    virtual void ShowActiveLook() = 0;
    virtual bool ContainerActive() const = 0;
    // The pane took the active look: when the window follows it, the window's sections and caption
    // follow the pane's tab.
    virtual void PaneActivated(TZivuvuruInstance *pane) = 0;
    // The pane of the selected tab; null when none is bound.
    virtual TZivuvuruInstance *SelectedPane() const = 0;
    // The window is being filled from its workspace file: panes leave the focus alone.
    virtual bool WindowLoading() const = 0;
    // The window checks a moment later that the focus stayed where the pane put it.
    virtual void StartFocusCheck() = 0;

    // --- the tabs
    virtual int PaneTabCount() const = 0;
    // The tab's index in the strip; -1 when the record has no tab here.
    virtual int TabIndexOf(const TTabZivuvuruBrige &brige) const = 0;
    virtual void SelectTab(int index) = 0;
    // The pane's folder changed: the container's caption, the tab's caption, path and picture (-1:
    // the picture stays), and the layout to save.
    virtual void ShowTabCaption(const TTabZivuvuruBrige &brige, const std::wstring &caption,
                                const std::wstring &captionTab, const std::wstring &path, int imageIndex) = 0;
    virtual void RepaintTabs() = 0;
    // The strip the pane's pinned-command buttons live on (null: none), their height, and the word
    // that the pane's buttons changed.
    virtual Ui::TPanel *ButtonStrip() const = 0;
    virtual int StripButtonHeight() const = 0;
    virtual void PinnedButtonsChanged(TZivuvuruInstance *pane) = 0;
    // The container's options menu, dropped below the control.
    virtual void ShowOptionsMenu(Ui::TControl *below) = 0;
    // A drag over and a drop on the pane's top panel, taken as over the strip.
    virtual void DragOverStrip(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept) = 0;
    virtual void DropOnStrip(Ui::TComponent *sender, Ui::TComponent *source, int x, int y) = 0;

    // --- opening paths
    // A new tab for path: selected and with its pane at once, or lazy at the end. False when none
    // was made.
    virtual bool OpenInTab(const std::wstring &path, bool select) = 0;
    // The folders of paths (files: their folders, then selected in them) as tabs; replace: the tab
    // that shows the first instead; paths is consumed.
    virtual void OpenPaths(std::vector<std::wstring> &paths, const TTabZivuvuruBrige *replace, bool selectFirst) = 0;
    // A new pane for path in the neighbour cell of the row (vertical) or column, when the window allows.
    virtual void OpenInSplit(const std::wstring &path, bool vertical) = 0;
    virtual bool AllowSplit(bool vertical) const = 0;

    // --- the window's facts
    // The window as a form (null: none), for what opens over it.
    virtual Ui::TForm *Window() const = 0;
    HWND WindowHandle() const;
    // The taskbar application ID of the window; empty without one.
    virtual std::wstring WindowID() const = 0;
    // The window's workspace icon (1 to 26; 0 or less: none).
    virtual int WindowIconIndex() const = 0;
    // The number of cells of the window whose tab sets hold tabs.
    virtual int WindowPanelsCount() const = 0;
    // The layout changed since the last save.
    virtual void MarkStateChanged() = 0;
    // The window's update bracket (nesting; redraws wait for the outermost end).
    virtual void BeginWindowUpdate() = 0;
    virtual void EndWindowUpdate() = 0;
    // The other panes of the window a copy or move may go to, current panes and recent ones first.
    virtual std::vector<TZivuvuruInstance *> NearPanes(TZivuvuruInstance *pane) = 0;

  protected:
    ~IPaneContainer() = default;
};

// The window's update bracket for as long as it lives; nothing without a container.
class TContainerUpdate
{
  public:
    explicit TContainerUpdate(IPaneContainer *container) : container_(container)
    {
        if (container_)
            container_->BeginWindowUpdate();
    }
    ~TContainerUpdate()
    {
        if (container_)
            container_->EndWindowUpdate();
    }
    TContainerUpdate(const TContainerUpdate &) = delete;
    TContainerUpdate &operator=(const TContainerUpdate &) = delete;

  private:
    IPaneContainer *container_;
};
