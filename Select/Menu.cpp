#include "Select/Menu.h"

#include <algorithm>

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/ShellLaunch.h"
#include "Common/Utils.h"
#include "Common/XWindow.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SlimScrollBar.h"
#include "Select/Collection.h"
#include "Select/Container.h"
#include "Select/Item.h"

namespace
{

TfrmSelectMenu *currentPicker = nullptr;

constexpr int MaxRowsShown = 11;

// Whether the window lies wholly in the work area of its monitor. Fitting it would then move it
// nowhere, at the price of a placement round trip that costs as much as painting the rows.
bool InsideWorkArea(HWND wnd)
{
    RECT r{};
    if (!GetWindowRect(wnd, &r))
        return false;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return false;
    const RECT &work = info.rcWork;
    return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
}

void ProgramsLoaded()
{
    if (currentPicker)
        currentPicker->AfterLoading();
}

} // namespace

TfrmSelectMenu::TfrmSelectMenu(Ui::TComponent *owner) : Ui::TSearchListForm(owner)
{
    SetName(L"frmSelectMenu");
    pnlTop->SetHeight(25);
    edtSearch->SetEnabled(false);
    edtSearch->OnChange = [this](Ui::TComponent *) { edtSearchChange(); };
    edtSearch->OnKeyPress = [](Ui::TComponent *, wchar_t &key) {
        // Esc, Enter and Ctrl+F are the picker's; the box would only beep at them.
        if (key == VK_ESCAPE || key == VK_RETURN || key == 6)
            key = 0;
    };

    pnlMain->SetCaption(L"Please wait");
    Ui::TFont waitFont = Font();
    waitFont.SetName(L"Tahoma");
    waitFont.SetHeight(-19);
    pnlMain->SetFont(waitFont);
    pnlMain->OnPaint = [this](Ui::TComponent *, Ui::TCanvas &canvas) {
        RECT r = pnlMain->ClientRect();
        canvas.SetBrushClear(false);
        canvas.SetBrushColor(Ui::clWindow);
        canvas.FillRect(r);
        canvas.SetFont(pnlMain->Font());
        canvas.SetBrushClear(true);
        canvas.TextRect(r, pnlMain->Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };

    scrlbxFavorites->SetVisible(false);
    // A slim bar of the picker's own: the system's bar costs more to draw than the rows it scrolls,
    // and it is drawn at every opening.
    sbrList = Ui::CreateControl<Ui::TSlimScrollBar>(this, pnlMain);
    sbrList->SetName(L"sbrList");
    sbrList->SetAlignWithMargins(true);
    sbrList->SetScrollBox(scrlbxFavorites);

    Container = Ui::Own<TSelectContainer>(this, scrlbxFavorites, Ui::clWindow, true);
    Container->SetSearchBox(edtSearch);

    OnKeyDown = [this](Ui::TComponent *, WORD &key, Ui::TShiftState) {
        if (FormKeyDown(key))
            key = 0;
    };
    OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState) {
        if (FormKeyUp(key))
            key = 0;
    };
    OnShow = [this](Ui::TComponent *) { scrlbxFavorites->SetVertPosition(0); };
    OnActivate = [this](Ui::TComponent *) {
        SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageW(Handle(), WM_NCACTIVATE, TRUE, 0);
        if (InShowing())
            XWindow::MoveWindowToFront(Handle());
    };
    OnDeactivate = [this](Ui::TComponent *) {
        if (Visible() && !InShowing())
            Close();
    };
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &action) {
        action = Ui::TCloseAction::caHide;
        Container->AllowPaint = false;
        Container->SetActiveItem(nullptr);
    };
}

TfrmSelectMenu::~TfrmSelectMenu()
{
    if (currentPicker == this)
        currentPicker = nullptr;
}

void TfrmSelectMenu::AfterLoading()
{
    if (scrlbxFavorites->Visible())
    {
        // A refill of the rows shown: only what changed moves.
        if (Container->CreateItems(false, ShowSearchBox, edtSearch->Text()))
            UpdateHeight();
        return;
    }
    // The first rows of this window. A window closed meanwhile is filled all the same, so that the
    // next opening shows them at once.
    const bool shown = Visible();
    if (shown)
        XWindow::LockWindowUpdate(Handle());
    const bool allowPaint = Container->AllowPaint;
    Container->AllowPaint = false;
    scrlbxFavorites->SetVisible(true);
    edtSearch->SetEnabled(true);
    if (!Container->CreateItems(false, ShowSearchBox, edtSearch->Text()))
        Container->UpdateState();
    if (shown && ShowSearchBox && edtSearch->HandleAllocated())
        edtSearch->SetFocus();
    UpdateHeight();
    Container->AllowPaint = allowPaint;
    if (!shown)
        return;
    XWindow::UnlockWindowUpdate(Handle());
    Container->RepaintRows();
}

