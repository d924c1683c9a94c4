#include "Platform/Ui/Control.h"

// The control's side of the keyboard and the mouse: focus and Tab order, key events and the
// pre-translate stage, mouse events and the context menu.
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "Platform/Runtime/Exception.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/MouseTracking.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

// --- Tab order

void TControl::SetTabStop(bool v)
{
    tabStop_ = v;
    SetStyleBit(WS_TABSTOP, v);
}

int TControl::TabOrder() const
{
    if (!parent_)
        return -1;
    int order = 0;
    for (TControl *c : parent_->controls_)
        if (c != this && c->tabKey_ < tabKey_)
            ++order;
    return order;
}

void TControl::SetTabOrder(int order)
{
    if (!parent_)
        return;
    std::vector<TControl *> list = parent_->TabOrderList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    std::vector<uint64_t> keys;
    for (TControl *c : parent_->controls_)
        keys.push_back(c->tabKey_);
    std::sort(keys.begin(), keys.end());
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
    // The siblings share out their own keys anew, so controls that join later still come last.
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->tabKey_ = keys[i];
}

std::vector<TControl *> TControl::TabOrderList()
{
    std::vector<TControl *> list(controls_.begin(), controls_.end());
    std::stable_sort(list.begin(), list.end(), [](TControl *a, TControl *b) { return a->tabKey_ < b->tabKey_; });
    return list;
}

void TControl::SetFocus()
{
    if (!Showing() || !enabled_ || windowless_)
        throw Rtl::ECannotFocus();
    ::SetFocus(Handle());
}

bool TControl::Focused()
{
    return handle_ && GetFocus() == handle_;
}

bool TControl::CanFocus() const
{
    if (windowless_)
        return false;
    for (const TControl *c = this; c; c = c->parent_)
        if (!c->visible_ || !c->enabled_)
            return false;
    return true;
}

TControl *TControl::FindNextControl(TControl *current, bool goForward, bool checkTabStop, bool checkParent)
{
    // Every descendant in Tab order, each container followed by its own children.
    std::vector<TControl *> list;
    std::vector<TControl *> pending = TabOrderList();
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty())
    {
        TControl *c = pending.back();
        pending.pop_back();
        list.push_back(c);
        std::vector<TControl *> kids = c->TabOrderList();
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    if (list.empty())
        return nullptr;
    size_t n = list.size();
    auto at = std::find(list.begin(), list.end(), current);
    // Without a current control the search starts before the first (after the last).
    size_t start = at != list.end() ? static_cast<size_t>(at - list.begin()) : (goForward ? n - 1 : 0);
    size_t i = start;
    for (size_t step = 0; step < n; ++step)
    {
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TControl *c = list[i];
        if (c == current)
            break;
        if (c->CanFocus() && (!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this))
            return c;
    }
    return nullptr;
}

bool TControl::SelectNext(TControl *current, bool goForward, bool checkTabStop)
{
    TControl *next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
    if (!next)
        return false;
    next->SetFocus();
    return true;
}

namespace
{

// One key event's way: the key preview of the outermost form with KeyPreview first (each form
// asks the one around it), then the control's own handler. A key set to 0 is consumed, and so is
// one whose control a preview freed (a shortcut that closed its pane): nothing of it is left to
// see the key.
template <class Key, class Preview, class Fire>
bool RunKeyEvent(TControl &control, Key &key, Preview preview, Fire fire)
{
    auto alive = control.AliveToken();
    TForm *form = control.ParentForm();
    if (form && form->KeyPreview() && preview(*form))
        return true;
    if (key == 0 || !*alive)
        return true;
    if (control.EventsAllowed())
        fire();
    return key == 0;
}

} // namespace

bool TControl::DoKeyDown(WORD &key, TShiftState shift)
{
    return RunKeyEvent(
        *this, key, [&](TForm &form) { return form.DoKeyDown(key, shift); },
        [&] { FireEvent(OnKeyDown, this, key, shift); });
}

bool TControl::DoKeyUp(WORD &key, TShiftState shift)
{
    return RunKeyEvent(
        *this, key, [&](TForm &form) { return form.DoKeyUp(key, shift); },
        [&] { FireEvent(OnKeyUp, this, key, shift); });
}

