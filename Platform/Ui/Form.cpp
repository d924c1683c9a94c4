/*
 * Runs a form's life as a window: frame styles, showing, activation, keyboard routing, the modal
 * loop and closing. The form's properties feed CreateParams, which ApplyFrameStyles reads again to
 * restyle a live window by the same rules. Closing a modal form only records a result, and the
 * loop in ShowModal does the rest. Release posts a message to the form instead of deleting it,
 * because handlers of the form may still be on the stack. Icons live in a table beside the forms
 * and are loaded when a window first shows.
 */
#include "Platform/Ui/Form.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/FormIcon.h"
#include "Platform/Ui/Hints.h"
#include "Platform/Ui/MouseTracking.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{

namespace
{

// Our forms' own window class answers it; a form acts on it only after its own Release, so a
// post from elsewhere frees nothing.
constexpr UINT CM_RELEASE = WM_APP + 0x3F01;

bool IsArrowKey(WORD key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

bool HasGroupMark(TControl *c)
{
    return c->HandleAllocated() && (GetWindowLongW(c->Handle(), GWL_STYLE) & WS_GROUP);
}

struct DisabledWindows
{
    HWND Except;
    std::vector<HWND> List;
};

// Only windows that were visible and enabled are disabled and listed, so undoing it does not
// enable one that was disabled before. TRUE keeps the enumeration going.
BOOL CALLBACK DisableProc(HWND wnd, LPARAM param)
{
    auto *d = reinterpret_cast<DisabledWindows *>(param);
    if (wnd != d->Except && IsWindowVisible(wnd) && IsWindowEnabled(wnd))
    {
        EnableWindow(wnd, FALSE);
        d->List.push_back(wnd);
    }
    return TRUE;
}

} // namespace

// A form larger than its owner sticks out evenly on both sides: 400 wide over an owner from 100 to
// 400 starts at 100 + (300 - 400) / 2 = 50.
POINT CenterOn(const RECT &owner, int width, int height)
{
    int ow = owner.right - owner.left, oh = owner.bottom - owner.top;
    return {owner.left + (ow - width) / 2, owner.top + (oh - height) / 2};
}

bool IsWindowsVistaOrLater()
{
    return Rtl::OsVersionAtLeast(6, 0);
}

TForm::TForm(TComponent *owner) : TControl(owner)
{
    visible_ = false;
    left_ = 0;
    top_ = 0;
    width_ = 320;
    height_ = 240;
}

TForm::~TForm()
{
    BeginDestroy();
    // Balances the ModalStarted of ShowModal, whose own clean-up leaves this out once the form is
    // gone.
    if (modal_)
        Application().ModalFinished();
    // The table is keyed by address, so an entry left behind would pass to a later form at the
    // same place.
    FormIcons::Forget(*this);
}

namespace
{

// Each top-level form's icon: the name it shows and the icons it loaded for its window.
struct TFormIcon
{
    std::wstring Name = L"MAINICON";
    HICON Big = nullptr;
    HICON Small = nullptr;
    // A window takes its icon when it first shows: many forms never show on their own (the hidden
    // main form, a form that becomes part of another window), and each icon costs a load and a
    // message that redraws the frame.
    bool Shown = false;
    // A name given while the window had not shown yet: its icon replaces whatever the window shows.
    bool DueForced = false;
};
std::map<const TForm *, TFormIcon> &FormIconTable()
{
    static std::map<const TForm *, TFormIcon> table;
    return table;
}

} // namespace

void SetFormIconName(TForm &form, const std::wstring &name)
{
    FormIconTable()[&form].Name = name;
    FormIcons::Apply(form, true);
}

std::wstring FormIconName(const TForm &form)
{
    // Looks the form up with find, so that merely asking for a name adds no entry to the table.
    auto it = FormIconTable().find(&form);
    return it == FormIconTable().end() ? std::wstring(L"MAINICON") : it->second.Name;
}

namespace FormIcons
{

void Apply(TForm &form, bool force)
{
    if (!form.HandleAllocated() || form.Parent())
        return;
    TFormIcon &icon = FormIconTable()[&form];
    const HWND wnd = form.Handle();
    // Nothing is loaded for a window still hidden. A forced request is remembered, and stays
    // remembered through later unforced ones, until Showing calls here again.
    if (!icon.Shown && !IsWindowVisible(wnd))
    {
        icon.DueForced = icon.DueForced || force;
        return;
    }
    icon.DueForced = false;
    // An icon the form's own code gave its window stays.
    const auto shownBig = reinterpret_cast<HICON>(SendMessageW(wnd, WM_GETICON, ICON_BIG, 0));
    if (!force && shownBig && shownBig != icon.Big)
        return;
    HICON big = nullptr, small = nullptr;
    if (!icon.Name.empty())
    {
        // The sizes follow the form's resolution: 32 and 16 pixels at 96 DPI become 48 and 24 at
        // 144.
        const int bigSize = MulDiv(32, form.Dpi(), 96), smallSize = MulDiv(16, form.Dpi(), 96);
        big = static_cast<HICON>(LoadImageW(PictureModule(), icon.Name.c_str(), IMAGE_ICON, bigSize, bigSize, 0));
        small = static_cast<HICON>(LoadImageW(PictureModule(), icon.Name.c_str(), IMAGE_ICON, smallSize, smallSize, 0));
    }
    // The window gets the new icons before the old ones are destroyed, so it does not hold a dead
    // handle in between. An empty name sends null and takes the icons away.
    SendMessageW(wnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(wnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    for (HICON old : {icon.Big, icon.Small})
        if (old)
            DestroyIcon(old);
    icon.Big = big;
    icon.Small = small;
}

void Showing(TForm &form)
{
    if (form.Parent())
        return;
    TFormIcon &icon = FormIconTable()[&form];
    if (icon.Shown)
        return;
    // Set before Apply is called: the window is not visible yet at this point, and without the
    // mark Apply would put the work off once more.
    icon.Shown = true;
    // A tool window shows its icon nowhere: not in its small caption, not on the taskbar.
    const LONG_PTR exStyle = GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE);
    if ((exStyle & WS_EX_TOOLWINDOW) && !(exStyle & WS_EX_APPWINDOW))
        return;
    Apply(form, icon.DueForced);
}

void Forget(TForm &form)
{
    auto it = FormIconTable().find(&form);
    if (it == FormIconTable().end())
        return;
    TFormIcon &icon = it->second;
    // Takes back only icons that the window still shows; one set by other code stays. This has to
    // come before the icons are destroyed.
    if (form.HandleAllocated())
        for (auto [which, mine] : {std::pair{ICON_BIG, icon.Big}, std::pair{ICON_SMALL, icon.Small}})
            if (mine && reinterpret_cast<HICON>(SendMessageW(form.Handle(), WM_GETICON, which, 0)) == mine)
                SendMessageW(form.Handle(), WM_SETICON, which, 0);
    for (HICON mine : {icon.Big, icon.Small})
        if (mine)
            DestroyIcon(mine);
    FormIconTable().erase(it);
}

} // namespace FormIcons

void TForm::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    // An embedded form is a plain child without frame, whatever border style it has; its
    // visibility goes straight into the style.
    if (Parent())
    {
        p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (visible_ ? WS_VISIBLE : 0);
        p.ExStyle = 0;
    }
    else
    {
        p.Style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        p.ExStyle = 0;
        bool icons = true;
        switch (borderStyle_)
        {
        case TBorderStyle::bsNone:
            p.Style |= WS_POPUP;
            icons = false;
            break;
        case TBorderStyle::bsSingle:
            p.Style |= WS_CAPTION | WS_BORDER;
            break;
        case TBorderStyle::bsSizeable:
            p.Style |= WS_CAPTION | WS_THICKFRAME;
            break;
        case TBorderStyle::bsDialog:
            p.Style |= WS_POPUP | WS_CAPTION;
            p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            break;
        case TBorderStyle::bsToolWindow:
            p.Style |= WS_CAPTION;
            p.ExStyle |= WS_EX_TOOLWINDOW;
            break;
        case TBorderStyle::bsSizeToolWin:
            p.Style |= WS_CAPTION | WS_THICKFRAME;
            p.ExStyle |= WS_EX_TOOLWINDOW;
            break;
        }
        if (icons && (borderIcons_ & biSystemMenu))
        {
            // The minimize and maximize boxes depend on the system menu and are given only to the
            // two normal frames; dialogs and tool windows get the close button alone.
            p.Style |= WS_SYSMENU;
            bool minMax = borderStyle_ == TBorderStyle::bsSingle || borderStyle_ == TBorderStyle::bsSizeable;
            if (minMax && (borderIcons_ & biMinimize))
                p.Style |= WS_MINIMIZEBOX;
            if (minMax && (borderIcons_ & biMaximize))
                p.Style |= WS_MAXIMIZEBOX;
        }
        if (formStyle_ == TFormStyle::fsStayOnTop)
            p.ExStyle |= WS_EX_TOPMOST;
        // Chooses the owner window: an explicit popup parent first. With the main form on the
        // taskbar, that form has no owner and the others belong to it once it has a window; in the
        // remaining cases the application window is the owner.
        if (popupParent_)
            p.WndParent = popupParent_;
        else
        {
            TForm *main = Application().MainForm();
            if (Application().MainFormOnTaskBar() && main == this)
                p.WndParent = nullptr;
            else if (Application().MainFormOnTaskBar() && main && main->HandleAllocated())
                p.WndParent = main->Handle();
            else
                p.WndParent = Application().Handle();
        }
    }
    // Runs last, so the handler can override what was decided above. It also runs when a frame is
    // measured or restyled, so it may be called many times for one window.
    if (OnCreateParams)
        OnCreateParams(p);
}

// Returns how much larger the window is than its client area, as total width in right and total
// height in bottom; left and top stay zero.
RECT TForm::FrameDelta()
{
    if (HandleAllocated())
    {
        RECT w, c;
        GetWindowRect(Handle(), &w);
        GetClientRect(Handle(), &c);
        return {0, 0, (w.right - w.left) - c.right, (w.bottom - w.top) - c.bottom};
    }
    // Without a window the frame is predicted from the styles it would be created with. A child
    // has no frame, so its difference is zero.
    TCreateParams p;
    CreateParams(p);
    RECT r{0, 0, 0, 0};
    if (!(p.Style & WS_CHILD))
        AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
    return {0, 0, r.right - r.left, r.bottom - r.top};
}

void TForm::CreateWnd()
{
    // The frame the window really got may differ from the one predicted; the client size wins.
    if (clientWidth_ >= 0 || clientHeight_ >= 0)
    {
        // A client size of -1 means none was asked for on that axis. A client width of 300 with 16
        // pixels of frame makes the window 316 wide.
        RECT d = FrameDelta();
        int w = clientWidth_ >= 0 ? clientWidth_ + d.right : width_;
        int h = clientHeight_ >= 0 ? clientHeight_ + d.bottom : height_;
        if (w != width_ || h != height_)
        {
            // The fields are written directly because SetBounds takes a changed width or height as
            // a new outer size and drops the client size asked for.
            width_ = w;
            height_ = h;
            ApplyBounds();
        }
    }
    TControl::CreateWnd();
    FormIcons::Apply(*this, false);
    // A release asked of the window this one replaces went with it.
    if (releasePending_)
        PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

void TForm::SetClientWidth(int v)
{
    clientWidth_ = v;
    SetBounds(left_, top_, v + FrameDelta().right, height_);
}

void TForm::SetClientHeight(int v)
{
    clientHeight_ = v;
    SetBounds(left_, top_, width_, v + FrameDelta().bottom);
}

RECT TForm::ClientRect()
{
    if (HandleAllocated() && !Parent() && IsIconic(Handle()))
    {
        // A minimized window has no client area; its controls keep the layout of the size it comes
        // back to, so that nothing they measure while it is down is a size of nothing.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (GetWindowPlacement(Handle(), &placement))
        {
            const HWND h = Handle();
            RECT frame{0, 0, 0, 0};
            // The frame is worked out from the style without its minimized bit, because the
            // measured one would be that of the minimized window. With a normal width of 816 and
            // 16 pixels of frame the client area is 800 wide.
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & ~WS_MINIMIZE,
                               GetMenu(h) != nullptr, static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)));
            const RECT &n = placement.rcNormalPosition;
            return {0, 0, std::max(0, static_cast<int>((n.right - n.left) - (frame.right - frame.left))),
                    std::max(0, static_cast<int>((n.bottom - n.top) - (frame.bottom - frame.top)))};
        }
    }
    if (HandleAllocated())
        return TControl::ClientRect();
    // Before the window exists the client area is the outer size less the predicted frame, and not
    // below zero.
    RECT d = FrameDelta();
    return {0, 0, std::max(0, width_ - static_cast<int>(d.right)), std::max(0, height_ - static_cast<int>(d.bottom))};
}

