#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/ShellLaunch.h"
#include "Common/SpecialFolders.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Services/WorkspaceServices.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/TabsRules.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

bool Windows10OrLater()
{
    return WindowsMajorVersion() > 9;
}

TZivuvuruInstance *MakeSplitPane(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige)
{
    if (TfrmTabs::PaneFactory)
        return TfrmTabs::PaneFactory(caption, path, brige, true, false);
    return CreateZivuvuruInstance(caption, path, brige, true, false);
}

HWND WindowOf(ITabsHost *w)
{
    Ui::TForm *form = w->HostForm();
    return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

// The monitor a window grows or shrinks on: the one nearest to it.
struct TNearestMonitor
{
    bool Found = false;
    int Index = -1;
    RECT Work{};
};

TNearestMonitor NearestMonitor(ITabsHost *w)
{
    TNearestMonitor m;
    IScreenMonitors &screen = ScreenMonitors();
    m.Index = screen.NearestTo(WindowOf(w));
    RECT bounds{};
    m.Found = screen.Monitor(m.Index, bounds, m.Work);
    if (!m.Found)
        m.Work = screen.WorkAreaOf(WindowOf(w));
    return m;
}

SIZE SizeOf(Ui::TControl *c)
{
    return SIZE{c->Width(), c->Height()};
}

// Tells the window its new normal rectangle and keeps it on its monitor.
void ApplyNormalRect(ITabsHost *w, const RECT &normal, const TNearestMonitor &monitor)
{
    if (HWND wnd = WindowOf(w))
        XWindow::SetWindowPlacementQoz(wnd, normal);
    w->CheckPosition(ScreenMonitors().Handle(monitor.Index));
}

} // namespace

RECT TfrmTabs::WorkspaceNormalRect() const
{
    RECT r{};
    Ui::TForm *w = Window();
    if (!w)
        return r;
    HWND wnd = w->HandleAllocated() ? w->Handle() : nullptr;
    if (wnd && XWindow::GetWindowPlacementQoz(wnd, r))
        return r;
    XLog::Error(L"TfrmTabs", L"GetWindowPlacementQoz fail", L"", GetLastError());
    return RECT{w->Left(), w->Top(), w->Left() + w->Width(), w->Top() + w->Height()};
}

std::wstring TfrmTabs::TabPath(TJvTabBarItem *tab)
{
    TTabZivuvuruBrige *brige = tab ? tab->Data : nullptr;
    if (!brige)
        return L"";
    return brige->ZivuvuruInstance ? brige->ZivuvuruInstance->Path() : brige->InitPath;
}

TTabZivuvuruBrige *TfrmTabs::VerticalSplit(TJvTabBarItem *tab, const std::wstring &path)
{
    return Split(true, tab, path);
}

TTabZivuvuruBrige *TfrmTabs::HorisontalSplit(TJvTabBarItem *tab, const std::wstring &path)
{
    return Split(false, tab, path);
}

