/*
 * Opens tabs and splits from what is dragged onto a tab set, which it receives by three routes:
 * drags inside the class library, OLE drags, and WM_DROPFILES messages. ConnectDropHandlers wires
 * the first route, while RegisterDropTargets wires the other two to the windows of the bar and the
 * strip until RevokeDropTargets drops them. The last two routes are reduced to a list of paths,
 * which the rules in TabsDropRules turn into steps that RunDropSteps carries out. Opening, closing
 * and asking can run code that frees tabs, tab sets or workspaces, so references that notice this
 * are held across such calls.
 */
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <optional>

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Common/XWindow.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/OleDragDrop.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/WindowSubclass.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/TabsDropRules.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

using namespace TabsDropRules;

// The bar's and the strip's drop targets and message subclasses, and the bar's hover state.
struct TTabsDropTargets
{
    Ui::TOleDropTarget Bar;
    Ui::TOleDropTarget Strip;
    Ui::TWindowSubclass BarFiles;
    Ui::TWindowSubclass StripFiles;
    // The tab under an OLE drag, selected when the drag rests there for TimerOver's interval.
    Ui::ComponentRef<TJvTabBarItem> TabBarItemOver;
    // The tab bar owns the timer, which RegisterDropTargets makes on first need. This reference is
    // therefore empty until then, and again if the bar has freed the timer first.
    Ui::ComponentRef<Ui::TTimer> TimerOver;

    // The timer belongs to the bar and could outlive this state. Its handler goes through
    // DropTargets, which is null after RevokeDropTargets, so the timer has to go here.
    ~TTabsDropTargets()
    {
        if (Ui::TTimer *timer = TimerOver.Get())
            Ui::FreeAndNil(timer);
    }
    void StopTimer()
    {
        if (Ui::TTimer *timer = TimerOver.Get())
            timer->SetEnabled(false);
    }
};

namespace
{

TPathFacts ProbePath(const std::wstring &path)
{
    return {IsFolderPath(path), IsFilePath(path)};
}

// The computer folder's display name stands for itself; other paths lose quotes and a trailing
// backslash.
std::wstring CleanDroppedPath(const std::wstring &path)
{
    return path == GetMyComputerName() ? path : CleanPath(path);
}

// Each id gives one path, already cleaned, so OLE drops need no second cleaning later. No ids give
// an empty list.
std::vector<std::wstring> DataObjectPaths(IDataObject *data)
{
    Shl::Pidl parent;
    ZivuvuruFileOps::TIDArray ids;
    ZivuvuruFileOps::GetIDListArrayFromDataObject(data, parent, 0, ids);
    std::vector<std::wstring> paths;
    for (const Shl::Pidl &id : ids)
        paths.push_back(CleanDroppedPath(GetPathFromIDList(id.Get())));
    return paths;
}

// The box is shown only when the count calls for it, and any answer but Yes is a refusal. Its
// message loop can free the caller's tab set, so callers check their own reference afterwards.
bool ConfirmDrop(size_t count)
{
    return !NeedsConfirmation(count) || Ui::AskUser(ConfirmationText(count), MB_YESNO | MB_ICONQUESTION, L"") == IDYES;
}

// The names of a drop handle, at most limit of them; the handle is released.
std::optional<std::vector<std::wstring>> DropFileNames(HDROP drop, unsigned limit, const wchar_t *tag)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0)
    {
        // GetLastError is read before DragFinish, which could replace the code. The handle is
        // released on this path too.
        XLog::Error(tag, L"DragQueryFile 1 fail", {}, GetLastError());
        DragFinish(drop);
        return std::nullopt;
    }
    std::vector<std::wstring> names;
    for (UINT i = 0; i < DropFilesTaken(count, limit); ++i)
    {
        // Without a buffer the call returns the length without the closing null. For a name of 12
        // characters the string gets 12, and the second call is told 13, so that the null lands on
        // the string's own terminator.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(length, L'\0');
        if (length == 0 || DragQueryFileW(drop, i, name.data(), length + 1) == 0)
        {
            // A name that can't be read is logged and left out while the others are kept, so the
            // result can be shorter than the count, or even empty.
            XLog::Error(tag, L"DragQueryFile 2 fail", Rtl::IntToStr(static_cast<int>(i)), GetLastError());
            continue;
        }
        names.push_back(std::move(name));
    }
    DragFinish(drop);
    return names;
}