void TForm::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    // The mark -1 must not be scaled, or it would turn into some other number. The minimum sizes
    // need no such test, as zero, which means no limit, stays zero.
    if (clientWidth_ >= 0)
        clientWidth_ = MulDiv(clientWidth_, m, d);
    if (clientHeight_ >= 0)
        clientHeight_ = MulDiv(clientHeight_, m, d);
    minWidth_ = MulDiv(minWidth_, m, d);
    minHeight_ = MulDiv(minHeight_, m, d);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // A new outer size on an axis overrides the client size asked for on it; merely moving the
    // form keeps both.
    if (width != width_)
        clientWidth_ = -1;
    if (height != height_)
        clientHeight_ = -1;
    TControl::SetBounds(left, top, width, height);
}

void TForm::ApplyFrameStyles()
{
    if (!HandleAllocated())
        return;
    TCreateParams p;
    CreateParams(p);
    HWND h = Handle();
    // Whether the window is visible or disabled is taken from the window itself: it may be
    // disabled at the moment for a modal form, and restyling must not wake it up.
    DWORD visible = GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE;
    DWORD disabled = GetWindowLongW(h, GWL_STYLE) & WS_DISABLED;
    SetWindowLongW(h, GWL_STYLE, static_cast<LONG>((p.Style & ~(WS_VISIBLE | WS_DISABLED)) | visible | disabled));
    SetWindowLongW(h, GWL_EXSTYLE, static_cast<LONG>(p.ExStyle));
    // The create parameters do not know the children that joined since.
    MarkControlParent();
    if (!Parent())
        SetWindowLongPtrW(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(p.WndParent));
    // The system changes the top-most state through SetWindowPos and not through the style bit.
    // SWP_FRAMECHANGED makes it work out the frame again for the new styles.
    HWND after = (p.ExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST;
    SetWindowPos(h, Parent() ? nullptr : after, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED | (Parent() ? SWP_NOZORDER : 0));
}

void TForm::SetBorderStyle(TBorderStyle v)
{
    borderStyle_ = v;
    ApplyFrameStyles();
}

void TForm::SetBorderIcons(TBorderIcons v)
{
    borderIcons_ = v;
    ApplyFrameStyles();
}

void TForm::SetFormStyle(TFormStyle v)
{
    formStyle_ = v;
    ApplyFrameStyles();
}

void TForm::SetPopupParent(HWND wnd)
{
    popupParent_ = wnd;
    ApplyFrameStyles();
}

void TForm::SetParent(TControl *parent)
{
    bool wasTop = Parent() == nullptr;
    // The window has to carry the child style before it gets a parent. On the way back the order
    // is reversed: it is detached first and then takes its top-level styles again.
    if (HandleAllocated() && wasTop && parent)
    {
        HWND h = Handle();
        DWORD visible = GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE;
        SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | visible));
        SetWindowLongW(h, GWL_EXSTYLE, 0);
        MarkControlParent();
    }
    TControl::SetParent(parent);
    if (HandleAllocated() && !wasTop && !parent)
    {
        ::SetParent(Handle(), nullptr);
        ApplyFrameStyles();
        // Now a top-level window: the tools of its controls go to a tooltip of its own.
        UpdateToolTip(this, true);
    }
}

