/*
 * Ties control objects to native windows and keeps parent, bounds, font, colour and visibility in
 * step between the two. Handle and HandleNeeded make a window on demand, the parent's before the
 * child's, and CreateHandle then brings in the children's windows. Messages enter at
 * ControlWndProc, which looks the control up by window and calls WndProc; that returns
 * notifications to the child they concern, offers the message to windowless children, runs its own
 * cases and mostly ends in DefaultHandler. Windowless controls have no handle and paint and
 * invalidate through their host's window. The handle map, the creating pointer and the paint
 * stamps are process-wide and have no lock, so this code belongs on the main thread.
 */
#include "Platform/Ui/Control.h"

#include <windowsx.h>

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Dpi.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/PaintStamp.h"
#include "Platform/Ui/GdiCache.h"
#include "Platform/Ui/Hints.h"
#include "Platform/Ui/MouseTracking.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SysControl.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

namespace
{

// Entries are added by ControlWndProc or CreateHandle and removed by WM_NCDESTROY and DestroyWnd.
// Both removals may run for the same window; erasing an absent key does nothing.
std::unordered_map<HWND, TControl *> &HandleMap()
{
    static std::unordered_map<HWND, TControl *> m;
    return m;
}

// The control whose CreateWindowExW call is running, null otherwise. It lets the messages sent
// during that call, before the handle has been returned, reach their control.
TControl *creating = nullptr;

// Tab order among siblings: a control joining a parent goes after those already there.
uint64_t nextTabKey = 0;

// Parentless controls keep their windows here until they get a parent.
HWND ParkingWindow()
{
    // Made on first use and kept. It has no WS_VISIBLE and is not shown, so child windows parked
    // on it stay off the screen whatever their own style says.
    static HWND wnd = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = CodeModule();
        wc.lpszClassName = L"TParkingWindow";
        RegisterClassExW(&wc);
        return CreateWindowExW(WS_EX_TOOLWINDOW, L"TParkingWindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               CodeModule(), nullptr);
    }();
    return wnd;
}

} // namespace

LRESULT CALLBACK ControlWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TControl *control = TControl::FromHandle(wnd);
    // The first message of a window being created arrives before the map knows the window, so the
    // waiting control claims it. The pointer is cleared at once: a further window made while
    // handling these messages must not be bound to the same control.
    if (!control && creating)
    {
        control = creating;
        creating = nullptr;
        control->handle_ = wnd;
        HandleMap()[wnd] = control;
    }
    // A window without a control, such as one already past WM_NCDESTROY, still needs its class's
    // default handling.
    if (!control)
        return CallWindowProcW(DefaultProcOf(wnd), wnd, message, wParam, lParam);
    RelayToolTipEvent(wnd, message, wParam, lParam);
    Rtl::WindowMessage msg{message, wParam, lParam, 0};
    // An exception must not travel out of a window procedure through the system's code, so it ends
    // here. The message then returns the result set so far, 0 if none was set.
    try
    {
        control->WndProc(msg);
    }
    catch (...)
    {
        HandleException(control, std::current_exception());
    }
    return msg.Result;
}

namespace
{

// Kept beside the controls rather than in them: most controls never have a picture kept of them. Never
// freed, as controls may outlive every other static.
std::unordered_map<const TControl *, uint64_t> &PaintStamps()
{
    static auto *stamps = new std::unordered_map<const TControl *, uint64_t>;
    return *stamps;
}
// Grows by one per stamp across all controls, so a new control at a freed one's address cannot
// repeat an old stamp.
uint64_t lastPaintStamp = 0;

void NewPaintStamp(const TControl *control)
{
    PaintStamps()[control] = ++lastPaintStamp;
}

} // namespace

// A living control answers at least 1, because the constructor takes a stamp and the destructor
// removes it; 0 means there is no entry.
uint64_t PaintStamp(const TControl &control)
{
    auto found = PaintStamps().find(&control);
    return found == PaintStamps().end() ? 0 : found->second;
}

TControl::TControl(TComponent *owner) : TComponent(owner)
{
    NewPaintStamp(this);
}

const std::vector<TControl *> &TControl::TChildList::Empty()
{
    static const std::vector<TControl *> empty;
    return empty;
}

// Makes the block on first call. Code that merely reads or resets a value tests rare_ first, so
// that asking does not allocate.
TControl::TRareState &TControl::Rare()
{
    if (!rare_)
        rare_ = std::make_unique<TRareState>();
    return *rare_;
}

void TControl::SetCaptureChild(TControl *child)
{
    // The child block is made to store a child, not to clear one.
    if (child)
        controls_.Block().captureChild = child;
    else if (TChildBlock *b = controls_.Find())
        b->captureChild = nullptr;
}