// The drop itself only opens tabs: the source is told of a link (or a copy), never of a move, which
// would have it delete what was dropped.
DWORD HarmlessEffect(DWORD allowed)
{
    if (allowed & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    // Copy and move together (3) give copy (1). Move alone (2) gives 0, which is DROPEFFECT_NONE,
    // and the drop handlers still open the paths in that case.
    return allowed & DROPEFFECT_COPY;
}

std::wstring SourceClassName(Ui::TComponent *source)
{
    if (auto *control = dynamic_cast<Ui::TControl *>(source))
        return control->ClassName();
    return source ? L"TComponent" : L"nil";
}

// The caption travels with the path because an empty path alone does not say that the computer
// folder was meant; tbrTabsDragDrop compares the caption to find out.
struct TDraggedItem
{
    std::wstring Caption;
    std::wstring Path;
};

// A breadcrumb item: its caption and its path, cleaned (the computer folder gives an empty path).
std::optional<TDraggedItem> CrumbItem(Ui::TComponent *source)
{
    auto *crumbs = dynamic_cast<TJamShellBreadCrumbBar *>(source);
    if (!crumbs || !crumbs->ActiveItem())
        return std::nullopt;
    return TDraggedItem{crumbs->ActiveItem()->Caption, CleanPath(crumbs->ActivePath())};
}

// A missing pane, record or tab set gives null, which PinFileToFolder takes as no workspace to
// hold in update and no owner window for its editor.
ITabsHost *HostOf(TZivuvuruInstance *zivuvuru)
{
    TTabZivuvuruBrige *brige = zivuvuru ? zivuvuru->Bridge() : nullptr;
    return brige && TabsOf(brige) ? TabsOf(brige)->Host() : nullptr;
}

} // namespace

// --- class-library drags

void TfrmTabs::ConnectDropHandlers()
{
    auto over = [this](Ui::TComponent *sender, Ui::TComponent *source, int x, int y, Ui::TDragState, bool &accept) {
        pnlTopDragOver(sender, source, x, y, accept);
    };
    auto drop = [this](Ui::TComponent *sender, Ui::TComponent *source, int x, int y) {
        pnlTopDragDrop(sender, source, x, y);
    };
    // The strip and both split buttons share one pair of handlers, so pnlTopDragDrop has to tell
    // from the sender where the drop fell.
    for (Ui::TControl *control : {static_cast<Ui::TControl *>(pnlTop), static_cast<Ui::TControl *>(btnVertical),
                                  static_cast<Ui::TControl *>(btnHorisontal)})
    {
        control->OnDragOver = over;
        control->OnDragDrop = drop;
    }
    tbrTabs->OnDragOver = [this](Ui::TComponent *sender, Ui::TComponent *source, int x, int y, Ui::TDragState,
                                 bool &accept) { tbrTabsDragOver(sender, source, x, y, accept); };
    tbrTabs->OnDragDrop = [this](Ui::TComponent *sender, Ui::TComponent *source, int x, int y) {
        tbrTabsDragDrop(sender, source, x, y);
    };
    // A drag of a tab that ended nowhere took the press that would have been a click on the bar.
    tbrTabs->OnEndDrag = [this](Ui::TComponent *, Ui::TComponent *target, int, int) {
        if (!target)
            tbrTabsClick();
    };
}

// The bar accepts its own tabs as well, because it reorders them itself; tbrTabsDragDrop then
// returns at once for such a drop.
void TfrmTabs::tbrTabsDragOver(Ui::TComponent *sender, Ui::TComponent *source, int, int, bool &accept)
{
    accept =
        dynamic_cast<TJvCustomTabBar *>(source) || (source != sender && dynamic_cast<TJamShellBreadCrumbBar *>(source));
}

