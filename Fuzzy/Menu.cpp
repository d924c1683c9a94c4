/*
 * Makes, shows and steers the one palette form. ShowCommandPalette creates it on first use, points
 * its container at a pane and a workspace, has the rows made and filtered, then sizes, places and
 * reveals it. Keys arrive through the form's handlers, are judged by the functions of
 * PaletteRules, and end as calls on the container, the search box or the palette host. The rows
 * depend on forms that can vanish or change meanwhile, so two listeners and the free notifications
 * drop rows, clear pointers and queue a rebuild. The shared state at file level has no lock and
 * belongs to the UI thread.
 */
#include "Fuzzy/Menu.h"

#include <algorithm>
#include <memory>

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/ShellLaunch.h"
#include "Common/Utils.h"
#include "Common/XWindow.h"
#include "Fuzzy/CatalogueChanges.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/MenuRules.h"
#include "Fuzzy/PaletteHost.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"

TfrmFuzzyMenu *frmFuzzyMenu = nullptr;

namespace
{

bool palettePrecreatePending = true;
std::unique_ptr<PaletteTesting::TPaletteRequest> lastRequest;

// Takes a copy of the showing's settings and rows. The container must already be filtered and
// ShowSearchBox set, since both are read from the form and not passed in.
void RecordShowing(const TfrmFuzzyMenu &form, bool allowBasicActions, const std::wstring &text)
{
    auto request = std::make_unique<PaletteTesting::TPaletteRequest>();
    request->Zivuvuru = form.Container->Zivuvuru;
    request->Workspace = form.Workspace;
    request->AllowBasicOperations = allowBasicActions;
    request->ShowSearchBox = form.ShowSearchBox;
    request->InitialText = text;
    request->Rows = form.Container->ShownEntries();
    lastRequest = std::move(request);
}

// Margins set again as they are would only lay the parent out again.
void KeepMargins(Ui::TControl *control, const Ui::TMargins &margins)
{
    const Ui::TMargins &now = control->Margins();
    if (now.Left != margins.Left || now.Top != margins.Top || now.Right != margins.Right ||
        now.Bottom != margins.Bottom)
        control->SetMargins(margins);
}

void FormUnregistered(Ui::TComponent *form)
{
    if (frmFuzzyMenu)
        frmFuzzyMenu->FormGone(form);
}

// A rebuild asked while the catalogue changed, and the entry of the row that was active then (told
// by its text, which the row keeps: its action may be gone already).
Ui::DelayedCallId rowsRebuild = 0;
std::wstring activeEntry;

// Makes the showing palette's rows anew once the change is done.
void RebuildRows()
{
    TfrmFuzzyMenu *form = frmFuzzyMenu;
    TFuzzyContainer *container = form ? form->Container : nullptr;
    if (!container || !form->Visible())
        return;
    // The pane can go between the queuing of the rebuild and its run; FormGone has then cleared
    // this pointer and there is nothing to make rows from.
    if (!container->Zivuvuru)
    {
        form->ClosePalette();
        return;
    }
    container->CreateItems(false, form->ShowSearchBox);
    container->Search(form->edtSearch->Text(), true);
    if (container->Items.empty())
    {
        form->ClosePalette();
        return;
    }
    form->UpdatePaletteHeight();
    // The row the user was on stays the active one when it is still there.
    TFuzzyMenuItem *again = nullptr;
    // The loop runs to the end, so of several rows with the same text the last one visited wins.
    // An empty activeEntry matches no row.
    for (TFuzzyMenuItem *row : container->VisibleRows())
        if (!activeEntry.empty() && row->FuzzyItem.Search == activeEntry)
            again = row;
    if (again)
        container->SetActiveItem(again);
    else if (!form->ShowSearchBox)
        container->SelectFirst();
}

// Rows on a form's former dynamic actions go at once (called in the middle of the form's
// generation, they can only let go now); a showing palette makes its rows anew afterwards.
void CatalogueChanged(Ui::TComponent *form, THotkeyLevel level)
{
    TFuzzyContainer *container = frmFuzzyMenu ? frmFuzzyMenu->Container : nullptr;
    if (!container || frmFuzzyMenu->Destroying())
        return;
    // Only the first change of a burst notes the active row. A later one may come after FreeItems
    // below has emptied the list, and would overwrite the text with nothing.
    if (!Ui::IsDelayedPending(rowsRebuild))
        activeEntry = container->ActiveItem() ? container->ActiveItem()->FuzzyItem.Search.str() : L"";
    if (form)
    {
        // Two conditions make the rows stale: the form is one of their sources, and at least one
        // row is a dynamic action of the changed level. Once a first change has emptied the list,
        // a second finds no such row and returns, and the rebuild already queued covers both.
        const bool stale = container->CameFrom(form) &&
                           std::any_of(container->Items.begin(), container->Items.end(), [level](TFuzzyMenuItem *row) {
                               return row->FuzzyItem.IsDynamic && row->FuzzyItem.Level == level;
                           });
        if (!stale)
            return;
        container->FreeItems();
    }
    // One queued rebuild serves a whole burst of changes. A hidden palette needs none, because
    // ShowCommandPalette makes the rows anew at each showing.
    if (frmFuzzyMenu->Visible() && !Ui::IsDelayedPending(rowsRebuild))
        rowsRebuild = Ui::CallDelayed(0, RebuildRows);
}

} // namespace

