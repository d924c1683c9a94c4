#pragma once
// The address bar of a folder as a row of crumbs, one per level from the root down to the
// folder shown. Each crumb has a caption (a click opens its folder) and an arrow (a menu of its
// child folders). Crumbs that do not fit give way from the left behind a chevron whose menu
// lists them. The bar follows a shell link and navigates through it.
#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/Ui/Control.h"

namespace Ui
{
class TEdit;
class TMenuItem;
class TPopupMenu;
} // namespace Ui

namespace Shl
{

enum class TBreadCrumbZoneState
{
    zsNormal,
    zsHot,
    zsPressed
};

enum class TCrumbPart
{
    cpNone,
    cpCaption,
    cpArrow,
    // The zone before the first shown crumb that stands for the crumbs left out.
    cpChevron
};

struct TCrumbHit
{
    int Index = -1;
    TCrumbPart Part = TCrumbPart::cpNone;
    bool operator==(const TCrumbHit &) const = default;
};

struct TCrumbBox
{
    RECT Caption{};
    RECT Arrow{};
    bool Visible = false;
};

struct TCrumbMetrics
{
    // Room left and right of a caption's text.
    int Padding = 6;
    int ArrowWidth = 16;
    int ChevronWidth = 20;
};

struct TCrumbLayout
{
    std::vector<TCrumbBox> Crumbs;
    // Crumbs before this index are left out and the chevron shows.
    int FirstVisible = 0;
    RECT Chevron{};
};

// Places crumbs of these text widths from the left in a bar of this size. When they do not all
// fit, crumbs are left out from the left (the last one always stays, its caption shrunk to the
// room left if need be) and the chevron takes the bar's left end.
TCrumbLayout LayoutCrumbs(const std::vector<int> &textWidths, const TCrumbMetrics &metrics, int width, int height);
// The crumb and its zone at the point.
TCrumbHit HitTestCrumbs(const TCrumbLayout &layout, POINT point);

struct TBreadCrumbItem
{
    Pidl AbsoluteIdList;
    std::wstring Caption;
    // Empty for virtual folders.
    std::wstring Path;
};

using TCrumbItemEvent = std::function<void(Ui::TComponent *sender, int index)>;
using TCrumbMenuItemEvent = std::function<void(Ui::TComponent *sender, PCIDLIST_ABSOLUTE idList)>;
using TDrawBackgroundEvent = std::function<void(Ui::TComponent *sender, Ui::TCanvas &canvas, const RECT &rect)>;
using TBeginEditEvent = std::function<void(Ui::TComponent *sender, bool &allow)>;

class TBreadCrumbBar : public Ui::TControl
{
  public:
    explicit TBreadCrumbBar(Ui::TComponent *owner);
    ~TBreadCrumbBar() override;

    // The class the program's bar, derived from this one, keeps.
    std::wstring ClassName() const override
    {
        return L"TJamShellBreadCrumbBar";
    }

    // The link the bar follows and navigates through.
    TShellLink *ShellLink() const
    {
        return link_.Get();
    }
    void SetShellLink(TShellLink *link);
    // The first crumb for folders below it (a CSIDL_ folder); folders elsewhere start at the
    // desktop. The desktop by default.
    void SetRootFolder(int csidl);

    // The folder shown; null before the first one.
    PCIDLIST_ABSOLUTE AbsoluteIdList() const
    {
        return items_.empty() ? nullptr : items_.back().AbsoluteIdList.Get();
    }
    std::wstring Path() const
    {
        return items_.empty() ? std::wstring() : items_.back().Path;
    }
    // Shows the folder (the link calls it when its folder changes).
    void SetIdList(PCIDLIST_ABSOLUTE idList);

    int ItemCount() const
    {
        return static_cast<int>(items_.size());
    }
    const TBreadCrumbItem &Items(int index) const
    {
        return items_[static_cast<size_t>(index)];
    }
    const TCrumbLayout &Layout();
    TCrumbHit HitTest(int x, int y);
    // The crumb under the point, -1 for none (also over the chevron).
    int ItemAt(int x, int y);
    TBreadCrumbZoneState CaptionState(int index) const;
    TBreadCrumbZoneState ArrowState(int index) const;