TTabZivuvuruBrige *TfrmTabs::Split(bool isVertical, TJvTabBarItem *tab, const std::wstring &path)
{
    ITabsHost *w = host_;
    if (!w)
    {
        XLog::Error(L"TfrmTabs.Split", L"no workspace", path);
        return nullptr;
    }
    DisableHint(1);
    w->BeginSplit();
    w->BeginUpdate(false);

    RECT normal = WorkspaceNormalRect();
    const RECT grid = w->GridArea();
    const int height = normal.bottom - normal.top;
    const int extraHeight = height - grid.top;
    const int width = normal.right - normal.left;
    const int extraWidth = width - grid.left;
    const TabsRules::Growth grow =
        TabsRules::DecideGrowth(isVertical, AllowDynamicResize, w->PanelsCount(),
                                SIZE{grid.right - grid.left, grid.bottom - grid.top}, SizeOf(pnlMain));
    Ui::TForm *form = w->HostForm();
    const TNearestMonitor monitor = NearestMonitor(w);
    const bool windows10 = Windows10OrLater();
    TabsRules::SplitMemory memory = w->SplitMemory();
    if (grow.Height)
    {
        memory.Height = height;
        memory.Top = normal.top;
        form->SetMinSize(form->MinWidth(), TabsRules::MinGrownHeight);
    }
    if (grow.Width)
    {
        memory.Width = width;
        memory.Left = normal.left;
        form->SetMinSize(TabsRules::MinGrownWidth, form->MinHeight());
    }
    w->SetSplitMemory(memory);
    auto growHeight = [&] {
        const int grown = TabsRules::GrownLength(height, extraHeight, monitor.Work.bottom - monitor.Work.top);
        normal = TabsRules::GrowHeight(normal, grown, windows10);
        ApplyNormalRect(w, normal, monitor);
    };
    // A vertical split that also grows the height makes the room first: the pane joins a column
    // that is already divided.
    if (isVertical && grow.Height)
        growHeight();

    TZivuvuruInstance *zivuvuru = nullptr;
    TTabZivuvuruBrige *result = nullptr;
    {
        // Whatever happens in between, the window leaves the split unlocked and focused.
        struct TSplitEnd
        {
            ITabsHost *W;
            TZivuvuruInstance *&Pane;
            ~TSplitEnd()
            {
                W->EndUpdate(false);
                // The closing bracket falls back to the first cell while the new one is not laid
                // out yet: the cell that received the pane stays the active one.
                if (Pane && Pane->Bridge() && TabsOf(Pane->Bridge()))
                    W->SetActiveTabs(TabsOf(Pane->Bridge()));
                if (Pane)
                    Pane->SetZivuvuruFocus(false, true, false);
                W->EndSplit();
            }
        } end{w, zivuvuru};

        auto brige = std::make_unique<TTabZivuvuruBrige>();
        brige->Panel = pnlMain;
        brige->Container = this;
        std::wstring caption, shownPath;
        if (tab)
        {
            caption = tab->Caption();
            shownPath = TabPath(tab);
        }
        else
        {
            TJvTabBarItem *selected = tbrTabs->SelectedTab();
            caption = selected ? selected->Caption() : L"";
            shownPath = path;
        }
        zivuvuru = MakeSplitPane(caption, shownPath, brige.get());
        if (!zivuvuru)
        {
            XLog::Error(L"TfrmTabs.Split", L"CreateZivuvuruInstance fail", shownPath);
            return nullptr;
        }
        // The bound pane frees its record with itself.
        result = brige.release();
        if (tab)
            RemoveTab(tab);
        w->AddToGrid(GridPosition, isVertical, zivuvuru, gpInvalid);
        w->UpdateSeparateButtons();
        StateChanged = true;
        if (grow.Width || grow.Height)
            MaximizeIfFits();
    }
    if (!isVertical && grow.Height)
        growHeight();
    if (isVertical && grow.Width)
    {
        const int grown = TabsRules::GrownLength(width, extraWidth, monitor.Work.right - monitor.Work.left);
        normal = TabsRules::GrowWidth(normal, grown, windows10);
        ApplyNormalRect(w, normal, monitor);
    }
    w->UpdateCurrentZivuvurusVisibility();
    return result;
}

void TfrmTabs::MaximizeIfFits()
{
    ITabsHost *w = host_;
    HWND wnd = w ? WindowOf(w) : nullptr;
    // Only a shown window can be maximized without showing it.
    if (!wnd || IsZoomed(wnd) || !IsWindowVisible(wnd))
        return;
    RECT bounds{}, work{};
    IScreenMonitors &screen = ScreenMonitors();
    if (!screen.Monitor(screen.NearestTo(wnd), bounds, work))
        return;
    if (!TabsRules::FillsWorkArea(SizeOf(w->HostForm()), SIZE{work.right - work.left, work.bottom - work.top}))
        return;
    ShowWindow(wnd, SW_MAXIMIZE);
    TabsRules::SplitMemory memory = w->SplitMemory();
    memory.MaximizedAutomatic = true;
    w->SetSplitMemory(memory);
}