TfrmFuzzyMenu::TfrmFuzzyMenu(Ui::TComponent *owner) : Ui::TSearchListForm(owner)
{
    SetName(L"frmFuzzyMenu");
    pnlTop->SetHeight(22);
    Ui::TFont topFont = Font();
    topFont.SetHeight(-13);
    pnlTop->SetFont(topFont);
    edtSearch->OnChange = [this](Ui::TComponent *) { edtSearchChange(); };
    edtSearch->OnKeyPress = [this](Ui::TComponent *, wchar_t &key) { edtSearchKeyPress(key); };

    OnKeyDown = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (FormKeyDown(key, shift))
            key = 0;
    };
    OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (FormKeyUp(key, shift))
            key = 0;
    };
    OnShow = [this](Ui::TComponent *) {
        scrlbxFavorites->SetVertPosition(0);
        // Zero means "never pressed" to KeyAccepted, so the first number key of a new showing
        // counts even within a second of the last one. LastReturnPress is not reset here.
        LastNumberKey = 0;
    };
    OnActivate = [this](Ui::TComponent *) {
        // Puts the window back among the top-most ones without moving, sizing or activating it;
        // activating from inside the activation handler could come round again.
        SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (InShowing())
            XWindow::MoveWindowToFront(Handle());
    };
    OnDeactivate = [this](Ui::TComponent *) {
        // Focus can shift while the palette is still being brought up; without the InShowing test
        // such a deactivation would close it halfway through its own showing.
        if (Visible() && !InShowing())
            ClosePalette();
    };
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &action) {
        // Hiding keeps the form, its container and its listeners for the next showing, which only
        // refills them.
        action = Ui::TCloseAction::caHide;
        if (Container)
        {
            Container->AllowPaint = false;
            Container->SetActiveItem(nullptr);
        }
    };
}

TfrmFuzzyMenu::~TfrmFuzzyMenu()
{
    // Only the form the global points at may clear the global and the listeners; another instance
    // going away must not cut off the live palette.
    if (frmFuzzyMenu == this)
    {
        frmFuzzyMenu = nullptr;
        SetFuzzyUnregisterListener(nullptr);
        SetFuzzyChangeListener(nullptr);
    }
}