void TControl::ForgetMouseChild(const TControl *child)
{
    // Has to run before a windowless child leaves or is freed, or the parent would keep a pointer
    // to it. Pointers to other children stay.
    if (TChildBlock *b = controls_.Find())
    {
        if (b->mouseChild == child)
            b->mouseChild = nullptr;
        if (b->captureChild == child)
            b->captureChild = nullptr;
    }
}

void TControl::SetCursor(HCURSOR cursor)
{
    // A null cursor needs no block of its own, but once the block exists null must be written too,
    // or an earlier cursor would stay.
    if (cursor || rare_)
        Rare().cursor = cursor;
}

void TControl::SetDragMode(TDragMode m)
{
    if (m != TDragMode::dmManual || rare_)
        Rare().dragMode = m;
}

// The order matters. The liveness token turns false first, so handlers bound to this control stop;
// then go the action link, any drag, the owned components, the child controls and the window, and
// last the place in the parent's list.
TControl::~TControl()
{
    PaintStamps().erase(this);
    BeginDestroy();
    actionLink_.reset();
    TDragManager::ControlDestroyed(this);
    DestroyComponents();
    if (windowless_)
    {
        WindowlessToolGone(this);
        if (parent_)
        {
            parent_->ForgetMouseChild(this);
            // The pixels belong to the host, which must repaint what this control covered. A
            // parent that is itself being destroyed is left alone.
            if (!parent_->Destroying())
                InvalidateHostArea(BoundsRect());
        }
    }
    // A child's destructor takes the child out of this list. The check after the delete removes
    // one that is still there, so the loop always ends.
    while (!controls_.empty())
    {
        TControl *c = controls_.back();
        delete c;
        if (!controls_.empty() && controls_.back() == c)
            controls_.ItemsForChange().pop_back();
    }
    // Messages sent while the window goes still arrive at this object, but the derived parts are
    // already gone, so virtual calls from WndProc end in TControl's own versions.
    DestroyWnd();
    if (parent_)
    {
        auto &siblings = parent_->controls_.ItemsForChange();
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (Align() != TAlign::alNone && !parent_->Destroying())
            parent_->Realign();
        parent_ = nullptr;
    }
}

void TControl::DestroyWnd()
{
    if (!handle_)
        return;
    // DestroyWindow sends WM_NCDESTROY before it returns, and WndProc then sets handle_ to null.
    // The copy keeps the key for the map; doing both removals again changes nothing.
    HWND h = handle_;
    DestroyWindow(h);
    HandleMap().erase(h);
    handle_ = nullptr;
}

// RecreateWnd calls this while the old window still exists, and CreateParams hands the saved
// caption to the new one. Overrides add their own state, as TComboBoxEx does with its selected
// item.
void TControl::SaveWindowState()
{
    // A system control may hold text the user typed.
    if (handle_ && !UsesOwnPaint())
        caption_ = WindowText(handle_);
}