void TfrmTabs::RestoreAutoMaximized()
{
    ITabsHost *w = host_;
    if (!w || !w->SplitMemory().MaximizedAutomatic)
        return;
    TabsRules::SplitMemory memory = w->SplitMemory();
    memory.MaximizedAutomatic = false;
    w->SetSplitMemory(memory);
    HWND wnd = WindowOf(w);
    if (wnd && IsZoomed(wnd))
        ShowWindow(wnd, SW_RESTORE);
}

bool TfrmTabs::ShrinkWidthAfterClose(RECT normal, int closedWidth)
{
    ITabsHost *w = host_;
    if (!w)
        return false;
    const TNearestMonitor monitor = NearestMonitor(w);
    const TabsRules::SplitMemory memory = w->SplitMemory();
    const TabsRules::Shrink s = TabsRules::ShrinkAxis(normal.left, normal.right, closedWidth, memory.Width, memory.Left,
                                                      monitor.Work.right - monitor.Work.left);
    if (!s.Shrinks)
        return false;
    w->HostForm()->SetMinSize(TabsRules::MinShrunkWidth, w->HostForm()->MinHeight());
    normal.left = s.Start;
    normal.right = s.End;
    ApplyNormalRect(w, normal, monitor);
    return true;
}

bool TfrmTabs::ShrinkHeightAfterClose(RECT normal, int closedHeight)
{
    ITabsHost *w = host_;
    if (!w)
        return false;
    const TNearestMonitor monitor = NearestMonitor(w);
    const TabsRules::SplitMemory memory = w->SplitMemory();
    const TabsRules::Shrink s = TabsRules::ShrinkAxis(normal.top, normal.bottom, closedHeight, memory.Height,
                                                      memory.Top, monitor.Work.bottom - monitor.Work.top);
    if (!s.Shrinks)
        return false;
    w->HostForm()->SetMinSize(w->HostForm()->MinWidth(), TabsRules::MinShrunkHeight);
    normal.top = s.Start;
    normal.bottom = s.End;
    ApplyNormalRect(w, normal, monitor);
    return true;
}

namespace
{
// A split button the workspace does not allow is squeezed to no height inside the strip: the strip
// keeps its order and the button looks absent.
void CollapseButton(Ui::TSpeedButton *button, bool allowed)
{
    Ui::TMargins margins = button->Margins();
    margins.Bottom = allowed ? (Windows10OrLater() ? 0 : 1) : 50;
    button->SetMargins(margins);
}
// The layout lines right-aligned controls up by their right edges, so the moves below would change
// nothing when order's edges fall from the right and every other right-aligned control stands right
// of them all (shown or not: a hidden one takes its place by its edge once shown).
bool RightGroupInOrder(Ui::TControl *strip, const std::vector<Ui::TControl *> &order)
{
    for (size_t k = 1; k < order.size(); ++k)
        if (order[k]->Left() + order[k]->Width() >= order[k - 1]->Left() + order[k - 1]->Width())
            return false;
    if (order.empty())
        return true;
    const int groupRight = order.front()->Left() + order.front()->Width();
    for (size_t i = 0; i < strip->ControlCount(); ++i)
    {
        Ui::TControl *other = strip->Controls(i);
        if (other->Align() == Ui::TAlign::alRight && std::find(order.begin(), order.end(), other) == order.end() &&
            other->Left() + other->Width() <= groupRight)
            return false;
    }
    return true;
}
} // namespace