void TForm::ApplyPosition()
{
    RECT area{};
    TForm *center = nullptr;
    // A form centred on its owner falls back to the main form when the owner is no form, and then
    // to the screen when the form found is hidden, has no window or is this one. A designed
    // position is left as it is only when there is no form to centre on.
    if (position_ == TPosition::poOwnerFormCenter)
        center = dynamic_cast<TForm *>(Owner());
    if (position_ == TPosition::poOwnerFormCenter && !center)
        center = Application().MainForm();
    if (position_ == TPosition::poMainFormCenter)
        center = Application().MainForm();
    if (center && center != this && center->HandleAllocated() && IsWindowVisible(center->Handle()))
        area = center->BoundsRect();
    else if (position_ != TPosition::poDesigned)
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    else
        return;
    POINT p = CenterOn(area, width_, height_);
    SetBounds(p.x, p.y, width_, height_);
}

void TForm::SetVisible(bool visible)
{
    if (visible == visible_)
    {
        if (visible && !Parent() && HandleAllocated())
            BringToForeground();
        return;
    }
    if (visible)
    {
        if (!Parent())
        {
            // Creating the window may correct the outer size to fit the client size, so the
            // position is worked out afterwards.
            HandleNeeded();
            ApplyPosition();
        }
        // Set before OnShow, so that the handler can hide the form again; the test after it then
        // stops the showing.
        visible_ = true;
        if (OnShow && EventsAllowed())
            OnShow(this);
        if (!visible_)
            return;
        // An aligned form takes its place while still hidden: resizing a shown window and all its
        // children costs a repaint of each on top.
        if (Parent() && Align() != TAlign::alNone)
            Parent()->Realign();
        HWND h = Handle();
        if (Parent())
        {
            // Shows without activating: an embedded form appearing must not take the activation
            // from the window in use.
            ShowWindow(h, SW_SHOWNA);
            return;
        }
        // Shown while its painting is off, the form paints nothing yet: the system would draw its
        // frame and every child's at once, and the redraw that ends the lock all of it again.
        if (redrawOff_ && !IsIconic(h) && !IsZoomed(h))
        {
            // One call shows, raises and activates it: each further raise or activation of a shown
            // window costs the system a round of its own. A stay-on-top form goes over every top-most
            // window.
            SetWindowPos(h, formStyle_ == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOREDRAW);
            if (GetForegroundWindow() != h)
                SetForegroundWindow(h);
            return;
        }
        ShowWindow(h, SW_SHOWNORMAL);
        BringToForeground();
        return;
    }
    else
    {
        // OnHide runs while the form still counts as visible.
        if (OnHide && EventsAllowed())
            OnHide(this);
        visible_ = false;
        if (HandleAllocated())
            ShowWindow(Handle(), SW_HIDE);
    }
    // Only hiding gets here, as each way through showing has returned. The parent's other controls
    // can take up the space set free.
    if (Parent() && Align() != TAlign::alNone)
        Parent()->Realign();
}