bool TControl::DoKeyPress(wchar_t &key)
{
    return RunKeyEvent(
        *this, key, [&](TForm &form) { return form.DoKeyPress(key); }, [&] { FireEvent(OnKeyPress, this, key); });
}

bool TControl::WantsDialogKey(WORD key)
{
    if (!handle_)
        return false;
    // The focused window may be a foreign one inside this control (a hosted view's list).
    HWND focus = GetFocus();
    HWND wnd = focus && (focus == handle_ || IsChild(handle_, focus)) ? focus : handle_;
    UINT mask;
    switch (key)
    {
    case VK_TAB:
        mask = DLGC_WANTTAB;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        mask = DLGC_WANTARROWS;
        break;
    default:
        mask = DLGC_WANTALLKEYS;
        break;
    }
    MSG m{wnd, WM_KEYDOWN, key, 0, 0, {0, 0}};
    LRESULT code = SendMessageW(wnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&m));
    return (code & mask) != 0;
}

bool TControl::PreTranslateMessage(MSG &msg)
{
    bool handled = false;
    if (OnPreTranslateMessage && EventsAllowed())
        FireEvent(OnPreTranslateMessage, this, msg, handled);
    return handled;
}

namespace
{
// The thread's one leave tracking as asked for here: the window, and whether the pointer was found
// resting on it.
struct TLeaveTracking
{
    HWND window = nullptr;
    bool resting = false;
};
thread_local TLeaveTracking leaveTracking;

// The hover interval while the pointer rests. Where the system finds a leave by looking at the pointer
// at every hover interval (under Wine a timer that wakes the thread), the normal interval wakes the
// thread 2.5 times a second for as long as a pointer rests on a hot row; at this one it sleeps. A
// pointer that moves on nearly always shows itself first in one of our windows, which brings the
// normal interval back (or, in another of ours, the leave at once), and so does a change of ours
// after which it may be elsewhere unseen (a window shown or hidden, a form deactivated, a menu
// opened). Only one that jumps from rest straight onto another program's window or the desktop, with
// nothing else happening in ours, is noticed at this interval there. (An interval doubling at each
// hover would notice it within about the time of the rest, but would wake the resting thread again
// and again for minutes.) Where the leave is an event (Windows), the interval times only the hover
// message.
constexpr DWORD RestingHoverTime = 2 * 60 * 1000;

bool LeaveTracked(HWND window)
{
    TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
    return TrackMouseEvent(&query) && (query.dwFlags & TME_LEAVE) && query.hwndTrack == window;
}

bool InMenuLoop()
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

// The pointer may have left the resting window unseen by any of ours: asked again, the system tracks
// at the normal interval, or sends the leave now when the pointer is elsewhere.
void ResumeNormalPace()
{
    TLeaveTracking &tracking = leaveTracking;
    if (!tracking.resting)
        return;
    if (LeaveTracked(tracking.window))
        TrackMouseLeave(tracking.window);
    else
        tracking = {};
}

// Does the message tell of a change after which the pointer may be elsewhere without a move in any
// of our windows?
bool MayHaveLeftUnseen(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ENTERMENULOOP:
        return true;
    case WM_ACTIVATE:
        return LOWORD(wParam) == WA_INACTIVE;
    case WM_ACTIVATEAPP:
        return !wParam;
    case WM_WINDOWPOSCHANGED:
        return lParam && (reinterpret_cast<const WINDOWPOS *>(lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW));
    }
    return false;
}
} // namespace

void TrackMouseLeave(HWND window)
{
    // The hover is asked for only to learn when the pointer comes to rest.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, window, HOVER_DEFAULT};
    TrackMouseEvent(&track);
    leaveTracking = {window, false};
}

void EndMouseLeaveTracking(HWND window)
{
    TRACKMOUSEEVENT cancel{sizeof(cancel), TME_CANCEL | TME_LEAVE | TME_HOVER, window, 0};
    TrackMouseEvent(&cancel);
    if (leaveTracking.window == window)
        leaveTracking = {};
}