bool TfrmTabs::SplitButtonAvailable(Ui::TSpeedButton *button) const
{
    if (!button)
        return false;
    // A button the settings hide is not laid out; the split follows the workspace's permission then.
    if (!button->Visible())
        return host_ && (button == btnHorisontal ? host_->AllowHorizontalSplit(const_cast<TfrmTabs *>(this))
                                                 : host_->AllowVerticalSplit(const_cast<TfrmTabs *>(this)));
    return button->Height() > 5;
}

void TfrmTabs::UpdateSeparateButtons()
{
    CollapseButton(btnHorisontal, host_ && host_->AllowHorizontalSplit(this));
    CollapseButton(btnVertical, host_ && host_->AllowVerticalSplit(this));

    // Right-aligned controls line up from the right edge in the order they are moved to the
    // group's left end.
    std::vector<Ui::TControl *> order{btnHorisontal, btnVertical, btnWorkspace, btnOptions};
    if (currentZivuvuru_)
        for (Ui::TSpeedButton *pinned : currentZivuvuru_->IndividualCommands)
            if (pinned)
            {
                // A pane that came to this tab set after its folder loaded (a split, a moved tab)
                // built its pinned buttons on the strip it had then: they belong on this one.
                if (pinned->Parent() != pnlTop)
                    pinned->SetParent(pnlTop);
                order.push_back(pinned);
            }
    // Every workspace update ends here for each tab set: moving buttons that already stand in this
    // order would only lay the strip out and repaint it again.
    if (!RightGroupInOrder(pnlTop, order))
    {
        // One layout of the strip when the moves are done instead of one per move.
        LineUpRightGroup(pnlTop, order);
    }

    const bool options = host_ && GridPosition == host_->RightTopTab();
    static_cast<TGlyphButton *>(btnOptions)->SetShown(options);
    static_cast<TGlyphButton *>(btnWorkspace)->SetShown(options && Buttons.Workspaces);
    if (options)
        host_->SetMenuTabs(this);
    actHorSplit->SetEnabled(SplitButtonAvailable(btnHorisontal));
    actVertSplit->SetEnabled(SplitButtonAvailable(btnVertical));
}

