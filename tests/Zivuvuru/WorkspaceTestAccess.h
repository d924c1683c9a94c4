/*
 * Gives tests direct reach into a workspace window's fields, so a state can be set or read without
 * the user action that normally leads to it. A caller passes the window in whatever form it holds
 * it, the argument turns into a plain pointer, and the accessor hands back the member itself,
 * mostly by reference. Left pane members take one more step, through the window's leftPane_.
 * Nothing is copied or cached here, so a write lands in the live window and skips whatever that
 * window's own routines do around such a change.
 */
#pragma once
// The workspace window's inside for tests: its grid's controls and proportions, its flags and timers,
// the split memory, and the left pane's controls, where the window's own work would take a mouse
// drag, a second monitor or a real log-off to get there.
#include <functional>
#include <memory>

#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceLeftPane.h"

// Holds no state and has only static functions, so tests call it without creating one. A returned
// reference is good only while its window, or for left pane members its pane, is alive.
struct WorkspaceTestAccess
{
    // Whatever a test holds its window by.
    struct Of
    {
        // Left non-explicit on purpose of use: Grid(w) compiles only because w converts to Of
        // silently.
        Of(TfrmWorkspace *w) : W(w)
        {
        }
        // Borrows the pointer and leaves ownership with the caller. C++ allows one user-defined
        // conversion per argument, so a unique_ptr needs this constructor of its own.
        Of(const std::unique_ptr<TfrmWorkspace> &w) : W(w.get())
        {
        }
        // Get() is asked once, here. It can give null, as StoreFixture::TearDown allows for, and
        // the accessors dereference W unchecked, so the window must still exist.
        Of(const Ui::ComponentRef<TfrmWorkspace> &w) : W(w.Get())
        {
        }
        TfrmWorkspace *W;
    };

    // --- the window
    static auto &Grid(Of w)
    {
        // With auto & the result follows the member's declared type. The caller needs auto & as
        // well: a plain auto would copy the value, and writes would miss the window.
        return w.W->Grid;
    }
    static auto &VisibilityString(Of w)
    {
        return w.W->VisibilityString;
    }
    static auto &WidthProportionTop(Of w)
    {
        return w.W->WidthProportionTop;
    }
    static auto &WidthProportionBottom(Of w)
    {
        return w.W->WidthProportionBottom;
    }
    static auto &HeightProportion(Of w)
    {
        return w.W->HeightProportion;
    }
    static auto &MenuTabs(Of w)
    {
        return w.W->MenuTabs;
    }
    static auto &StateChanged(Of w)
    {
        return w.W->StateChanged;
    }
    static auto &pnlMain(Of w)
    {
        return w.W->pnlMain;
    }
    static auto &pnlTop(Of w)
    {
        return w.W->pnlTop;
    }
    static auto &pnlBottom(Of w)
    {
        return w.W->pnlBottom;
    }
    static auto &pnlLeft(Of w)
    {
        return w.W->pnlLeft;
    }
    static auto &pnlRight(Of w)
    {
        return w.W->pnlRight;
    }
    static auto &pnlLeftTop(Of w)
    {
        return w.W->pnlLeftTop;
    }
    static auto &pnlLeftBottom(Of w)
    {
        return w.W->pnlLeftBottom;
    }
    static auto &pnlRightTop(Of w)
    {
        return w.W->pnlRightTop;
    }
    static auto &pnlRightBottom(Of w)
    {
        return w.W->pnlRightBottom;
    }
    static auto &splVerticalTop(Of w)
    {
        return w.W->splVerticalTop;
    }
    static auto &splVerticalBottom(Of w)
    {
        return w.W->splVerticalBottom;
    }
    static auto &splHorizontal(Of w)
    {
        return w.W->splHorizontal;
    }
    static auto &pnlBanner(Of w)
    {
        return w.W->pnlBanner;
    }
    static auto &lblBanner(Of w)
    {
        return w.W->lblBanner;
    }
    static auto &ShowedOnce(Of w)
    {
        return w.W->ShowedOnce;
    }
    static auto &IsPreGenerated(Of w)
    {
        return w.W->IsPreGenerated;
    }
    static auto &AllowChangeZOrder(Of w)
    {
        return w.W->AllowChangeZOrder;
    }
    static auto &IsInitialHelpMode(Of w)
    {
        return w.W->IsInitialHelpMode;
    }
    static auto &IsAltMode(Of w)
    {
        return w.W->IsAltMode;
    }
    static auto &IsPureAltMode(Of w)
    {
        return w.W->IsPureAltMode;
    }
    static auto &LastWindowActivated(Of w)
    {
        return w.W->LastWindowActivated;
    }
    static auto &tmrFocusChecker(Of w)
    {
        return w.W->tmrFocusChecker;
    }
    static auto &tmrFocusBugChecker(Of w)
    {
        return w.W->tmrFocusBugChecker;
    }
    static auto &aclCommands(Of w)
    {
        return w.W->aclCommands;
    }
    static auto &aclActionsDynamic(Of w)
    {
        return w.W->aclActionsDynamic;
    }
    static auto &IsPopupMenuShowed(Of w)
    {
        return w.W->IsPopupMenuShowed;
    }
    // The type is spelled out here, so a change of the member's type stops the build instead of
    // passing into the tests. Writing 3 changes the number alone; no panel is added or removed.
    static int &PanelsCount(Of w)
    {
        return w.W->panelsCount_;
    }
    static TGridPosition &RightTopTab(Of w)
    {
        return w.W->rightTopTab_;
    }
    static bool &IsRemoving(Of w)
    {
        return w.W->isRemoving_;
    }
    static bool &IsSplitting(Of w)
    {
        return w.W->isSplitting_;
    }
    static bool &IsHelpMode(Of w)
    {
        return w.W->isHelpMode_;
    }
    static bool &WasVisible(Of w)
    {
        return w.W->wasVisible_;
    }
    static TabsRules::SplitMemory &SplitMemory(Of w)
    {
        return w.W->splitMemory_;
    }
    // A static member of the window class, hence no Of argument: one value serves the windows of
    // the whole process and stays until it is set again, also across tests.
    static unsigned &FreeDelayMs()
    {
        return TfrmWorkspace::FreeDelayMs;
    }
    // Also shared by the whole class. A lambda stored here that captures a test's locals must be
    // replaced or set to nullptr before they go out of scope.
    static std::function<void()> &ShutDownHook()
    {
        return TfrmWorkspace::ShutDownHook;
    }