void PaceMouseTracking(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TLeaveTracking &tracking = leaveTracking;
    switch (message)
    {
    case WM_MOUSEMOVE:
        ResumeNormalPace();
        break;
    case WM_MOUSEHOVER:
        if (tracking.window != window || !LeaveTracked(window))
            break;
        if (InMenuLoop())
        {
            // The menu's windows are not ours: a move onto them shows in none of ours, so the pointer
            // resting beside an open menu keeps the normal pace.
            TrackMouseLeave(window);
            break;
        }
        if (!tracking.resting)
        {
            TRACKMOUSEEVENT slow{sizeof(slow), TME_LEAVE | TME_HOVER, window, RestingHoverTime};
            TrackMouseEvent(&slow);
            tracking.resting = true;
        }
        break;
    case WM_MOUSELEAVE:
        if (tracking.window == window)
            tracking = {};
        break;
    default:
        if (!MayHaveLeftUnseen(message, wParam, lParam) || !tracking.window)
            break;
        if (!IsWindowVisible(tracking.window) && LeaveTracked(tracking.window))
        {
            // Hidden under the pointer (itself or with a parent), the window would hear no leave here:
            // the system's check keeps finding the pointer inside it.
            const HWND hidden = tracking.window;
            EndMouseLeaveTracking(hidden);
            PostMessageW(hidden, WM_MOUSELEAVE, 0, 0);
            break;
        }
        ResumeNormalPace();
        break;
    }
}

void TControl::HandleMouse(Rtl::WindowMessage &msg)
{
    int x = GET_X_LPARAM(msg.LParam), y = GET_Y_LPARAM(msg.LParam);
    TShiftState shift = MouseShiftState(msg.WParam);
    bool events = EventsAllowed();
    switch (msg.Msg)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        TMouseButton b = msg.Msg == WM_RBUTTONDOWN   ? TMouseButton::mbRight
                         : msg.Msg == WM_MBUTTONDOWN ? TMouseButton::mbMiddle
                                                     : TMouseButton::mbLeft;
        if (b == TMouseButton::mbLeft)
        {
            TDragManager::NoteMouseDown(ClientToScreen({x, y}));
            mousePressed_ = true;
            if (UsesOwnPaint() && HostHandle())
                SetCapture(HostHandle());
        }
        auto alive = AliveToken();
        if (msg.Msg == WM_LBUTTONDBLCLK)
        {
            shift |= ssDouble;
            if (OnDblClick && events)
                FireEvent(OnDblClick, this);
        }
        if (OnMouseDown && events && *alive)
            FireEvent(OnMouseDown, this, b, shift, x, y);
        if (*alive && b == TMouseButton::mbLeft && DragMode() == TDragMode::dmAutomatic && !Dragging())
            BeginDrag(false);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        TMouseButton b = msg.Msg == WM_RBUTTONUP   ? TMouseButton::mbRight
                         : msg.Msg == WM_MBUTTONUP ? TMouseButton::mbMiddle
                                                   : TMouseButton::mbLeft;
        bool clicked = false;
        if (b == TMouseButton::mbLeft)
        {
            clicked = mousePressed_ && UsesOwnPaint() && x >= 0 && y >= 0 && x < width_ && y < height_;
            mousePressed_ = false;
            if (UsesOwnPaint() && HostHandle() && GetCapture() == HostHandle())
                ReleaseCapture();
        }
        auto alive = AliveToken();
        if (OnMouseUp && events)
            FireEvent(OnMouseUp, this, b, shift, x, y);
        if (clicked && *alive)
            Click();
        break;
    }
    case WM_MOUSEMOVE:
        if (mouseInside_ && !windowless_ && !WantsMouseLeave())
        {
            // Nothing is left to undo on leaving (a hot part was left inside the window): the
            // resting pointer is not checked on for it.
            mouseInside_ = false;
            EndMouseLeaveTracking(handle_);
        }
        else if (!mouseInside_ && WantsMouseLeave())
        {
            mouseInside_ = true;
            TrackMouseLeave(HostHandle());
            auto alive = AliveToken();
            if (OnMouseEnter && events)
                FireEvent(OnMouseEnter, this);
            if (!*alive)
                break;
        }
        if (OnMouseMove && events)
            FireEvent(OnMouseMove, this, shift, x, y);
        break;
    }
}