namespace
{
// Set while the paths being opened were confirmed already as part of a larger list.
bool manyPathsConfirmed = false;

// Many tabs at once is rarely meant: the user confirms, as for a drop of as many items.
bool ConfirmManyFolders(int count)
{
    return manyPathsConfirmed || count < 10 ||
           Ui::AskUser(Rtl::Format(L"Are you sure you want to proceed with %d items?", {count}),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace

void TfrmTabs::OpenPathes(std::vector<std::wstring> &list, TJvTabBarItem *replaceTab, bool selectFirst)
{
    const std::vector<std::wstring> paths = std::move(list);
    list.clear();
    const TabsRules::ClassifiedPaths classified =
        TabsRules::ClassifyPaths(paths, [](const std::wstring &path) { return IsFolderPath(path); });
    if (classified.Folders.empty())
        return;
    if (!ConfirmManyFolders(static_cast<int>(classified.Folders.size())))
        return;

    std::vector<TTabZivuvuruBrige *> folderTabs(classified.Folders.size(), nullptr);
    size_t first = 0;
    if (replaceTab && replaceTab->Data)
    {
        TTabZivuvuruBrige *brige = replaceTab->Data;
        const std::wstring &folder = classified.Folders[0];
        if (brige->ZivuvuruInstance)
            brige->ZivuvuruInstance->SetPath(folder);
        else
        {
            brige->InitPath = folder;
            brige->InitCaptionTab = CaptionForPath(folder);
            replaceTab->SetCaptionPath(brige->InitCaptionTab, folder);
        }
        SetActiveTab(replaceTab->Index());
        folderTabs[0] = brige;
        first = 1;
    }
    for (size_t i = first; i < classified.Folders.size(); ++i)
    {
        const std::wstring &folder = classified.Folders[i];
        if (TTabZivuvuruBrige *existing = FindZivuvuru(folder, false))
        {
            folderTabs[i] = existing;
            continue;
        }
        folderTabs[i] = AddZivuvuru(L"", folder, false, false, -1, false);
        if (i == 0 && !replaceTab && selectFirst && folderTabs[i]->Tab)
            SetActiveTab(folderTabs[i]->Tab->Index());
    }

    std::vector<TTabZivuvuruBrige *> cleared;
    for (const std::wstring &file : classified.Files)
    {
        const std::wstring folderKey = Rtl::LowerCase(TabsRules::FolderOfFile(file));
        TTabZivuvuruBrige *brige = nullptr;
        for (size_t i = 0; i < classified.Folders.size() && !brige; ++i)
            if (Rtl::LowerCase(classified.Folders[i]) == folderKey)
                brige = folderTabs[i];
        if (!brige)
            continue;
        const bool lazy = brige->ZivuvuruInstance == nullptr;
        TZivuvuruInstance *zivuvuru = EnsureTabZivuvuru(brige);
        if (!zivuvuru)
            continue;
        if (lazy)
            zivuvuru->CreateAllComponents();
        if (std::find(cleared.begin(), cleared.end(), brige) == cleared.end())
        {
            cleared.push_back(brige);
            if (zivuvuru->View())
                zivuvuru->View()->SelectNone();
        }
        zivuvuru->SelectFile(file, false);
    }
}

bool TfrmTabs::ClipboardHasPaths()
{
    std::unique_ptr<Rtl::StringList> list;
    return GetPathsFromClipboard(list, true);
}

namespace
{
std::vector<std::wstring> ClipboardPaths()
{
    std::unique_ptr<Rtl::StringList> list;
    std::vector<std::wstring> paths;
    if (!GetPathsFromClipboard(list, false) || !list)
        return paths;
    for (const std::wstring &path : *list)
        paths.push_back(path);
    return paths;
}
} // namespace

void TfrmTabs::actOpenAddressExecute()
{
    if (currentZivuvuru_)
        ActiveBrige = currentZivuvuru_->Bridge();
    if (currentZivuvuru_)
        currentZivuvuru_->SaveFolderState();
    std::vector<std::wstring> paths = ClipboardPaths();
    if (paths.empty())
    {
        XLog::Info(L"TfrmTabs.actOpenAddressExecute: No pathes");
        return;
    }
    OpenPathes(paths, ActiveBrige ? ActiveBrige->Tab : nullptr, true);
}

void TfrmTabs::OpenClipboardInNewTabs()
{
    std::vector<std::wstring> paths = ClipboardPaths();
    if (paths.empty())
    {
        XLog::Info(L"TfrmTabs.OpenClipboardInNewTabs: No pathes");
        return;
    }
    OpenPathes(paths, nullptr, true);
}

void TfrmTabs::OpenClipboardInSplit(bool isVertical)
{
    std::vector<std::wstring> paths = ClipboardPaths();
    if (paths.empty())
    {
        XLog::Info(L"TfrmTabs.OpenClipboardInSplit: No pathes");
        return;
    }
    // The split takes the first path and the new cell the rest: the question covers them all, once.
    const TabsRules::ClassifiedPaths classified =
        TabsRules::ClassifyPaths(paths, [](const std::wstring &path) { return IsFolderPath(path); });
    if (!ConfirmManyFolders(static_cast<int>(classified.Folders.size())))
        return;
    const std::wstring first = paths.front();
    paths.erase(paths.begin());
    TTabZivuvuruBrige *brige = isVertical ? VerticalSplit(nullptr, first) : HorisontalSplit(nullptr, first);
    if (brige && TabsOf(brige))
    {
        struct TConfirmed
        {
            TConfirmed()
            {
                manyPathsConfirmed = true;
            }
            ~TConfirmed()
            {
                manyPathsConfirmed = false;
            }
        } confirmed;
        TabsOf(brige)->OpenPathes(paths, nullptr, false);
    }
}