void TfrmTabs::tbrTabsDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int y)
{
    if (source == sender)
        return; // the bar moves its own tabs
    // Held as a reference because adding and closing tabs below run other code before the target
    // is used.
    Ui::ComponentRef<TJvTabBarItem> target(tbrTabs->TabAt(x, y));
    if (auto *sourceBar = dynamic_cast<TJvCustomTabBar *>(source))
    {
        TJvTabBarItem *sourceTab = sourceBar->SelectedTab();
        if (!sourceTab)
            return;
        BeginUpdate();
        // The new tab is opened while the source tab still exists, since its caption and path are
        // read from it. The source closes only afterwards.
        TTabZivuvuruBrige *brige = AddZivuvuru(sourceTab->Caption(), TabPath(sourceTab), true, true, -1, false);
        TTabZivuvuruBrige *sourceBrige = sourceTab->Data;
        // Looked up before the close, because tbrTabsTabClosed clears the tab's Data. If that was
        // the last tab of its workspace, the window closes too, so the reference is asked again
        // before the flag is set back.
        TTabsHostRef sourceWorkspace(sourceBrige && TabsOf(sourceBrige) ? TabsOf(sourceBrige)->Host() : nullptr);
        if (ITabsHost *w = sourceWorkspace.Get())
            w->SetAllowChangeZOrder(true);
        sourceBar->CloseTab(sourceTab);
        if (ITabsHost *w = sourceWorkspace.Get())
            w->SetAllowChangeZOrder(false);
        if (brige && brige->Tab)
        {
            // The tab was added with index -1 and now takes the target's place. The index is read
            // only here, after the add and the close, so that it is current. If the target has
            // gone, the tab stays where it was added.
            if (TJvTabBarItem *t = target.Get())
                brige->Tab->SetIndex(t->Index());
            SetActiveTab(brige->Tab->Index());
        }
        if (host_)
            host_->SetActiveTabs(this);
        EndUpdate();
        if (Ui::TForm *window = Window())
            XWindow::MoveWindowToFront(window->Handle());
        return;
    }
    std::optional<TDraggedItem> item = CrumbItem(source);
    if (!item)
    {
        XLog::Error(L"TfrmTabs.tbrTabsDragDrop", L"Unknown source", SourceClassName(source));
        return;
    }
    const std::wstring computer = GetMyComputerName();
    std::wstring path = CleanPath(item->Path);
    if (path == computer)
        path.clear();
    // An empty path passes only with the computer folder's caption, and any other path must be a
    // folder. An empty path under another caption, or a path to a file, ends in a beep and opens
    // nothing.
    if (path.empty() ? item->Caption != computer : !IsFolderPath(path))
    {
        Ui::ErrorBeep();
        return;
    }
    BeginUpdate();
    TJvTabBarItem *t = target.Get();
    TTabZivuvuruBrige *brige = AddZivuvuru(item->Caption, path, true, true, t ? t->Index() : -1, false);
    if (brige && brige->Tab)
        SetActiveTab(brige->Tab->Index());
    if (host_)
        host_->SetActiveTabs(this);
    EndUpdate();
}

void TfrmTabs::pnlTopDragOver(Ui::TComponent *sender, Ui::TComponent *source, int, int, bool &accept)
{
    accept =
        source != sender && (dynamic_cast<TJvCustomTabBar *>(source) || dynamic_cast<TJamShellBreadCrumbBar *>(source));
}