TControl *TControl::WindowlessChildAt(POINT client) const
{
    // The last one made lies on top, as a window made later would.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    {
        TControl *c = *it;
        RECT r = c->BoundsRect();
        if (c->windowless_ && c->visible_ && c->enabled_ && PtInRect(&r, client))
            return c;
    }
    return nullptr;
}

bool TControl::HasWindowless() const
{
    // Most windows have none: their messages then cost no look at the mouse.
    return std::any_of(controls_.begin(), controls_.end(), [](const TControl *c) { return c->windowless_; });
}

void TControl::SetMouseChild(TControl *child)
{
    if (child == MouseChild())
        return;
    TControl *old = std::exchange(controls_.Block().mouseChild, child);
    if (old)
    {
        Rtl::WindowMessage leave{WM_MOUSELEAVE, 0, 0, 0};
        old->WndProc(leave);
    }
}

bool TControl::RouteToWindowless(Rtl::WindowMessage &msg)
{
    if (!handle_)
        return false;
    switch (msg.Msg)
    {
    case WM_MOUSELEAVE:
        // The mouse left this window, or went into a window inside it.
        SetMouseChild(nullptr);
        return false;
    case WM_CAPTURECHANGED:
        SetCaptureChild(nullptr);
        return false;
    case WM_CANCELMODE:
        if (TControl *c = CaptureChild())
        {
            SetCaptureChild(nullptr);
            Rtl::WindowMessage cancel{WM_CANCELMODE, 0, 0, 0};
            c->WndProc(cancel);
        }
        return false;
    case WM_SETCURSOR: {
        if (LOWORD(msg.LParam) != HTCLIENT || reinterpret_cast<HWND>(msg.WParam) != handle_ || !HasWindowless())
            return false;
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(handle_, &p);
        TControl *c = WindowlessChildAt(p);
        if (!c)
            return false;
        ::SetCursor(c->Cursor() ? c->Cursor() : SystemCursor(IDC_ARROW));
        msg.Result = TRUE;
        return true;
    }
    case WM_CONTEXTMENU: {
        POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
        if ((p.x == -1 && p.y == -1) || !HasWindowless())
            return false;
        ::ScreenToClient(handle_, &p);
        // Without a menu of its own the child hands the click on to this window, as a window's default would.
        TControl *c = WindowlessChildAt(p);
        if (!c || !c->PopupMenu() || !c->PopupMenu()->AutoPopup())
            return false;
        c->DoContextPopup(msg);
        return true;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return false;
    }
    if (msg.Msg < WM_MOUSEFIRST || msg.Msg > WM_MOUSELAST || !HasWindowless())
        return false;
    const POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
    TControl *under = WindowlessChildAt(p);
    if (msg.Msg == WM_MOUSEMOVE)
        SetMouseChild(under);
    TControl *target = CaptureChild() ? CaptureChild() : under;
    if (!target)
        return false;
    auto alive = AliveToken();
    if (msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONDBLCLK)
        SetCaptureChild(target);
    Rtl::WindowMessage routed{msg.Msg, msg.WParam, MAKELPARAM(p.x - target->left_, p.y - target->top_), 0};
    target->WndProc(routed);
    if (!*alive)
        return true;
    if (msg.Msg == WM_LBUTTONUP)
        SetCaptureChild(nullptr);
    // This window's default still runs: a right button's release asks for the context menu.
    DefaultHandler(msg);
    return true;
}

void TControl::DoContextPopup(Rtl::WindowMessage &msg)
{
    TPopupMenu *pm = PopupMenu();
    if (!pm || !pm->AutoPopup())
    {
        DefaultHandler(msg);
        return;
    }
    POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
    if (p.x == -1 && p.y == -1)
        p = ClientToScreen({width_ / 2, height_ / 2});
    pm->SetPopupComponent(this);
    pm->Popup(p.x, p.y);
}

} // namespace Ui