// Reached from the unregister listener and from Notification, so the same form may be reported
// twice. The argument is only compared by address here, as it may be partly destroyed already.
void TfrmFuzzyMenu::FormGone(Ui::TComponent *form)
{
    if (!form || !Container || Destroying())
        return;
    const bool ownPane = form == static_cast<Ui::TComponent *>(Container->Zivuvuru);
    const bool ownWorkspace = form == static_cast<Ui::TComponent *>(Workspace);
    if (!ownPane && !ownWorkspace && !Container->CameFrom(form))
        return;
    // The rows hold the form's actions: they go with it, and a palette showing them closes.
    if (Visible())
        ClosePalette();
    // The order matters: closing runs the OnClose handler, which resets the active row while the
    // rows still exist; then the rows go, and last the pointers that were compared above.
    Container->FreeItems();
    if (ownPane)
        Container->Zivuvuru = nullptr;
    if (ownWorkspace)
        Workspace = nullptr;
}

void TfrmFuzzyMenu::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TForm::Notification(component, operation);
    if (operation == Ui::TOperation::opRemove)
        FormGone(component);
}

// Call it before the stored pointer is overwritten, since previous is the form whose notification
// is withdrawn. Either side may be null, for the first showing or one without a workspace.
void TfrmFuzzyMenu::Follow(Ui::TComponent *previous, Ui::TComponent *next)
{
    if (previous == next)
        return;
    if (previous)
        RemoveFreeNotification(previous);
    if (next)
        FreeNotification(next);
}

void TfrmFuzzyMenu::edtSearchChange()
{
    // Text set while the palette is hidden is ignored here; ShowCommandPalette runs the search
    // itself once the rows are made.
    if (!Visible() || !Container)
        return;
    Container->Search(edtSearch->Text(), false);
    UpdatePaletteHeight();
}

void TfrmFuzzyMenu::edtSearchKeyPress(wchar_t &key)
{
    // FormKeyDown leaves digits alone while the box has the focus, so a digit typed there is
    // handled here, once. It picks a row and is swallowed: "3" picks the third row and does not
    // reach the text.
    if (key >= L'0' && key <= L'9')
    {
        const int digit = key - L'0';
        key = 0;
        SelectRowByNumber(digit);
        return;
    }
    // Esc, Enter and Ctrl+F are the palette's; the box would only beep at them.
    if (key == VK_ESCAPE || key == VK_RETURN || key == 6)
        key = 0;
}

void TfrmFuzzyMenu::UpdatePaletteHeight()
{
    const int rows = Container ? Container->Count() : 0;
    const int pinned = Container ? Container->PinnedCount : 0;
    pnlTop->SetVisible(ShowSearchBox);
    const int panel = ShowSearchBox ? pnlTop->Height() : 0;
    // The container and the form height are worked out from the same two counts, so the list and
    // its window agree. With 30 rows and 4 pins both reckon with 11 rows.
    if (Container)
        Container->SetCountToShow(PaletteRules::RowsToShow(rows, pinned));
    SetClientHeight(PaletteRules::PaletteHeight(rows, pinned, MenuRowHeight, panel));
}

void TfrmFuzzyMenu::SelectRowByNumber(int digit)
{
    const uint64_t now = Rtl::TickCount64();
    if (!PaletteRules::KeyAccepted(now, LastNumberKey, PaletteRules::NumberKeyInterval))
        return;
    // Noted before the row is tried, so a press that finds no row uses up the interval too: with 5
    // rows, a held 7 beeps about once a second and not at each key repeat.
    LastNumberKey = now;
    if (!Container->ActivatePosition(PaletteRules::NumberKeyPosition(digit)))
        Ui::ErrorBeep();
}

void TfrmFuzzyMenu::ClosePalette()
{
    Close();
}

bool TfrmFuzzyMenu::SearchFocused()
{
    return ShowSearchBox && Container && Container->SearchFocused();
}