void TfrmTabs::pnlTopDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int)
{
    // The dragged folder; a tab bar's only tab is copied, one of several moves (its tab closes).
    auto draggedPath = [source]() -> std::optional<std::wstring> {
        if (auto *bar = dynamic_cast<TJvCustomTabBar *>(source))
        {
            TJvTabBarItem *selected = bar->SelectedTab();
            if (!selected)
                return std::nullopt;
            // The path is copied before CloseTab, after which the tab may be gone. With three tabs
            // the selected one closes and two stay; with one tab nothing closes, so the source bar
            // is not emptied.
            std::wstring path = TabPath(selected);
            if (bar->TabCount() > 1)
                bar->CloseTab(selected);
            return path;
        }
        if (std::optional<TDraggedItem> item = CrumbItem(source))
            return item->Path;
        XLog::Error(L"TfrmTabs.pnlTopDragDrop.GetPath", L"Unknown source", SourceClassName(source));
        return std::nullopt;
    };
    // Only the horizontal position counts, and both edges belong to the button: with Left 40 and
    // Width 20, x from 40 to 60 hits.
    auto hits = [x](Ui::TSpeedButton *button) {
        return button && button->Enabled() && button->Visible() && x >= button->Left() &&
               x <= button->Left() + button->Width();
    };
    // A drop on a button names it by the sender. The positions are compared only for a drop on the
    // panel, where x and the buttons' Left are both measured from the panel. On a shared edge the
    // vertical button wins.
    Ui::TComponent *button = sender;
    if (sender == pnlTop)
        button = hits(btnVertical) ? btnVertical : hits(btnHorisontal) ? btnHorisontal : nullptr;
    // The button is settled before this call, because draggedPath can close a tab, and the close
    // handler has the workspace run UpdateSeparateButtons, after which the test could answer
    // differently.
    std::optional<std::wstring> path = draggedPath();
    if (!path)
        return;
    if (button == btnVertical || button == btnHorisontal)
    {
        // With no tab passed, the split opens the path given, as SplitCommand does for a single
        // tab. The tab set that holds the new record then becomes the active one, rather than this
        // one.
        TTabZivuvuruBrige *brige =
            button == btnVertical ? VerticalSplit(nullptr, *path) : HorisontalSplit(nullptr, *path);
        if (host_ && brige && TabsOf(brige))
            host_->SetActiveTabs(TabsOf(brige));
        return;
    }
    TTabZivuvuruBrige *brige = AddZivuvuru(L"", *path, false, false, -1, true);
    if (brige && brige->Tab)
        SetActiveTab(brige->Tab->Index());
    if (host_)
        host_->SetActiveTabs(this);
}

TfrmTabs::TSplitButton TfrmTabs::SplitButtonFromPoint()
{
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return TSplitButton::spNone;
    auto hit = [&](Ui::TSpeedButton *button) {
        // The buttons are painted parts of the strip's window.
        if (!button || !button->Enabled() || !button->Visible() || !pnlTop->HandleAllocated() ||
            !SplitButtonAvailable(button))
            return false;
        // The cursor is in screen coordinates, so the button's corner is converted to match. The
        // height is passed before the width.
        return PointInArea(cursor, button->ClientToScreen({0, 0}), button->Height(), button->Width());
    };
    if (hit(btnVertical))
        return TSplitButton::spVertical;
    if (hit(btnHorisontal))
        return TSplitButton::spHorizontal;
    return TSplitButton::spNone;
}

// --- OLE drops and WM_DROPFILES

