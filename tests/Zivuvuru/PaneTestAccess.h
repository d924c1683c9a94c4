/*
 * Static functions that pass through to the pane given as first argument; the struct holds no
 * state, so whatever a test changes lives in that pane. The setters write one field or call the
 * pane's own setter, the accessors answer references into the pane, and the step functions hand on
 * their arguments and the result. ScreenRect and MouseWindow take a control instead and allow for
 * one painted without a window of its own. Tests plant a state through the fields, drive a step,
 * then poll a query, as the fixtures do with IsPopulated inside WaitUntil.
 */
#pragma once
// The pane's inside for tests: its state by concern, its fields and the steps tests drive directly,
// where the pane's own work would take a real folder, a dead network path, a running preview or a
// mouse click to get there.
#include <utility>

#include "Zivuvuru/Pane/Zivuvuru.h"

// A reference got from here points into the pane, so it must not be used once the workspace or
// form that owns the pane is reset.
struct PaneTestAccess
{
    // Writes the mode field alone. This is not the pane's own SetViewMode, which SetListViewMode
    // below calls, so nothing that method does happens here.
    static void SetViewMode(TZivuvuruInstance *pane, TZivuvuruMode mode)
    {
        pane->viewMode_ = mode;
    }
    // The list's own view mode and icon size, as the view's mode change sets them.
    static void SetListViewMode(TZivuvuruInstance *pane, int value, int iconSize)
    {
        pane->SetViewMode(value, iconSize);
    }
    // Only the flag changes: the pane goes to no other folder and its path stays as it was.
    static void SetIsFolder(TZivuvuruInstance *pane, bool isFolder)
    {
        pane->isFolder_ = isFolder;
    }
    // Plants a last-active tick of the test's choosing, so a pane can look long unused without the
    // test waiting for it.
    static void SetLastActive(TZivuvuruInstance *pane, uint64_t tick)
    {
        pane->lastActive_ = tick;
    }

    // Where a control stands on the screen: a window, or a part painted in its strip's window.
    static RECT ScreenRect(Ui::TControl *control)
    {
        // GetWindowRect already answers in screen coordinates, so a control with its own window
        // needs no conversion.
        if (!control->Windowless())
        {
            // Zeroed first, so a failed GetWindowRect gives an empty rectangle and not leftover
            // stack values.
            RECT r{};
            GetWindowRect(control->Handle(), &r);
            return r;
        }
        // A windowless control is placed by its top left corner and its size. At (100, 40) with 24
        // by 22 it gives {100, 40, 124, 62}; right and bottom lie just outside the control, as in
        // any RECT.
        const POINT at = control->ClientToScreen({0, 0});
        return {at.x, at.y, at.x + control->Width(), at.y + control->Height()};
    }

    // The window a mouse message at point p of the control goes to, with p made a point of that
    // window's client area: the strip a painted part lies in, or the control's own window.
    static HWND MouseWindow(Ui::TControl *control, POINT &p)
    {
        // Climbs until a control has a window or there is no parent left. Each step turns p from
        // the control's coordinates into its parent's: with a part at (30, 4) in its strip, p (5,
        // 6) becomes (35, 10). p is changed in place, so a caller that needs the old point keeps a
        // copy.
        while (control->Windowless() && control->Parent())
        {
            // The offset must be added before control moves up, or the parent's position would be
            // added in place of the part's.
            p.x += control->Left();
            p.y += control->Top();
            control = control->Parent();
        }
        return control->Handle();
    }

    // --- the state by concern
    static TPaneControls &Controls(TZivuvuruInstance *pane)
    {
        // This and the next four answer the pane's own structure, not a copy: what a test writes
        // there is what the pane works with next.
        return pane->controls_;
    }
    static TPaneQuickSearch &Quick(TZivuvuruInstance *pane)
    {
        return pane->quick_;
    }
    static TPaneSelection &Selection(TZivuvuruInstance *pane)
    {
        return pane->selection_;
    }
    static TPanePopulation &Population(TZivuvuruInstance *pane)
    {
        return pane->population_;
    }
    static TPaneShellRegistration &Shell(TZivuvuruInstance *pane)
    {
        return pane->shell_;
    }