void TForm::BringToForeground()
{
    if (!HandleAllocated())
        return;
    HWND h = Handle();
    // A window just shown and activated is at the top already: a void move costs as much as the
    // activation.
    if (GetTopWindow(nullptr) != h)
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(h);
}

void TForm::PaintWindowsNow(const std::vector<TControl *> &rowsPainted)
{
    if (HandleAllocated() && IsWindowVisible(handle_))
        PaintWindowNow(this, rowsPainted);
}

void TForm::PaintWindowNow(TControl *control, const std::vector<TControl *> &rowsPainted)
{
    const HWND h = control->handle_;
    // System controls do their own painting, so they are left out together with whatever they
    // contain.
    if (!h || control->windowless_ || !IsWindowVisible(h) || control->systemClass_)
        return;
    // Only a window with something waiting to be painted is drawn. Validating it afterwards keeps
    // the next WM_PAINT from doing the work again, and RDW_NOCHILDREN leaves the children marked
    // for their own turn below.
    if (GetUpdateRect(h, nullptr, FALSE))
    {
        // Clipped as its own paint would be: its children and siblings paint themselves.
        if (HDC dc = GetDCEx(h, nullptr, DCX_CACHE | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS))
        {
            if (control->doubleBuffered_)
                control->PaintBuffered(dc, control->ClientRect());
            else
            {
                control->EraseBackground(dc);
                control->PaintTo(dc);
            }
            ReleaseDC(h, dc);
            RedrawWindow(h, nullptr, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
        }
    }
    // A list of a thousand rows would cost a question per row window.
    if (std::find(rowsPainted.begin(), rowsPainted.end(), control) != rowsPainted.end())
        return;
    for (TControl *child : control->controls_)
        PaintWindowNow(child, rowsPainted);
}

bool TForm::Active() const
{
    return const_cast<TForm *>(this)->HandleAllocated() && GetActiveWindow() == handle_;
}

void TForm::SetActiveControl(TControl *control)
{
    // Remembered even when the control cannot take the focus yet; WM_ACTIVATE and WM_SETFOCUS pass
    // the focus on to it later.
    activeControl_ = control;
    if (control && Showing() && control->CanFocus())
        control->SetFocus();
}

void TForm::UseSegoeUIOnVista()
{
    if (IsWindowsVistaOrLater())
        FontForChange().SetName(L"Segoe UI");
}

int TForm::ShowModal()
{
    if (visible_ || !enabled_ || modal_)
        throw Rtl::EInvalidOperation(L"Cannot make a visible window modal");
    // A drag or selection under way is cancelled first, since the window that holds the mouse may
    // be about to be disabled.
    if (HWND capture = GetCapture())
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    HWND previousActive = GetActiveWindow();
    HandleNeeded();
    // The system destroys an owned window with its owner: the loop has nothing left to wait for.
    HWND owner = GetWindow(Handle(), GW_OWNER);
    // The form's own window is made first, so that it can be left out when the thread's other
    // windows are disabled.
    DisabledWindows disabled{Handle(), {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableProc, reinterpret_cast<LPARAM>(&disabled));
    // Handlers run by the loop may delete the form. The token is held apart from it and tells when
    // members may no longer be touched.
    auto alive = AliveToken();
    modal_ = true;
    modalResult_ = mrNone;
    Application().ModalStarted();
    auto restore = [&] {
        // The other windows are enabled before the form hides. Otherwise the system would find
        // none of them fit to activate and would bring another program to the front.
        for (HWND w : disabled.List)
            if (IsWindow(w))
                EnableWindow(w, TRUE);
        if (*alive)
        {
            Hide();
            modal_ = false;
            Application().ModalFinished();
        }
        if (previousActive && IsWindow(previousActive))
            SetActiveWindow(previousActive);
    };
    try
    {
        Show();
        while (*alive)
        {
            Application().HandleMessage();
            if (!*alive)
                break;
            // These cases end the loop with a cancel and without asking CloseQuery, since there is
            // no window or program left to keep open. In the normal case CloseModal may set the
            // result back to mrNone, and the loop goes on.
            if (Application().Terminated() || !HandleAllocated() || (owner && !IsWindow(owner)))
                modalResult_ = mrCancel;
            else if (modalResult_ != mrNone)
                CloseModal();
            if (modalResult_ != mrNone)
                break;
        }
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
    return *alive ? modalResult_ : mrCancel;
}

void TForm::CloseModal()
{
    try
    {
        // caNone stands for a refusal, either by CloseQuery or by the OnClose handler, and clears
        // the result so that the form stays open. For caHide nothing is done here, as ShowModal
        // hides the form itself.
        TCloseAction action = TCloseAction::caNone;
        if (CloseQuery())
        {
            action = TCloseAction::caHide;
            DoClose(action);
        }
        if (action == TCloseAction::caNone)
            modalResult_ = mrNone;
        else if (action == TCloseAction::caFree)
            Release();
    }
    catch (...)
    {
        // A handler that fails counts as a refusal: the form stays open and the exception is
        // reported instead of ending the loop.
        modalResult_ = mrNone;
        HandleException(this, std::current_exception());
    }
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery && EventsAllowed())
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction &action)
{
    if (OnClose && EventsAllowed())
        OnClose(this, action);
}

void TForm::Close()
{
    // Only the result is set; the modal loop then asks CloseQuery and OnClose, so asking here
    // would run them twice.
    if (modal_)
    {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    switch (action)
    {
    case TCloseAction::caNone:
        return;
    case TCloseAction::caHide:
        // Closing the main form ends the program, for caFree just as for caHide.
        if (Application().MainForm() == this)
            Application().Terminate();
        else
            Hide();
        return;
    case TCloseAction::caMinimize:
        if (HandleAllocated())
            ShowWindow(Handle(), SW_MINIMIZE);
        return;
    case TCloseAction::caFree:
        if (Application().MainForm() == this)
            Application().Terminate();
        else
            Release();
        return;
    }
}

void TForm::Release()
{
    // A form that does not own its place on the heap cannot be deleted, so it is only hidden.
    if (!HeapOwned())
    {
        Hide();
        return;
    }
    // A second request must not post again: the first message deletes the form.
    if (releasePending_)
        return;
    releasePending_ = true;
    PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

bool TForm::PreTranslateMessage(MSG &msg)
{
    if (TControl::PreTranslateMessage(msg))
        return true;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    if (!EventsAllowed())
        return false;
    // When the key goes to a window outside this form, the form itself stands in as the focused
    // control.
    TControl *focused = FindControl(msg.hwnd);
    if (!focused || !ContainsControl(focused))
        focused = this;
    auto alive = AliveToken();
    WORD key = static_cast<WORD>(msg.wParam);
    TShiftState shift = KeyboardShiftState();
    // The popup menus of this form's own controls: those inside an embedded form had their turn
    // at that form's place in the chain.
    std::vector<TControl *> own;
    for (TControl *c = focused; c && c != this; c = c->Parent())
    {
        if (dynamic_cast<TForm *>(c))
            own.clear();
        else
            own.push_back(c);
    }
    own.push_back(this);
    for (TControl *c : own)
        if (TPopupMenu *pm = c->PopupMenu())
            if (pm->IsShortCut(key, shift))
                return true;
    // Shortcuts come before dialog keys and navigation, so an action bound to Escape or Enter wins
    // over the cancel or default button.
    if (IsShortCut(key, shift))
        return true;
    // A handler may have deleted the form. The key then counts as used, so that nothing further is
    // done with it here.
    if (!*alive)
        return true;
    if ((key == VK_ESCAPE || key == VK_RETURN) && !focused->WantsDialogKey(key) && DialogKey(key, shift))
        return true;
    if (!*alive)
        return true;
    // An embedded form leaves Tab and the arrows to the top-level form around it, which moves
    // through all its controls.
    if (!Parent() && (key == VK_TAB || IsArrowKey(key)) && msg.message == WM_KEYDOWN)
        return NavigationKey(key, shift, focused);
    return false;
}

bool TForm::NavigationKey(WORD key, TShiftState shift, TControl *focused)
{
    if (shift & (ssCtrl | ssAlt))
        return false;
    if (focused != this && focused->WantsDialogKey(key))
        return false;
    if (key == VK_TAB)
    {
        // With no control focused the search gets null as its starting point; Shift reverses the
        // direction.
        SelectNext(focused == this ? nullptr : focused, !(shift & ssShift), true);
        return true;
    }
    if (shift & ssShift)
        return false;
    TControl *parent = focused->Parent();
    if (focused == this || !parent)
        return false;
    // A group runs from a sibling marked WS_GROUP up to the next mark (without marks: all the
    // siblings). Its members are the focusable tab stops and the system's own controls (radio
    // buttons of a group are not tab stops); labels and panels are not.
    std::vector<TControl *> siblings = parent->TabOrderList();
    auto at = std::find(siblings.begin(), siblings.end(), focused);
    if (at == siblings.end())
        return false;
    // The range takes in the marked sibling that opens the group and stops short of the one that
    // opens the next.
    auto first = at;
    while (first != siblings.begin() && !HasGroupMark(*first))
        --first;
    auto last = at + 1;
    while (last != siblings.end() && !HasGroupMark(*last))
        ++last;
    std::vector<TControl *> group(first, last);
    size_t n = group.size(), i = static_cast<size_t>(at - first);
    bool forward = key == VK_RIGHT || key == VK_DOWN;
    for (size_t step = 1; step < n; ++step)
    {
        // Wraps around at both ends. In a group of four, going back from index 0 gives (0 + 4 - 1)
        // % 4 = 3; adding n first keeps the unsigned value from dropping below zero.
        TControl *c = group[forward ? (i + step) % n : (i + n - step) % n];
        if (c->CanFocus() && (c->TabStop() || !c->UsesOwnPaint()))
        {
            c->SetFocus();
            break;
        }
    }
    // The arrow counts as used even when no other member could take the focus.
    return true;
}

bool TForm::IsShortCut(WORD key, TShiftState shift)
{
    TShortCut sc = ShortCut(key, shift);
    if (sc == 0)
        return false;
    // Only action lists owned directly by this form are asked; the first that knows the shortcut
    // ends the search.
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (auto *list = dynamic_cast<TActionList *>(Components(i)))
            if (list->IsShortCut(sc))
                return true;
    return false;
}

TButton *TForm::FindButton(bool defaultButton)
{
    // Walks the tree with a stack instead of recursion. A hidden or disabled control is skipped
    // with everything in it, and so is an embedded form. Of several matching siblings the last one
    // is found first.
    std::vector<TControl *> stack(controls_.begin(), controls_.end());
    while (!stack.empty())
    {
        TControl *c = stack.back();
        stack.pop_back();
        if (!c->Visible() || !c->Enabled() || dynamic_cast<TForm *>(c))
            continue;
        if (auto *b = dynamic_cast<TButton *>(c))
            if (defaultButton ? b->Default() : b->Cancel())
                return b;
        for (size_t i = 0; i < c->ControlCount(); ++i)
            stack.push_back(c->Controls(i));
    }
    return nullptr;
}

bool TForm::DialogKey(WORD key, TShiftState shift)
{
    if (shift & (ssShift | ssCtrl | ssAlt))
        return false;
    if (key == VK_RETURN)
    {
        // Enter presses the button that has the focus, even if another is the default.
        if (auto *focused = dynamic_cast<TButton *>(TControl::FindControl(GetFocus()));
            focused && ContainsControl(focused))
        {
            focused->Click();
            return true;
        }
        if (TButton *b = FindButton(true))
        {
            b->Click();
            return true;
        }
        // Without a default button Enter confirms only a modal form, while Escape below closes any
        // form with dialogKeys_ set.
        if (dialogKeys_ && modal_)
        {
            modalResult_ = mrOk;
            return true;
        }
    }
    else if (key == VK_ESCAPE)
    {
        if (TButton *b = FindButton(false))
        {
            b->Click();
            return true;
        }
        if (dialogKeys_)
        {
            Close();
            return true;
        }
    }
    return false;
}

void TForm::FocusChanged(TControl *control)
{
    TControl *old = activeControl_.Get();
    if (old == control)
        return;
    // Stored before the events, so that a handler which moves the focus again starts from the new
    // control.
    activeControl_ = control;
    if (Application().ActiveForm() == this)
        Application().RefreshReportedState();
    // OnExit may destroy the control about to be entered, so it is read back through a reference
    // before OnEnter.
    ComponentRef<TControl> entered(control);
    if (old && old->OnExit && old->EventsAllowed())
        FireEvent(old->OnExit, old);
    control = entered.Get();
    if (control && control->OnEnter && control->EventsAllowed())
        FireEvent(control->OnEnter, control);
}

void TForm::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == CM_RELEASE)
    {
        // The object is gone after this, so the method returns without touching a member.
        if (releasePending_)
            delete this;
        return;
    }
    switch (msg.Msg)
    {
    case WM_CLOSE:
        Close();
        return;
    case WM_SETREDRAW:
        // SetVisible reads this to choose a way of showing that paints nothing. The message still
        // goes on to the system.
        redrawOff_ = msg.WParam == 0;
        break;
    case WM_WINDOWPOSCHANGING:
        // This message comes before the window appears, so the icon is in place when the frame is
        // first drawn.
        if (reinterpret_cast<const WINDOWPOS *>(msg.LParam)->flags & SWP_SHOWWINDOW)
            FormIcons::Showing(*this);
        break;
    case WM_NCDESTROY:
        // The loop may be waiting for a message that no longer comes to this window.
        if (modal_)
            PostMessageW(Application().Handle(), WM_NULL, 0, 0);
        break;
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_MENURBUTTONUP:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
        // A menu of ours shown with this form as its owner.
        if (TPopupList::DispatchMenuMessage(msg))
            return;
        break;
    case WM_ACTIVATE:
        PaceMouseTracking(handle_, msg.Msg, msg.WParam, msg.LParam);
        // The system would focus the form, whose focus then goes on to its active control: the control
        // takes it at once instead.
        if (TControl *c = activeControl_.Get(); LOWORD(msg.WParam) != WA_INACTIVE && !HIWORD(msg.WParam) && c &&
                                                c != this && c->HandleAllocated() && c->CanFocus() &&
                                                IsChild(handle_, c->Handle()))
            ::SetFocus(c->Handle());
        else
            DefaultHandler(msg);
        if (LOWORD(msg.WParam) != WA_INACTIVE)
        {
            Application().SetActiveForm(this);
            if (OnActivate && EventsAllowed())
                OnActivate(this);
        }
        else
        {
            // Cleared only while this form is still the recorded one, so that a form activated in
            // the meantime is not wiped out.
            if (Application().ActiveForm() == this)
                Application().SetActiveForm(nullptr);
            if (OnDeactivate && EventsAllowed())
                OnDeactivate(this);
        }
        return;
    case WM_SETFOCUS:
        if (TControl *c = activeControl_.Get(); c && c != this && c->HandleAllocated() && c->CanFocus())
        {
            ::SetFocus(c->Handle());
            return;
        }
        break;
    case WM_GETMINMAXINFO: {
        // The default handling fills in the system's limits first; only the minimums that were set
        // replace them.
        DefaultHandler(msg);
        auto *mmi = reinterpret_cast<MINMAXINFO *>(msg.LParam);
        if (minWidth_ > 0)
            mmi->ptMinTrackSize.x = minWidth_;
        if (minHeight_ > 0)
            mmi->ptMinTrackSize.y = minHeight_;
        return;
    }
    case WM_DPICHANGED:
        // Moved to a monitor of another resolution: the window takes the rectangle the system
        // suggests and its content scales with it.
        if (IsTopLevel() && msg.LParam)
        {
            // The low word holds the new horizontal resolution. The icons are loaded again
            // afterwards because their sizes depend on it, and without force, so that an icon set
            // by other code stays.
            ScaleForDpi(LOWORD(msg.WParam), reinterpret_cast<const RECT *>(msg.LParam));
            FormIcons::Apply(*this, false);
            return;
        }
        break;
    }
    TControl::WndProc(msg);
}

} // namespace Ui