namespace
{

// Opens the paths dropped on the bar: before target when dropped on a tab, else appended; a lone
// file is pinned to the current folder. The last tab added is selected.
// Runs the steps of a plan: addTab opens a path as a tab (the record, or null), a lone file is pinned,
// the rest logged. The last tab added is selected.
template <typename AddTab>
void RunDropSteps(TfrmTabs *tabs, const std::vector<TDropStep> &steps, const wchar_t *tag, AddTab addTab)
{
    // A step can run a message loop, as the pin editor does, and free the tab set. The reference
    // is checked before each step and again before the selection, and the remaining steps are
    // dropped once it is empty.
    Ui::ComponentRef<TfrmTabs> self(tabs);
    TTabZivuvuruBrige *last = nullptr;
    for (const TDropStep &step : steps)
    {
        if (!self.Get())
            return;
        switch (step.Action)
        {
        case TDropAction::daTab:
            // A null record leaves the earlier one in place: if the first path opens and the
            // second does not, the first one's tab is selected at the end.
            if (TTabZivuvuruBrige *brige = addTab(step.Path))
                last = brige;
            break;
        case TDropAction::daPin:
            PinFileToFolder(tabs->CurrentZivuvuru(), step.Path);
            break;
        case TDropAction::daStrange:
            XLog::Error(tag, L"Strange file", step.Path);
            break;
        }
    }
    if (self.Get() && last && last->Tab)
        tabs->SetActiveTab(last->Tab->Index());
}

void OpenOnBar(TfrmTabs *tabs, const std::vector<std::wstring> &paths, TJvTabBarItem *dropTarget, const wchar_t *tag)
{
    Ui::ComponentRef<TJvTabBarItem> target(dropTarget);
    RunDropSteps(tabs, PlanBarDrop(paths, ProbePath), tag, [&](const std::wstring &path) {
        // The target's index is read afresh for each path, as every tab put before it moves it on.
        // Two paths dropped on the tab at index 2 go to 2 and 3, keeping their order. Once the
        // target is gone, the rest are appended.
        TJvTabBarItem *t = target.Get();
        return tabs->AddZivuvuru(L"", path, false, t != nullptr, t ? t->Index() : -1, true);
    });
}

// The first kept path opens by the split button hit, the rest as tabs of this tab set.
void OpenOnStrip(TfrmTabs *tabs, const std::vector<std::wstring> &kept, TfrmTabs::TSplitButton button,
                 const wchar_t *tag)
{
    // The split comes first and can free this tab set, so the reference is checked before the
    // remaining paths are opened. Those go to this tab set, not to the one the split made.
    Ui::ComponentRef<TfrmTabs> self(tabs);
    const TStripPlan plan = PlanStripDrop(kept, button != TfrmTabs::TSplitButton::spNone, ProbePath);
    if (plan.SplitPath)
    {
        TTabZivuvuruBrige *brige = button == TfrmTabs::TSplitButton::spVertical
                                       ? tabs->VerticalSplit(nullptr, *plan.SplitPath)
                                       : tabs->HorisontalSplit(nullptr, *plan.SplitPath);
        if (!self.Get())
            return;
        if (tabs->Host() && brige && TabsOf(brige))
            tabs->Host()->SetActiveTabs(TabsOf(brige));
    }
    RunDropSteps(tabs, plan.Rest, tag,
                 [tabs](const std::wstring &path) { return tabs->AddZivuvuru(L"", path, false, false, -1, false); });
}

TJvTabBarItem *TabUnder(TJvTabBar *bar, POINT screen)
{
    const POINT p = bar->ScreenToClient(screen);
    return bar->TabAt(p.x, p.y);
}

} // namespace