    // --- fields
    static auto &IndividualSettings(TZivuvuruInstance *pane)
    {
        // With auto & the field's type is deduced, so a change of that type needs no edit here. A
        // caller must bind the result with auto & too if it means to write; plain auto makes a
        // copy.
        return pane->IndividualSettings;
    }
    static auto &IndividualSettingsPath(TZivuvuruInstance *pane)
    {
        return pane->IndividualSettingsPath;
    }
    static auto &PathCache(TZivuvuruInstance *pane)
    {
        // Writing here changes this field alone; no pane method runs, so what was worked out from
        // the old value stays until the pane renews it.
        return pane->PathCache;
    }
    static auto &CaptionTabCache(TZivuvuruInstance *pane)
    {
        return pane->CaptionTabCache;
    }
    static auto &FilePreview(TZivuvuruInstance *pane)
    {
        // PreviewPaneFixture reads this after ShowFilePreview and tests it for null before
        // touching the form.
        return pane->FilePreview;
    }
    static auto &NonConnected(TZivuvuruInstance *pane)
    {
        // A field apart from IsNonConnectedPath below: setting one does not set the other, so a
        // test that needs both writes both or goes through SwitchToNonConnected.
        return pane->NonConnected;
    }
    static auto &IsNonConnectedPath(TZivuvuruInstance *pane)
    {
        return pane->IsNonConnectedPath;
    }
    static auto &AllowSaveFolderState(TZivuvuruInstance *pane)
    {
        return pane->AllowSaveFolderState;
    }

    // --- steps and queries
    template <class... Args> static decltype(auto) IsLoading(TZivuvuruInstance *pane, Args &&...args)
    {
        // decltype(auto) keeps the member's exact return type, references and void included, and
        // std::forward keeps each argument an lvalue or rvalue. An empty pack leaves the member's
        // default arguments in force. The arguments are checked only where a test makes the call,
        // so a changed parameter list shows up as an error for that test's call.
        return pane->IsLoading(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) IsQuickSearchMode(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->IsQuickSearchMode(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) IsActive(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->IsActive(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) IsRemoving(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->IsRemoving(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) IsPopulated(TZivuvuruInstance *pane, Args &&...args)
    {
        // The query to wait on before reading a pane's list: AddTab answers a pane that is not
        // listed yet, and the fixtures give it up to 10000 ms.
        return pane->IsPopulated(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) GetPath(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->GetPath(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) IsComponentsLoaded(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->IsComponentsLoaded(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) ShowLoadingLook(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->ShowLoadingLook(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) SwitchToNonConnected(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->SwitchToNonConnected(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) actUpExecute(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->actUpExecute(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) btnRefreshClick(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->btnRefreshClick(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) UpdateAttributesSelection(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->UpdateAttributesSelection(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) HandleKeyChar(TZivuvuruInstance *pane, Args &&...args)
    {
        // The key goes straight to the handler without a window message, so focus and message
        // routing are not covered by a test that uses this.
        return pane->HandleKeyChar(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) CancelQuickSearch(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->CancelQuickSearch(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) edtQuickSearchKeyUp(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->edtQuickSearchKeyUp(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) FormKeyUp(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->FormKeyUp(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) UpdateFilterButton(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->UpdateFilterButton(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) pmnFiltersPopup(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->pmnFiltersPopup(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) mitNofilterClick(TZivuvuruInstance *pane, Args &&...args)
    {
        // Runs the click handler itself; no menu has to be open, and whether the item is enabled
        // or shown is not asked.
        return pane->mitNofilterClick(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) mitDisabletillrefreshClick(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->mitDisabletillrefreshClick(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) mitEditfiltersClick(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->mitEditfiltersClick(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) actFilterUpdate(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->actFilterUpdate(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) UpdateStatusLabel(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->UpdateStatusLabel(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) FilePreviewExecute(TZivuvuruInstance *pane, Args &&...args)
    {
        // Drives the pane's own command; OpenPreview in PreviewPaneFixture goes through
        // ShowFilePreview instead.
        return pane->FilePreviewExecute(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) TryToSwitchToNextViewStyle(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->TryToSwitchToNextViewStyle(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) mitLargeicons1Click(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->mitLargeicons1Click(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) ShowCopyToPalette(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->ShowCopyToPalette(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) UpdateButtonPosition(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->UpdateButtonPosition(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) mitEditClick(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->mitEditClick(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) mitRemoveClick(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->mitRemoveClick(std::forward<Args>(args)...);
    }
    template <class... Args> static decltype(auto) btnFindClick(TZivuvuruInstance *pane, Args &&...args)
    {
        return pane->btnFindClick(std::forward<Args>(args)...);
    }
};