    // Opens the crumb's folder through the link (OnItemClick first).
    bool OpenItem(int index);
    // Opens a folder picked from a menu through the link (OnMenuItemClick first).
    bool OpenFolder(PCIDLIST_ABSOLUTE idList);
    // The menu of the crumb's child folders as its arrow shows it; the chevron's menu of the
    // crumbs left out for index -1. Owned by the bar, valid until the next call.
    Ui::TPopupMenu *BuildMenu(int index);

    // Switches the bar to an edit box holding the path, when OnBeginEdit allows it. Enter opens
    // the typed folder, Esc or leaving the box goes back to the crumbs.
    virtual void BeginEdit();
    void EndEdit(bool accept);
    bool Editing() const
    {
        return edit_ != nullptr;
    }
    Ui::TEdit *EditBox() const
    {
        return edit_;
    }

    // A thin border round the bar, in the theme's edit-border colour where a theme is on.
    void SetFramed(bool framed);
    bool Framed() const
    {
        return framed_;
    }
    // Hot and pressed crumbs and the border take the system theme's look where one is on.
    void SetThemed(bool themed);
    bool Themed() const
    {
        return themed_;
    }
    // An address the bar cannot open says why in the bar (until the next folder, click or edit);
    // without, it only beeps.
    void SetShowErrorMessages(bool show)
    {
        showErrorMessages_ = show;
    }
    // The error the bar shows; empty while it shows the crumbs.
    const std::wstring &ErrorText() const
    {
        return errorText_;
    }
    // Before the bar opens a folder: one that does not exist or may not be listed shows why (or
    // beeps) and gives false.
    bool ConfirmReachable(PCIDLIST_ABSOLUTE idList);
    // Why the file-system folder cannot be opened: a missing path or no access; S_OK otherwise and
    // for what the browser decides itself (virtual and network folders, drives without a medium).
    static HRESULT FolderReachable(const std::wstring &path);
    // The text the bar shows for an address it could not open; hr is why.
    static std::wstring OpenErrorText(const std::wstring &address, HRESULT hr);

    // A crumb's caption was clicked; before the bar navigates.
    TCrumbItemEvent OnItemClick;
    // A folder was picked from a crumb's menu; before the bar navigates.
    TCrumbMenuItemEvent OnMenuItemClick;
    // Paints the background instead of the bar's colour; the crumbs are drawn over it.
    TDrawBackgroundEvent OnDrawBackground;
    // A left click on the bar's empty space; the bar then begins editing.
    Ui::TNotifyEvent OnBackgroundClick;
    // Asked before the edit box shows; allow starts as true.
    TBeginEditEvent OnBeginEdit;

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void Paint(Ui::TCanvas &canvas) override;
    void WndProc(Rtl::WindowMessage &msg) override;
    void Resize() override;
    void FontChanged() override;

  private:
    class TEditBox;

    void SetHot(TCrumbHit hit);
    void SetPressed(TCrumbHit hit);
    void ShowMenu(TCrumbHit hit);
    void PaintCrumb(Ui::TCanvas &canvas, int index);
    void PaintZone(Ui::TCanvas &canvas, const RECT &r, TBreadCrumbZoneState state);
    void LayoutChanged();
    void ShowError(const std::wstring &text);
    void PaintFrame();
    bool DrawThemedZone(Ui::TCanvas &canvas, const RECT &r, TBreadCrumbZoneState state);

    std::vector<TBreadCrumbItem> items_;
    Pidl root_;
    Ui::ComponentRef<TShellLink> link_;
    TCrumbLayout layout_;
    bool layoutValid_ = false;
    TCrumbHit hot_;
    TCrumbHit pressed_;
    std::unique_ptr<Ui::TPopupMenu> menu_;
    Ui::TEdit *edit_ = nullptr;
    bool framed_ = false;
    bool themed_ = false;
    bool showErrorMessages_ = false;
    std::wstring errorText_;
};

} // namespace Shl