void TfrmTabs::RegisterDropTargets()
{
    // The state is made once and kept until RevokeDropTargets. The handlers below capture this and
    // reach the state through DropTargets, so the registrations must not outlive the tab set.
    if (!DropTargets)
        DropTargets = std::make_shared<TTabsDropTargets>();
    TTabsDropTargets &d = *DropTargets;

    d.Bar.OnDragOver = [this](Ui::TOleDragEvent &e) {
        TTabsDropTargets &state = *DropTargets;
        TJvTabBarItem *over = TabUnder(tbrTabs, e.Point);
        // OLE reports the drag again and again even while the mouse rests. Returning for an
        // unchanged tab leaves the running timer alone, so it can reach its interval.
        if (over == state.TabBarItemOver.Get())
            return;
        state.TabBarItemOver = over;
        if (over && over != tbrTabs->SelectedTab())
        {
            Ui::TTimer *timer = state.TimerOver.Get();
            if (!timer)
            {
                timer = Ui::Own<Ui::TTimer>(tbrTabs);
                timer->SetEnabled(false);
                timer->SetInterval(500);
                // Fires once per hover, because it stops itself before selecting. The tab may have
                // closed during the 500 ms, in which case the reference is empty and nothing is
                // selected.
                timer->SetOnTimer([this](Ui::TComponent *) {
                    DropTargets->StopTimer();
                    if (TJvTabBarItem *tab = DropTargets->TabBarItemOver.Get())
                        tbrTabs->SetSelectedTab(tab);
                });
                state.TimerOver = timer;
            }
            timer->SetEnabled(true);
        }
        else
            state.StopTimer();
    };
    d.Bar.OnDragLeave = [this] {
        // Forgetting the tab makes a later drag onto the same tab count as a change, so that the
        // timer starts again.
        DropTargets->TabBarItemOver = nullptr;
        DropTargets->StopTimer();
    };
    d.Bar.OnDrop = [this](Ui::TOleDragEvent &e) {
        // The timer stops before the question is asked; otherwise the box's message loop could let
        // it fire and change the selected tab. The target tab is also found first, while the bar
        // is as it was at the drop.
        DropTargets->StopTimer();
        DropTargets->TabBarItemOver = nullptr;
        e.Effect = HarmlessEffect(e.Effect);
        std::vector<std::wstring> paths = DataObjectPaths(e.DataObject);
        Ui::ComponentRef<TJvTabBarItem> target(TabUnder(tbrTabs, e.Point));
        // The question's message loop may let this tab set go.
        Ui::ComponentRef<TfrmTabs> self(this);
        if (!ConfirmDrop(paths.size()) || !self.Get())
            return;
        OpenOnBar(this, paths, target.Get(), L"TJvTabBar.Drop");
    };

    // Over a split button the offered effect is left as it came; elsewhere the drag is refused.
    // This holds for OLE drags, while files from WM_DROPFILES also open as plain tabs when no
    // button is hit.
    auto refuseOutsideButtons = [this](Ui::TOleDragEvent &e) {
        if (SplitButtonFromPoint() == TSplitButton::spNone)
            e.Effect = DROPEFFECT_NONE;
    };
    d.Strip.OnDragEnter = refuseOutsideButtons;
    d.Strip.OnDragOver = refuseOutsideButtons;
    d.Strip.OnDrop = [this](Ui::TOleDragEvent &e) {
        e.Effect = HarmlessEffect(e.Effect);
        std::vector<std::wstring> paths = DataObjectPaths(e.DataObject);
        Ui::ComponentRef<TfrmTabs> self(this);
        if (!ConfirmDrop(paths.size()) || !self.Get())
            return;
        // The paths were cleaned in DataObjectPaths, so the cleaning callback hands them back
        // unchanged. The WM_DROPFILES handler passes CleanPath instead, because its names come
        // straight from the drop handle.
        const std::vector<std::wstring> kept = StripKeptPaths(
            paths, ProbePath, [](const std::wstring &p) { return p; }, false);
        if (kept.empty())
            return;
        OpenOnStrip(this, kept, SplitButtonFromPoint(), L"TPanel.Drop");
    };

    // The two registrations are independent: a failure is logged and the other one is still tried.
    if (HRESULT hr = d.Bar.Register(tbrTabs->Handle()); FAILED(hr))
        XLog::Error(L"TfrmTabs.FormShow", L"RegisterDragDrop 1 fail", XLog::HResultText(hr));
    if (HRESULT hr = d.Strip.Register(pnlTop->Handle()); FAILED(hr))
        XLog::Error(L"TfrmTabs.FormShow", L"RegisterDragDrop 2 fail", XLog::HResultText(hr));

    d.BarFiles.Attach(tbrTabs->Handle(), [this](Rtl::WindowMessage &msg) {
        if (msg.Msg != WM_DROPFILES)
        {
            // Every other message has to be passed on, or the bar's window would stop painting and
            // answering input.
            DropTargets->BarFiles.DefaultHandler(msg);
            return;
        }
        msg.Result = 0;
        POINT cursor{};
        GetCursorPos(&cursor);
        Ui::ComponentRef<TJvTabBarItem> target(TabUnder(tbrTabs, cursor));
        // No question is asked on this route; the limit given to DropFileNames bounds how many
        // names are read. That call also releases the drop handle, so it must not be used
        // afterwards.
        std::optional<std::vector<std::wstring>> names =
            DropFileNames(reinterpret_cast<HDROP>(msg.WParam), BarDropFilesLimit, L"TJvTabBar.WMDropFiles");
        if (!names)
            return;
        for (std::wstring &name : *names)
            name = CleanPath(name);
        OpenOnBar(this, *names, target.Get(), L"TJvTabBar.WMDropFiles");
    });
    d.StripFiles.Attach(pnlTop->Handle(), [this](Rtl::WindowMessage &msg) {
        if (msg.Msg != WM_DROPFILES)
        {
            DropTargets->StripFiles.DefaultHandler(msg);
            return;
        }
        msg.Result = 0;
        std::optional<std::vector<std::wstring>> names =
            DropFileNames(reinterpret_cast<HDROP>(msg.WParam), StripDropFilesLimit, L"TPanel.WMDropFiles");
        if (!names)
            return;
        const std::vector<std::wstring> kept = StripKeptPaths(
            *names, ProbePath, [](const std::wstring &p) { return CleanPath(p); }, true);
        if (kept.empty())
            return;
        OpenOnStrip(this, kept, SplitButtonFromPoint(), L"TPanel.WMDropFiles");
    });
}