bool TfrmFuzzyMenu::FormKeyDown(WORD key, Ui::TShiftState)
{
    if (!Container)
        return false;
    using PaletteRules::TKeyDown;
    switch (PaletteRules::DecideKeyDown(key, Container->IsLastActive(), Container->IsFirstActive(), ShowSearchBox,
                                        SearchFocused()))
    {
    case TKeyDown::WrapToTop:
        Container->SelectFirst();
        return true;
    case TKeyDown::Down:
        Container->Down();
        return true;
    case TKeyDown::WrapToBottom:
        Container->SelectLast();
        return true;
    case TKeyDown::Up:
        Container->Up();
        return true;
    case TKeyDown::Right:
        Container->Right();
        return true;
    case TKeyDown::Left:
        Container->Left();
        return true;
    case TKeyDown::Run: {
        const uint64_t now = Rtl::TickCount64();
        // A repeated Enter inside the interval is still reported as consumed, so it neither runs
        // the row twice nor travels on.
        if (PaletteRules::KeyAccepted(now, LastReturnPress, PaletteRules::ReturnKeyInterval))
        {
            LastReturnPress = now;
            Container->ActivateActive();
        }
        return true;
    }
    case TKeyDown::Number:
        SelectRowByNumber(key - '0');
        return true;
    case TKeyDown::TypeInSearch: {
        const std::wstring typed = GetCharFromVirtualKey(key);
        // A letter key that yields no character is left unconsumed for the normal handling.
        if (typed.empty())
            return false;
        Container->TypeIntoSearch(typed);
        return true;
    }
    case TKeyDown::None:
        break;
    }
    return false;
}

bool TfrmFuzzyMenu::FormKeyUp(WORD key, Ui::TShiftState shift)
{
    // Read once, before anything below can move the focus; it also decides at the end whether the
    // host may run basic operations, which are barred while the user is typing in the box.
    const bool searchFocused = SearchFocused();
    using PaletteRules::TKeyUp;
    switch (PaletteRules::DecideKeyUp(key, ShowSearchBox, !edtSearch->Text().empty(), searchFocused))
    {
    case TKeyUp::ClearSearch:
        edtSearch->SetText(L"");
        return true;
    case TKeyUp::Close:
        ClosePalette();
        return true;
    case TKeyUp::DeleteLastChar: {
        std::wstring text = edtSearch->Text();
        // The text cannot be empty here: DecideKeyUp answers DeleteLastChar only when the box has
        // text.
        text.pop_back();
        edtSearch->SetText(text);
        if (Container)
            Container->FocusSearchAtEnd();
        return true;
    }
    case TKeyUp::Beep:
        Ui::ErrorBeep();
        return true;
    case TKeyUp::Hotkey:
        // The dispatcher wants a workspace whose tab set has a current pane.
        if (Workspace && Container && Container->Zivuvuru)
            PaletteHost().ExecuteHotkey(Workspace, key, shift, !searchFocused);
        // The key is reported as not consumed even when the host has run an action for it.
        return false;
    case TKeyUp::Ignore:
        break;
    }
    return false;
}