    // --- the left pane
    static Ui::TPanel *pnlLeftMenu(Of w)
    {
        // Needs leftPane_ to be set and its class fully defined. The pointer is returned by value,
        // so a test can work on the panel but cannot make the pane point to another one.
        return w.W->leftPane_->pnlLeftMenu_;
    }
    static Ui::TSplitter *splLeftMenu(Of w)
    {
        return w.W->leftPane_->splLeftMenu_;
    }
    // Refers to the stored number, so assigning 120 resizes no control by itself.
    static int &FavoritesHeight(Of w)
    {
        return w.W->leftPane_->favoritesHeight_;
    }
    static int &RecentHeight(Of w)
    {
        return w.W->leftPane_->recentHeight_;
    }
    static auto &Tree(Of w)
    {
        return w.W->leftPane_->Tree;
    }
    static auto &CurrentLeftMenuMode(Of w)
    {
        return w.W->leftPane_->CurrentLeftMenuMode;
    }
    static auto &LastHoverLeftMenuMode(Of w)
    {
        return w.W->leftPane_->LastHoverLeftMenuMode;
    }
    static auto &ForbidLeftMenuHover(Of w)
    {
        return w.W->leftPane_->ForbidLeftMenuHover;
    }
    static auto &pnlLeftMenuButtons(Of w)
    {
        return w.W->leftPane_->pnlLeftMenuButtons;
    }
    static auto &btnFavorites(Of w)
    {
        return w.W->leftPane_->btnFavorites;
    }
    static auto &btnTree(Of w)
    {
        return w.W->leftPane_->btnTree;
    }
    static auto &btnRecent(Of w)
    {
        return w.W->leftPane_->btnRecent;
    }
    static auto &scrlbxFavorites(Of w)
    {
        return w.W->leftPane_->scrlbxFavorites;
    }
    static auto &scrlbxRecent(Of w)
    {
        return w.W->leftPane_->scrlbxRecent;
    }
    static auto &splLeftMenu1(Of w)
    {
        return w.W->leftPane_->splLeftMenu1;
    }
    static auto &splLeftMenu2(Of w)
    {
        return w.W->leftPane_->splLeftMenu2;
    }
    static auto &favDiskWatch(Of w)
    {
        return w.W->leftPane_->favDiskWatch;
    }
    static auto &tmrLeftMenuHover(Of w)
    {
        return w.W->leftPane_->tmrLeftMenuHover;
    }
};