// After this both getters below return null until RegisterDropTargets runs again. Calling it twice
// does no harm, as resetting an empty pointer does nothing.
void TfrmTabs::RevokeDropTargets()
{
    // The system releases the targets as the registrations go; the subclasses and timer go with them.
    DropTargets.reset();
}

IDropTarget *TfrmTabs::TabBarDropTarget() const
{
    return DropTargets && DropTargets->Bar.Handle() ? DropTargets->Bar.Interface() : nullptr;
}

IDropTarget *TfrmTabs::StripDropTarget() const
{
    return DropTargets && DropTargets->Strip.Handle() ? DropTargets->Strip.Interface() : nullptr;
}

// --- pinning

bool PinFileToFolder(TZivuvuruInstance *zivuvuru, const std::wstring &fileName)
{
    if (!zivuvuru)
        return false;
    // The caption and the file are only the editor's starting values. What is stored is read back
    // from this record after the editor returns, together with the parameters and the
    // administrator flag.
    TEditedCommand command;
    command.Caption = PinCaption(fileName);
    command.Command = fileName;
    POINT cursor{};
    GetCursorPos(&cursor);
    Ui::ComponentRef<TZivuvuruInstance> pane(zivuvuru);
    // Found before the editor opens, while the pane is known to exist. Without a workspace the
    // editor gets no owner window and the update calls below are skipped.
    TTabsHostRef workspace(HostOf(zivuvuru));
    Ui::TForm *window = workspace ? workspace->HostForm() : nullptr;
    HWND owner = window && window->HandleAllocated() ? window->Handle() : nullptr;
    if (!ShowIndividualCommandEditor(command, cursor, L"Pin file to current folder", owner))
        return false;
    // The editor's own message loop may have let the pane go.
    if (!pane.Get())
        return false;
    // The update begins only after the editor has closed, so the workspace is not held in it while
    // the user types. Each way out from here, the exception included, must end it again.
    if (ITabsHost *w = workspace.Get())
        w->BeginUpdate(true);
    bool added = false;
    try
    {
        added = AddIndividualCommand(zivuvuru->Path(), command.Caption, command.Command, command.Parameters,
                                     command.AsAdmin);
        // The pane reloads its settings only when the command was stored; otherwise it keeps what
        // it shows and the caller gets false.
        if (added)
            zivuvuru->UpdateIndividualSettings();
    }
    catch (...)
    {
        // The workspace is released before the exception goes on; without this its update count
        // would stay raised.
        if (ITabsHost *w = workspace.Get())
            w->EndUpdate(true);
        throw;
    }
    if (ITabsHost *w = workspace.Get())
        w->EndUpdate(true);
    return added;
}