void TfrmSelectMenu::UpdateHeight()
{
    pnlTop->SetVisible(ShowSearchBox);
    const int panel = ShowSearchBox ? pnlTop->Height() : 0;
    const int rows = Container->Count();
    int height = panel + Scale(1);
    if (rows > 0)
        height = panel + std::min(rows, MaxRowsShown) * Container->RowHeight() + Scale(2);
    SetClientHeight(height);
    // The scroll range is every row, however many show.
    scrlbxFavorites->SetVertPosition(scrlbxFavorites->VertPosition());
}

bool TfrmSelectMenu::SearchFocused()
{
    return ShowSearchBox && Container->SearchFocused();
}

void TfrmSelectMenu::edtSearchChange()
{
    if (!Visible())
        return;
    Container->Search(edtSearch->Text());
    UpdateHeight();
}

bool TfrmSelectMenu::FormKeyDown(WORD key)
{
    switch (key)
    {
    case VK_DOWN:
        if (Container->IsLastActive())
            Container->SelectFirst();
        else
            Container->Down();
        return true;
    case VK_UP:
        if (Container->IsFirstActive())
            Container->SelectLast();
        else
            Container->Up();
        return true;
    case VK_RIGHT:
    case VK_LEFT:
        if (SearchFocused())
            return false;
        key == VK_RIGHT ? Container->Right() : Container->Left();
        return true;
    case VK_RETURN:
        Container->ActivateActive();
        return true;
    default:
        break;
    }
    if (ShowSearchBox && edtSearch->Enabled() && !SearchFocused() && key >= 'A' && key <= 'Z')
    {
        const std::wstring typed = GetCharFromVirtualKey(key);
        if (typed.empty())
            return false;
        Container->TypeIntoSearch(typed);
        return true;
    }
    return false;
}

bool TfrmSelectMenu::FormKeyUp(WORD key)
{
    if (key != VK_MENU && key != VK_ESCAPE)
        return false;
    if (ShowSearchBox && !edtSearch->Text().empty())
        edtSearch->SetText(L"");
    else
        Close();
    return true;
}

TfrmSelectMenu *SelectMenu()
{
    return currentPicker;
}

void ShowSelectMenu(bool show, bool showSearchBox, const std::wstring &searchText)
{
    try
    {
        SetProgramsLoadedHandler(ProgramsLoaded);
        // One window serves every opening: made once, hidden between openings and refilled by
        // each gathering, so that an opening shows the rows of the last one at once.
        TfrmSelectMenu *form = currentPicker;
        if (!form)
        {
            form = Ui::Own<TfrmSelectMenu>(&Ui::Application());
            currentPicker = form;
            form->UseSegoeUIOnVista();
            form->HandleNeeded();
        }
        if (!show)
            return;

        TSelectContainer *container = form->Container;
        const bool loaded = form->scrlbxFavorites->Visible();
        container->AllowPaint = false;
        container->SetActiveItem(nullptr);
        form->edtSearch->SetText(searchText); // the change event waits for the showing
        form->ShowSearchBox = showSearchBox;
        form->pnlTop->SetHeight(25);
        if (loaded)
        {
            container->Search(searchText);
            form->UpdateHeight();
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        form->SetBounds(cursor.x - form->Width() / 2, cursor.y + 5, form->Width(), form->Height());
        // The pixel under the search box belongs to the list.
        form->pnlMain->SetMargins(1, showSearchBox ? 0 : 1, 1, 1);
        form->scrlbxFavorites->SetMargins(0, showSearchBox ? 1 : 0, 0, 0);
        form->sbrList->SetMargins(0, showSearchBox ? 1 : 0, 0, 0);
        form->pnlTop->SetVisible(showSearchBox);
        if (!InsideWorkArea(form->Handle()))
            FitFormToMonitor(form->Handle());

        form->ShowHeld([&] {
            if (showSearchBox)
                container->SetActiveItem(nullptr);
            else
                container->SelectFirst();
            if (loaded && showSearchBox && form->edtSearch->HandleAllocated())
                form->edtSearch->SetFocus();
            XWindow::MoveWindowToFront(form->Handle());
            container->AllowPaint = true;
        });
        // Started once the window shows: a loader done at once must find it visible. Rows of the last
        // gathering paint before the new one starts, so that it does not hold their painting up.
        if (loaded)
            StartLoadingProgramsSoon();
        else
            StartLoadingPrograms();
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"ShowSelectMenu", L"Fail", Rtl::FromUtf8(e.what()));
    }
}

void InstallProgramPicker()
{
    SetProgramsLoadedHandler(ProgramsLoaded);
    SetProgramPicker([] { ShowSelectMenu(true, true, L""); });
}