void TControl::RecreateWnd()
{
    // Without a window there is nothing to replace: the next creation reads the current fields
    // anyway.
    if (!handle_)
        return;
    SaveWindowState();
    HWND focus = GetFocus();
    bool focusedHere = focus == handle_;
    // The children's windows wait on the parking window and come back in their z-order (top first
    // in this list); windows that are not our children go with the old window.
    std::vector<HWND> kept;
    // Collected before any of them moves, because reparenting a window changes the sibling chain
    // this loop walks.
    for (HWND w = GetWindow(handle_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (TControl *c = FromHandle(w); c && c->parent_ == this)
            kept.push_back(w);
    for (HWND w : kept)
        ::SetParent(w, ParkingWindow());
    DestroyWnd();
    CreateHandle();
    // CreateHandle has already moved the children in, but in the order of controls_. This pass
    // restores the stacking: with A, B, C from the top, C is raised first, then B, then A, which
    // leaves A on top again.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (IsWindow(*it))
        {
            ::SetParent(*it, handle_);
            SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    // A top-level window took its tooltip with it: the kept windows join the new one's.
    UpdateToolTip(this, true);
    if (visible_ && !(GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(handle_, SW_SHOWNA);
    // Focus goes back to the new window if the old one had it, or to a descendant that survived
    // the move and lost it on the way.
    if (focusedHere)
        ::SetFocus(handle_);
    else if (focus && IsWindow(focus) && GetFocus() != focus && IsChild(handle_, focus))
        ::SetFocus(focus);
}

TControl *TControl::FromHandle(HWND wnd)
{
    if (!wnd)
        return nullptr;
    auto it = HandleMap().find(wnd);
    return it != HandleMap().end() ? it->second : nullptr;
}

// Climbs from a window to the nearest one that has a control; the edit inside a system combo box,
// for example, leads to the combo.
TControl *TControl::FindControl(HWND wnd)
{
    while (wnd)
    {
        if (TControl *c = FromHandle(wnd))
            return c;
        // For a window that is not a child, GetParent may answer its owner, which does not contain
        // it, so the climb stops here.
        if (!(GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD))
            return nullptr;
        wnd = GetParent(wnd);
    }
    return nullptr;
}

// Creates the window if need be. The answer stays null for a windowless control.
HWND TControl::Handle()
{
    HandleNeeded();
    return handle_;
}

void TControl::HandleNeeded()
{
    if (handle_ || windowless_)
        return;
    if (parent_ && !parent_->handle_)
    {
        // Making the parent's window also makes those of its children, so handle_ may be set on
        // return and a second creation would be wrong. A hidden child waiting for its first
        // showing is passed over there and still needs the call below.
        parent_->HandleNeeded();
        if (handle_)
            return;
    }
    CreateHandle();
}

// Fills in the defaults from the fields. An override calls this first and then adjusts, as
// TComboBoxEx does with its system class and styles.
void TControl::CreateParams(TCreateParams &p)
{
    p.Caption = caption_;
    p.WinClassName = ClassName();
    p.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (UsesOwnPaint())
        p.Style |= WS_CLIPCHILDREN;
    if (visible_)
        p.Style |= WS_VISIBLE;
    if (!enabled_)
        p.Style |= WS_DISABLED;
    if (tabStop_)
        p.Style |= WS_TABSTOP;
    p.X = left_;
    p.Y = top_;
    p.Width = width_;
    p.Height = height_;
    // A WS_CHILD window cannot be made without a parent window, so a parentless control starts on
    // the parking window.
    p.WndParent = parent_ ? parent_->handle_ : ParkingWindow();
}

void TControl::CreateHandle()
{
    // Windows belong to the thread that makes them; ours all live on the main thread.
    assert(Rtl::OnMainThread() && "windows are made on the main thread");
    TCreateParams p;
    CreateParams(p);
    systemClass_ = !p.SysClassName.empty();
    const TControlClass cls = RegisterControlClass(p.WinClassName, p.SysClassName, p.ClassStyle, ControlWndProc);
    // DefaultHandler falls back to DefWindowProcW by itself, so just a different procedure is
    // worth a block. If the block exists the value is always written, since an earlier window may
    // have left another one there.
    if (cls.DefaultProc != DefWindowProcW || rare_)
        Rare().defProc = cls.DefaultProc;
    creating = this;
    HWND wnd = CreateWindowExW(p.ExStyle, cls.Name.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                               p.WndParent, nullptr, CodeModule(), nullptr);
    // Cleared here as well, in case no message reached ControlWndProc to claim the window.
    creating = nullptr;
    if (!wnd)
    {
        // Read before the message text is built, as further calls could change the error code.
        DWORD err = GetLastError();
        throw Rtl::Exception(L"Error creating window " + p.WinClassName + L" (" + std::to_wstring(err) + L")");
    }
    // Binds the window here if no message came through ControlWndProc during the call.
    if (!handle_)
    {
        handle_ = wnd;
        HandleMap()[wnd] = this;
    }
    // The class was registered by an earlier window; a class style asked for now still applies.
    if (p.SysClassName.empty())
    {
        // Class styles are shared by every window of the class, so bits are added and none
        // removed: with 8 present and 3 asked for the class gets 11, while asking for 8 again
        // writes nothing.
        ULONG_PTR classStyle = GetClassLongPtrW(wnd, GCL_STYLE);
        if ((classStyle | p.ClassStyle) != classStyle)
            SetClassLongPtrW(wnd, GCL_STYLE, static_cast<LONG_PTR>(classStyle | p.ClassStyle));
    }
    // The system may have given the window another place or size than was asked for, so the fields
    // are read back from it.
    UpdateBoundsFromWindow();
    // A top-level window shows on a monitor of its own resolution; its children follow it.
    if (IsTopLevel())
        if (int dpi = WindowDpi(wnd); dpi != dpi_)
            ScaleForDpi(dpi);
    // Runs once bounds and resolution are settled, and before the children's windows are made.
    CreateWnd();
    UpdateToolTip(this, false);
    // Children whose windows were made before this one (parked or under an earlier parent) move in.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->windowless_)
            UpdateToolTip(controls_[i], false);
        else if (!controls_[i]->handle_)
        {
            // A hidden child marked this way gets no window yet; SetVisible makes it at the first
            // showing, or Handle does on demand.
            if (!controls_[i]->windowWhenShown_ || controls_[i]->visible_)
                controls_[i]->CreateHandle();
        }
        else if (GetParent(controls_[i]->handle_) != handle_)
            ::SetParent(controls_[i]->handle_, handle_);
    // Alignment comes last, when the children's windows are in place and the client size is known.
    ClientSizeChanged();
    Realign();
}

void TControl::CreateWnd()
{
    // A new window does not know the control's font until told. No redraw is asked for, as the
    // window has yet to paint. Overrides call this before they fill the window.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
    MarkControlParent();
}

void TControl::MarkControlParent()
{
    // Windows that hold our controls are containers for the system's dialog navigation too, so
    // that hosted dialogs and foreign views tab through them as through ours.
    if (!controls_.empty())
        SetStyleBit(WS_EX_CONTROLPARENT, true, true);
}

bool TControl::HasNonClientArea() const
{
    const LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(handle_, GWL_EXSTYLE);
    constexpr LONG_PTR frames = WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL;
    constexpr LONG_PTR edges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
    // A window that is not a child counts as having a non-client area whatever its style bits say.
    return !(style & WS_CHILD) || (style & frames) || (exStyle & edges);
}

// Calls WndProc directly, so it also works for a control without a window. ControlWndProc's catch
// is not on this path: an exception reaches the caller.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Rtl::WindowMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::DefaultHandler(Rtl::WindowMessage &msg)
{
    // Without a window there is no default handling, and msg.Result stays as it was.
    if (!handle_)
        return;
    const WNDPROC proc = rare_ && rare_->defProc ? rare_->defProc : DefWindowProcW;
    msg.Result = CallWindowProcW(proc, handle_, msg.Msg, msg.WParam, msg.LParam);
}

// --- parent and children

void TControl::SetParent(TControl *parent)
{
    // A control that was its own parent would make every walk up the parent chain endless.
    if (parent == parent_ || parent == this)
        return;
    TControl *old = parent_;
    // Has to happen while parent_ still names the old parent, whose window shows the area and
    // whose mouse pointers may name this control.
    if (old && windowless_)
    {
        InvalidateHostArea(BoundsRect());
        old->ForgetMouseChild(this);
    }
    if (old)
    {
        auto &siblings = old->controls_.ItemsForChange();
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_)
    {
        parent_->controls_.ItemsForChange().push_back(this);
        tabKey_ = ++nextTabKey;
        parent_->MarkControlParent();
        // With its own font dropped, the control takes the one Font() finds by climbing to the new
        // parent.
        if (parentFont_)
        {
            font_.reset();
            FontChanged();
        }
        if (parentColor_)
            ColorChanged();
        // Sizes given before joining are design sizes: they take the parent's resolution.
        if (dpi_ != parent_->dpi_)
            ScaleForDpi(parent_->dpi_);
    }
    // An existing window follows the control: under the parent's window, or to the parking window
    // when there is no parent. If the parent has no window yet, making it is enough, because
    // CreateHandle moves this one in.
    if (handle_)
    {
        if (parent_ && parent_->handle_)
            ::SetParent(handle_, parent_->handle_);
        else if (!parent_ && !IsTopLevel())
            ::SetParent(handle_, ParkingWindow());
        else if (parent_ && !parent_->handle_)
            parent_->HandleNeeded();
    }
    else if (parent_ && parent_->handle_ && (!windowWhenShown_ || visible_) && !windowless_)
        CreateHandle();
    if (windowless_)
        Invalidate();
    UpdateToolTip(this, true);
    if (old && Align() != TAlign::alNone)
        old->Realign();
    if (parent_)
        parent_->Realign();
}

TForm *TControl::ParentForm() const
{
    for (TControl *p = parent_; p; p = p->parent_)
        if (auto *f = dynamic_cast<TForm *>(p))
            return f;
    return nullptr;
}

// Answers the outermost form, which may be this control itself, while ParentForm gives the nearest
// one above it. For a button on form B hosted in form A, ParentForm is B and TopForm is A.
TForm *TControl::TopForm()
{
    TForm *result = dynamic_cast<TForm *>(this);
    for (TControl *p = parent_; p; p = p->parent_)
        if (auto *f = dynamic_cast<TForm *>(p))
            result = f;
    return result;
}

// A control contains itself; null is contained in nothing.
bool TControl::ContainsControl(const TControl *control) const
{
    for (const TControl *c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

// --- look and state

// Hidden under a resting pointer, a tracked window would hear no leave here: the system's leave check
// keeps finding the pointer inside it, wakes the thread for it at every hover interval for as long as
// the pointer rests, and a hover look would stay for the next showing. The tracking inside this
// window ends with its showing, and the tracked window hears its leave.
void TControl::EndMouseTrackingInside()
{
    TRACKMOUSEEVENT tracking{sizeof(tracking), TME_QUERY, nullptr, 0};
    // TME_QUERY reads the current tracking and changes nothing. There is nothing to end if no
    // window is waiting for a leave.
    if (!TrackMouseEvent(&tracking) || !(tracking.dwFlags & TME_LEAVE) || !tracking.hwndTrack)
        return;
    if (tracking.hwndTrack != handle_ && !IsChild(handle_, tracking.hwndTrack))
        return;
    EndMouseLeaveTracking(tracking.hwndTrack);
    // Posted rather than sent, so the leave handlers run from the message loop and not in the
    // middle of SetVisible.
    PostMessageW(tracking.hwndTrack, WM_MOUSELEAVE, 0, 0);
}

// Goes by the visible flags up the parent chain, not by the windows, so it can be true before any
// window exists.
bool TControl::Showing() const
{
    for (const TControl *c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (handle_)
    {
        // Done before the window is hidden, while the tracking inside it can still be ended.
        if (!visible)
            EndMouseTrackingInside();
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
    }
    else if (windowless_)
    {
        // A hidden windowless child must get no more mouse messages through its parent, so both of
        // the parent's pointers to it are dropped.
        if (!visible && parent_)
        {
            if (parent_->MouseChild() == this)
                parent_->SetMouseChild(nullptr);
            if (parent_->CaptureChild() == this)
                parent_->SetCaptureChild(nullptr);
        }
        // The host repaints the area in both cases: to draw the control, or what was behind it.
        Invalidate();
        UpdateToolTip(this, false);
    }
    else if (visible && windowWhenShown_ && parent_ && parent_->handle_)
        CreateHandle();
    if (parent_ && (Align() != TAlign::alNone))
        parent_->Realign();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (handle_)
        EnableWindow(handle_, enabled);
    // A disabled window takes no mouse and shows no tip; a windowless control follows it.
    if (windowless_)
        UpdateToolTip(this, false);
    EnabledChanged();
    Invalidate();
}

// Climbs as long as controls follow their parent's colour. A control without a parent uses its own
// stored colour even if it is set to follow.
TColor TControl::Color() const
{
    if (parentColor_ && parent_)
        return parent_->Color();
    return color_;
}

void TControl::SetColor(TColor color)
{
    parentColor_ = false;
    if (color == color_)
        return;
    color_ = color;
    ColorChanged();
}

void TControl::SetParentColor(bool v)
{
    if (v == parentColor_)
        return;
    parentColor_ = v;
    ColorChanged();
}

// Goes down through the children that follow this colour. A child with a colour of its own ends
// the walk for everything below it.
void TControl::ColorChanged()
{
    for (TControl *c : controls_)
        if (c->parentColor_)
            c->ColorChanged();
    Invalidate();
}

const TFont &TControl::Font() const
{
    if (font_)
        return *font_;
    if (parent_)
        return parent_->Font();
    static const TFont defaultFont;
    return defaultFont;
}

TFont &TControl::OwnFont()
{
    if (!font_)
    {
        // Starts as a copy of the font in effect, so nothing changes on screen yet. Later changes
        // to the copy come back through OnChange.
        auto own = std::make_unique<TFont>(Font());
        own->OnChange = [this] { FontChanged(); };
        font_ = std::move(own);
    }
    return *font_;
}

void TControl::SetFont(const TFont &font)
{
    parentFont_ = false;
    // The points stay; the pixels are this control's. One change reaches the window and the
    // children.
    TFont scaled = font;
    scaled.SetPixelsPerInch(dpi_);
    OwnFont() = scaled;
}

// Detaches the control from its parent's font and hands out its own copy to edit; the changes
// reach the window through FontChanged.
TFont &TControl::FontForChange()
{
    parentFont_ = false;
    return OwnFont();
}

void TControl::SetParentFont(bool v)
{
    parentFont_ = v;
    // Without a parent the flag alone is kept, and SetParent drops the own font when the control
    // joins one.
    if (v && parent_)
    {
        font_.reset();
        FontChanged();
    }
}

void TControl::FontChanged()
{
    if (handle_)
    {
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
        Invalidate();
    }
    // Each child decides for itself in ParentFontChanged, and one that does not follow its parent
    // stops the change there.
    for (TControl *c : controls_)
        c->ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!parentFont_ || !parent_)
        return;
    font_.reset();
    FontChanged();
}

// Answers the stored text. What the user typed into a system control gets here through
// SaveWindowState, not by itself.
std::wstring TControl::Caption() const
{
    return caption_;
}

void TControl::SetCaption(const std::wstring &caption)
{
    caption_ = caption;
    if (handle_)
    {
        SetWindowTextW(handle_, caption.c_str());
        // A system control redraws for its new text; one that paints itself has to be told.
        if (UsesOwnPaint())
            Invalidate();
    }
    else if (windowless_)
        Invalidate();
}

TPopupMenu *TControl::PopupMenu() const
{
    return popupMenu_.Get();
}

void TControl::SetPopupMenu(TPopupMenu *menu)
{
    popupMenu_ = menu;
}

void TControl::SetHint(const std::wstring &hint)
{
    hint_ = TSharedText(hint);
    UpdateToolTip(this, false);
}

void TControl::SetShowHint(bool v)
{
    showHint_ = v;
    parentShowHint_ = false;
    UpdateToolTip(this, true);
}

void TControl::SetParentShowHint(bool v)
{
    parentShowHint_ = v;
    UpdateToolTip(this, true);
}

// Changes the existing window and nothing else: without one the call is lost, and a recreated
// window starts again from CreateParams.
void TControl::SetStyleBit(DWORD bit, bool on, bool ex)
{
    if (!handle_)
        return;
    int index = ex ? GWL_EXSTYLE : GWL_STYLE;
    DWORD s = static_cast<DWORD>(GetWindowLongW(handle_, index));
    DWORD n = on ? (s | bit) : (s & ~bit);
    if (n != s)
        SetWindowLongW(handle_, index, static_cast<LONG>(n));
}

HBRUSH TControl::BackgroundBrush()
{
    return CachedBrush(ColorToRGB(Color()));
}

// --- focus and painting

void TControl::Invalidate()
{
    // Taken even when there is no window, so that a picture kept under the old stamp counts as
    // outdated.
    NewPaintStamp(this);
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
    else if (windowless_)
        InvalidateHostArea(BoundsRect());
}

// The bounds are in the host window's client coordinates, as BoundsRect gives them for a
// windowless control.
void TControl::InvalidateHostArea(const RECT &bounds)
{
    NewPaintStamp(this);
    if (HWND host = HostHandle())
        InvalidateRect(host, &bounds, TRUE);
}

void TControl::Update()
{
    if (HWND wnd = HostHandle())
        UpdateWindow(wnd);
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::BringToFront()
{
    if (handle_)
        SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (parent_)
    {
        // The list is also the paint order of windowless children, so the last entry is drawn over
        // the others. A control with a window is raised by the system call above.
        auto &s = parent_->controls_.ItemsForChange();
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
        s.push_back(this);
    }
}

// --- drag and drop

void TControl::BeginDrag(bool immediate, int threshold)
{
    TDragManager::Begin(this, immediate, threshold);
}

bool TControl::Dragging() const
{
    return TDragManager::Source() == this;
}

void TControl::EndDrag(bool drop)
{
    // A call on a control that is not being dragged must not end another control's drag.
    if (Dragging())
        TDragManager::Finish(drop);
}

// --- events

bool TControl::EventsAllowed() const
{
    // The parent chain and the owner chain can differ, and if anything on either is being
    // destroyed, handlers could reach objects that are half gone.
    for (const TControl *c = this; c; c = c->parent_)
        if (c->Destroying())
            return false;
    for (const TComponent *o = Owner(); o; o = o->Owner())
        if (o->Destroying())
            return false;
    return true;
}

void TControl::Click()
{
    if (!EventsAllowed())
        return;
    // A handler takes precedence, and the action runs only if there is none. FireEvent calls a
    // copy of the handler, because it may free this control.
    if (OnClick)
        FireEvent(OnClick, this);
    else if (TAction *a = Action())
        a->Execute();
}

TAction *TControl::Action() const
{
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TControl::SetAction(TAction *action)
{
    // The link is made once and stays, even when the action is later set to null. Its callback
    // holds this pointer, which is why the destructor resets the link early.
    if (!actionLink_)
        actionLink_ = std::make_unique<TActionLink>([this](TAction &a) { ActionChanged(a); });
    actionLink_->SetAction(action);
}

// All four values are taken from the action, so anything set by hand on the control is overwritten
// at the action's next change.
void TControl::ActionChanged(TAction &action)
{
    SetCaption(action.Caption());
    SetHint(action.Hint());
    SetEnabled(action.Enabled());
    SetVisible(action.Visible());
}

// --- painting hooks

void TControl::Paint(TCanvas &)
{
}

void TControl::PaintTo(HDC dc)
{
    {
        // The inner block ends the canvas before the children start to use the same device
        // context.
        TCanvas canvas(dc);
        canvas.SetFont(Font());
        canvas.SetBrushColor(Color());
        Paint(canvas);
    }
    PaintWindowlessChildren(dc);
}

void TControl::PaintWindowlessChildren(HDC dc)
{
    RECT clip;
    // If the clip box cannot be read, every visible windowless child is painted rather than none.
    const bool clipped = GetClipBox(dc, &clip) != ERROR;
    for (TControl *c : controls_)
    {
        if (!c->windowless_ || !c->visible_)
            continue;
        // A child outside the area to paint is skipped: one spanning 10 to 60 across has nothing
        // to do when the clip starts at 100.
        RECT r = c->BoundsRect(), both;
        if (clipped && !IntersectRect(&both, &r, &clip))
            continue;
        // The child paints in its own client coordinates, inside its bounds only, on the
        // background a window of its own would have erased.
        const int saved = SaveDC(dc);
        // The clip is set before the origin moves, because r is still in the parent's coordinates.
        // After the shift a child at 10, 20 paints its own 0, 0 there, and RestoreDC undoes both.
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        OffsetViewportOrgEx(dc, r.left, r.top, nullptr);
        c->EraseBackground(dc);
        c->PaintTo(dc);
        RestoreDC(dc, saved);
    }
}

void TControl::PaintBuffered(HDC dc, const RECT &area)
{
    int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (!bitmap)
    {
        // Out of GDI memory: paint directly rather than not at all.
        if (mem)
            DeleteDC(mem);
        EraseBackground(dc);
        PaintTo(dc);
        return;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    // The buffer covers the area to paint; the painting keeps its client coordinates.
    SetViewportOrgEx(mem, -area.left, -area.top, nullptr);
    EraseBackground(mem);
    PaintTo(mem);
    // The source position goes through the shifted origin too: for an area starting at 30, 40 that
    // client point lies on the bitmap's first pixel, so both sides use the same numbers.
    BitBlt(dc, area.left, area.top, w, h, mem, area.left, area.top, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void TControl::EraseBackground(HDC dc)
{
    RECT r = ClientRect();
    FillRect(dc, &r, BackgroundBrush());
}

void TControl::CNCommand(WORD)
{
}

// False means not handled, so the parent that received the notification goes on with it.
bool TControl::CNNotify(NMHDR *, LRESULT &)
{
    return false;
}

// Called on the child although its parent got the message. The system control then draws with the
// colours set here and fills its background with the returned brush.
HBRUSH TControl::CtlColor(HDC dc)
{
    SetTextColor(dc, ColorToRGB(Font().Color()));
    SetBkColor(dc, ColorToRGB(Color()));
    return BackgroundBrush();
}

// System controls report to their parent's window, and this hands the report to the control it
// concerns. True ends the message in the parent's WndProc.
bool TControl::HandleReflected(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_COMMAND:
        // Commands from menus and accelerators carry no window here, so the lookup gives null and
        // they take the normal path. A child whose events are off still consumes its command.
        if (TControl *child = FromHandle(reinterpret_cast<HWND>(msg.LParam)); child && child != this)
        {
            if (child->EventsAllowed())
                child->CNCommand(HIWORD(msg.WParam));
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto *hdr = reinterpret_cast<NMHDR *>(msg.LParam);
        if (!hdr)
            return false;
        // Here the child's answer decides: if it does not handle the notification, the parent
        // carries on.
        if (TControl *child = FromHandle(hdr->hwndFrom); child && child != this)
            return child->CNNotify(hdr, msg.Result);
        return false;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        if (TControl *child = FromHandle(reinterpret_cast<HWND>(msg.LParam)); child && child != this)
        {
            msg.Result = reinterpret_cast<LRESULT>(child->CtlColor(reinterpret_cast<HDC>(msg.WParam)));
            return true;
        }
        return false;
    }
    return false;
}

void TControl::WndProc(Rtl::WindowMessage &msg)
{
    // An event handler may free this control; nothing below touches it after that.
    auto alive = AliveToken();
    // The source of a running drag sees its messages first, before reflection and before the cases
    // below.
    if (TDragManager::Source() == this && TDragManager::HandleSourceMessage(this, msg))
        return;
    if (HandleReflected(msg))
        return;
    if (handle_)
        PaceMouseTracking(handle_, msg.Msg, msg.WParam, msg.LParam);
    if (RouteToWindowless(msg))
        return;
    switch (msg.Msg)
    {
    // The last message a window gets. Default handling needs handle_ one more time, then the
    // handle and the map entry go. The object lives on and can make a new window.
    case WM_NCDESTROY:
        if (TChildBlock *b = controls_.Find())
            b->mouseChild = b->captureChild = nullptr;
        DefaultHandler(msg);
        ToolTipWindowDestroyed(handle_);
        HandleMap().erase(handle_);
        handle_ = nullptr;
        return;
    case WM_WINDOWPOSCHANGED:
        // The default handling sends WM_SIZE, whose resize handler may free this control.
        DefaultHandler(msg);
        if (!*alive)
            return;
        // A change made by the control itself, or at the end of the parent's batch, just updates
        // the fields. One from outside that really changes the bounds also asks the parent to
        // align again.
        if (!settingBounds_ && !(parent_ && parent_->endingBatch_))
        {
            RECT old = BoundsRect();
            UpdateBoundsFromWindow();
            RECT now = BoundsRect();
            if (!EqualRect(&old, &now))
                RequestParentAlign();
        }
        else
            UpdateBoundsFromWindow();
        return;
    case WM_SIZE:
        DefaultHandler(msg);
        ClientSizeChanged();
        return;
    case WM_NCPAINT:
        // A window of ours without frame, edge or scroll bar has no non-client area: the system would
        // still take a device context and ask the theme for it, with nothing to draw.
        if (!systemClass_ && !HasNonClientArea())
        {
            msg.Result = 0;
            return;
        }
        break;
    case WM_ERASEBKGND:
        if (UsesOwnPaint())
        {
            // A double-buffered control erases in its buffer, in the same step as it paints.
            if (!doubleBuffered_)
                EraseBackground(reinterpret_cast<HDC>(msg.WParam));
            // Tells the system that the background is taken care of, so it does not erase it
            // again.
            msg.Result = 1;
            return;
        }
        break;
    case WM_PAINT:
        if (UsesOwnPaint())
        {
            // A sender may pass its own device context; the painting then goes there, without
            // BeginPaint, as no update region is involved.
            if (msg.WParam)
            {
                PaintTo(reinterpret_cast<HDC>(msg.WParam));
                return;
            }
            PAINTSTRUCT ps;
            // BeginPaint clears the update region. Without it the system would keep sending
            // WM_PAINT.
            HDC dc = BeginPaint(handle_, &ps);
            if (doubleBuffered_)
                PaintBuffered(dc, ps.rcPaint);
            else
                PaintTo(dc);
            EndPaint(handle_, &ps);
            return;
        }
        break;
    case WM_PRINTCLIENT:
        if (UsesOwnPaint())
        {
            HDC dc = reinterpret_cast<HDC>(msg.WParam);
            // No separate erase message comes before this one, so the background is drawn here,
            // also for a double-buffered control.
            EraseBackground(dc);
            PaintTo(dc);
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        // Mouse messages still go on to the default handling, unless a handler freed this control.
        HandleMouse(msg);
        break;
    case WM_MOUSELEAVE:
        mouseInside_ = false;
        if (OnMouseLeave && EventsAllowed())
            FireEvent(OnMouseLeave, this);
        break;
    case WM_MOUSEWHEEL: {
        bool handled = false;
        if (OnMouseWheel && EventsAllowed())
        {
            // Wheel messages carry screen coordinates. These macros keep the sign, which a monitor
            // left of or above the main one needs.
            POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
            FireEvent(OnMouseWheel, this, MouseShiftState(GET_KEYSTATE_WPARAM(msg.WParam)),
                      GET_WHEEL_DELTA_WPARAM(msg.WParam), p, handled);
        }
        // An unhandled turn goes to the default handling, which passes it up to the parent window.
        if (handled)
        {
            msg.Result = 1;
            return;
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(msg.WParam);
        if (DoKeyDown(key, KeyboardShiftState()))
            return;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(msg.WParam);
        if (DoKeyUp(key, KeyboardShiftState()))
            return;
        break;
    }
    case WM_CHAR: {
        wchar_t ch = static_cast<wchar_t>(msg.WParam);
        if (DoKeyPress(ch))
            return;
        // The default handling then gets the character as DoKeyPress left it.
        msg.WParam = ch;
        break;
    }
    case WM_SETFOCUS:
        // The window takes the focus in full before the top form hears of it. A top form is not
        // told about itself.
        DefaultHandler(msg);
        if (TForm *f = TopForm(); f && f != this)
            f->FocusChanged(this);
        return;
    case WM_CONTEXTMENU:
        DoContextPopup(msg);
        return;
    case WM_SETCURSOR:
        // Applies in this window's own client area; borders, scroll bars and child windows keep
        // the cursor the default handling gives them.
        if (Cursor() && LOWORD(msg.LParam) == HTCLIENT && reinterpret_cast<HWND>(msg.WParam) == handle_)
        {
            ::SetCursor(Cursor());
            msg.Result = TRUE;
            return;
        }
        break;
    case WM_CANCELMODE:
        mousePressed_ = false;
        // Releases the capture just when this control's host window holds it, so that another
        // window's capture is not ended.
        if (UsesOwnPaint() && HostHandle() && GetCapture() == HostHandle())
            ReleaseCapture();
        break;
    }
    // Reached by the cases that leave the switch with break. Their handlers may have freed this
    // control, and DefaultHandler would read its fields.
    if (!*alive)
        return;
    DefaultHandler(msg);
}

} // namespace Ui