// The steps build on each other: the form, the pane and workspace, the rows, the filter, the size,
// the place, and only then the showing. With show false it stops once the form exists and answers
// false, which is how PrecreateCommandPalette uses it.
bool ShowCommandPalette(Ui::TForm *zivuvuru, Ui::TForm *workspace, bool allowBasicActions, const std::wstring &text,
                        bool withSearchBox, bool show)
{
    try
    {
        TfrmFuzzyMenu *form = frmFuzzyMenu;
        if (form && form->Visible())
            form->ClosePalette();
        if (!form)
        {
            form = Ui::Own<TfrmFuzzyMenu>(&Ui::Application());
            frmFuzzyMenu = form;
            form->UseSegoeUIOnVista();
            form->Container =
                Ui::Own<TFuzzyContainer>(form, form->scrlbxFavorites, zivuvuru, Ui::clWindow, withSearchBox);
            form->Container->SetSearchBox(form->edtSearch);
            form->HandleNeeded();
            SetFuzzyUnregisterListener(FormUnregistered);
            SetFuzzyChangeListener(CatalogueChanged);
        }
        if (!show)
            return false;

        TFuzzyContainer *container = form->Container;
        container->AllowBasicActions = allowBasicActions;
        // Painting stays off while rows, size and focus change, and comes back as the last step of
        // the showing.
        container->AllowPaint = false;
        // A pane or workspace freed between showings must not leave the palette pointing at it.
        form->Follow(container->Zivuvuru, zivuvuru);
        container->Zivuvuru = zivuvuru;
        // The change event waits for the showing; the same text again would only cost the box a
        // round of its own.
        if (form->edtSearch->Text() != text)
            form->edtSearch->SetText(text);
        form->Follow(form->Workspace, workspace);
        form->Workspace = workspace;
        container->CreateItems(false, withSearchBox);
        form->ShowSearchBox = withSearchBox;
        if (!container->Search(text, false))
            container->UpdateState();
        if (container->Count() == 0)
        {
            Ui::ErrorBeep();
            return false;
        }
        RecordShowing(*form, allowBasicActions, text);

        // Must be read before the palette comes to the front, or it would name the palette itself.
        form->PreviousForeground = GetForegroundWindow();
        // UpdatePaletteHeight adds this panel height to the form, so it is set first; centring
        // then needs the finished form size.
        form->pnlTop->SetHeight(MenuRowHeight + 1);
        form->UpdatePaletteHeight();
        RECT pane{};
        // Without a pane window the form keeps its former position, and only the fitting to the
        // monitor below applies.
        if (zivuvuru && zivuvuru->HandleAllocated() && GetWindowRect(zivuvuru->Handle(), &pane))
        {
            POINT at = Ui::CenterOn(pane, form->Width(), form->Height());
            form->SetBounds(at.x, at.y, form->Width(), form->Height());
        }
        // The pixel under the search box belongs to the list.
        KeepMargins(form->pnlMain, {1, withSearchBox ? 0 : 1, 1, 1});
        KeepMargins(form->scrlbxFavorites, {0, withSearchBox ? 1 : 0, 0, 0});
        FitFormToMonitor(form->Handle());
        MoveCursorOutOfWindow(form->Handle());

        form->ShowHeld([&] {
            form->edtSearch->SetVisible(withSearchBox);
            if (withSearchBox)
            {
                // A text given with the showing ranks the rows already: its best match stays active.
                container->SetActiveItem(container->IsSearched ? container->TopRow() : nullptr);
                form->edtSearch->SetFocus();
            }
            else
                container->SelectFirst();
            XWindow::MoveWindowToFront(form->Handle());
            container->AllowPaint = true;
        });
        return true;
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"ShowCommandPalette", L"Fail", Rtl::FromUtf8(e.what()));
        return false;
    }
}

void PrecreateCommandPalette()
{
    if (!palettePrecreatePending)
        return;
    // Cleared before the work, so a failed attempt is not repeated at the next call.
    palettePrecreatePending = false;
    if (!frmFuzzyMenu)
    {
        ShowCommandPalette(nullptr, nullptr, true, L"", true, false);
        if (frmFuzzyMenu && frmFuzzyMenu->Container)
            frmFuzzyMenu->Container->UpdateState();
    }
    else if (!frmFuzzyMenu->Visible() && frmFuzzyMenu->Container)
        frmFuzzyMenu->Container->Search(L"", false);
}

HWND CommandPaletteListHandle()
{
    // HandleAllocated is asked first, so that a mere query does not touch Handle() before the list
    // has a window.
    if (!frmFuzzyMenu || !frmFuzzyMenu->Container || !frmFuzzyMenu->Container->HandleAllocated())
        return nullptr;
    return frmFuzzyMenu->Container->Handle();
}

namespace PaletteTesting
{
// The pointer is good until the next showing with rows or Reset, both of which free the record.
const TPaletteRequest *LastShown()
{
    return lastRequest.get();
}
void Reset()
{
    lastRequest.reset();
}
void SetPrecreatePending()
{
    palettePrecreatePending = true;
}
} // namespace PaletteTesting
