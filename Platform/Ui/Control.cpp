#include "Platform/Ui/Control.h"

#include <windowsx.h>

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/AlignLayout.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Dpi.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/GdiCache.h"
#include "Platform/Ui/Hints.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SysControl.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

namespace
{

std::unordered_map<HWND, TControl *> &HandleMap()
{
    static std::unordered_map<HWND, TControl *> m;
    return m;
}

TControl *creating = nullptr;

// The batch being moved now, and the last number given.
unsigned currentBatch = 0;
unsigned lastBatch = 0;

// Runs f when the scope ends, also when an event handler raised.
template <typename F> class ScopeExit
{
  public:
    explicit ScopeExit(F f) : f_(std::move(f))
    {
    }
    ~ScopeExit()
    {
        f_();
    }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

  private:
    F f_;
};
// Tab order among siblings: a control joining a parent goes after those already there.
uint64_t nextTabKey = 0;

// Parentless controls keep their windows here until they get a parent.
HWND ParkingWindow()
{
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
    if (!control && creating)
    {
        control = creating;
        creating = nullptr;
        control->handle_ = wnd;
        HandleMap()[wnd] = control;
    }
    if (!control)
        return CallWindowProcW(DefaultProcOf(wnd), wnd, message, wParam, lParam);
    Rtl::WindowMessage msg{message, wParam, lParam, 0};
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

TControl::TControl(TComponent *owner) : TComponent(owner)
{
    font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    BeginDestroy();
    actionLink_.reset();
    TDragManager::ControlDestroyed(this);
    DestroyComponents();
    while (!controls_.empty())
    {
        TControl *c = controls_.back();
        delete c;
        if (!controls_.empty() && controls_.back() == c)
            controls_.pop_back();
    }
    DestroyWnd();
    if (parent_)
    {
        auto &siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (align_ != TAlign::alNone && !parent_->Destroying())
            parent_->Realign();
        parent_ = nullptr;
    }
}

void TControl::DestroyWnd()
{
    if (!handle_)
        return;
    HWND h = handle_;
    DestroyWindow(h);
    HandleMap().erase(h);
    handle_ = nullptr;
}

void TControl::SaveWindowState()
{
    // A system control may hold text the user typed.
    if (handle_ && !UsesOwnPaint())
        caption_ = WindowText(handle_);
}

void TControl::RecreateWnd()
{
    if (!handle_)
        return;
    SaveWindowState();
    HWND focus = GetFocus();
    bool focusedHere = focus == handle_;
    // The children's windows wait on the parking window and come back in their z-order (top first
    // in this list); windows that are not our children go with the old window.
    std::vector<HWND> kept;
    for (HWND w = GetWindow(handle_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (TControl *c = FromHandle(w); c && c->parent_ == this)
            kept.push_back(w);
    for (HWND w : kept)
        ::SetParent(w, ParkingWindow());
    DestroyWnd();
    CreateHandle();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (IsWindow(*it))
        {
            ::SetParent(*it, handle_);
            SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    if (visible_ && !(GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(handle_, SW_SHOWNA);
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

TControl *TControl::FindControl(HWND wnd)
{
    while (wnd)
    {
        if (TControl *c = FromHandle(wnd))
            return c;
        if (!(GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD))
            return nullptr;
        wnd = GetParent(wnd);
    }
    return nullptr;
}

HWND TControl::Handle()
{
    HandleNeeded();
    return handle_;
}

void TControl::HandleNeeded()
{
    if (handle_)
        return;
    if (parent_ && !parent_->handle_)
    {
        parent_->HandleNeeded();
        if (handle_)
            return;
    }
    CreateHandle();
}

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
    p.WndParent = parent_ ? parent_->handle_ : ParkingWindow();
}

void TControl::CreateHandle()
{
    // Windows belong to the thread that makes them; ours all live on the main thread.
    assert(Rtl::OnMainThread() && "windows are made on the main thread");
    TCreateParams p;
    CreateParams(p);
    sysClass_ = p.SysClassName;
    defProc_ = RegisterControlClass(p.WinClassName, p.SysClassName, p.ClassStyle, ControlWndProc);
    creating = this;
    HWND wnd = CreateWindowExW(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width,
                               p.Height, p.WndParent, nullptr, CodeModule(), nullptr);
    creating = nullptr;
    if (!wnd)
    {
        DWORD err = GetLastError();
        throw Rtl::Exception(L"Error creating window " + p.WinClassName + L" (" + std::to_wstring(err) + L")");
    }
    if (!handle_)
    {
        handle_ = wnd;
        HandleMap()[wnd] = this;
    }
    // The class was registered by an earlier window; a class style asked for now still applies.
    if (p.SysClassName.empty())
    {
        ULONG_PTR classStyle = GetClassLongPtrW(wnd, GCL_STYLE);
        if ((classStyle | p.ClassStyle) != classStyle)
            SetClassLongPtrW(wnd, GCL_STYLE, static_cast<LONG_PTR>(classStyle | p.ClassStyle));
    }
    UpdateBoundsFromWindow();
    // A top-level window shows on a monitor of its own resolution; its children follow it.
    if (IsTopLevel())
        if (int dpi = WindowDpi(wnd); dpi != dpi_)
            ScaleForDpi(dpi);
    CreateWnd();
    UpdateToolTip(this, false);
    // Children whose windows were made before this one (parked or under an earlier parent) move in.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (!controls_[i]->handle_)
            controls_[i]->CreateHandle();
        else if (GetParent(controls_[i]->handle_) != handle_)
            ::SetParent(controls_[i]->handle_, handle_);
    ClientSizeChanged();
    Realign();
}

void TControl::CreateWnd()
{
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
    MarkControlParent();
}

void TControl::MarkControlParent()
{
    // Windows that hold our controls are containers for the system's dialog navigation too, so
    // that hosted dialogs and foreign views tab through them as through ours.
    if (!controls_.empty())
        SetStyleBit(WS_EX_CONTROLPARENT, true, true);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Rtl::WindowMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::DefaultHandler(Rtl::WindowMessage &msg)
{
    if (!handle_)
        return;
    msg.Result = CallWindowProcW(defProc_ ? defProc_ : DefWindowProcW, handle_, msg.Msg, msg.WParam, msg.LParam);
}

// --- parent and children

void TControl::SetParent(TControl *parent)
{
    if (parent == parent_ || parent == this)
        return;
    TControl *old = parent_;
    if (old)
    {
        auto &siblings = old->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_)
    {
        parent_->controls_.push_back(this);
        tabKey_ = ++nextTabKey;
        parent_->MarkControlParent();
        if (parentFont_)
            font_ = parent_->font_;
        if (parentColor_)
            ColorChanged();
        // Sizes given before joining are design sizes: they take the parent's resolution.
        if (dpi_ != parent_->dpi_)
            ScaleForDpi(parent_->dpi_);
    }
    if (handle_)
    {
        if (parent_ && parent_->handle_)
            ::SetParent(handle_, parent_->handle_);
        else if (!parent_ && !IsTopLevel())
            ::SetParent(handle_, ParkingWindow());
        else if (parent_ && !parent_->handle_)
            parent_->HandleNeeded();
    }
    else if (parent_ && parent_->handle_)
        CreateHandle();
    UpdateToolTip(this, true);
    if (old && align_ != TAlign::alNone)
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

TForm *TControl::TopForm()
{
    TForm *result = dynamic_cast<TForm *>(this);
    for (TControl *p = parent_; p; p = p->parent_)
        if (auto *f = dynamic_cast<TForm *>(p))
            result = f;
    return result;
}

bool TControl::ContainsControl(const TControl *control) const
{
    for (const TControl *c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

// --- bounds

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (!settingBounds_ && align_ != TAlign::alNone && handle_ && parent_ && parent_->handle_)
    {
        // The control and the siblings its new size pushes aside move together.
        TControl *parent = parent_;
        parent->BeginPositionBatch();
        ScopeExit endBatch([parent] { parent->EndPositionBatch(); });
        ApplyBounds();
        RequestParentAlign();
        return;
    }
    ApplyBounds();
    if (!handle_)
        ClientSizeChanged();
    if (!settingBounds_)
        RequestParentAlign();
}

void TControl::ApplyBounds()
{
    if (!handle_)
        return;
    bool was = settingBounds_;
    settingBounds_ = true;
    if (parent_ && parent_->batchDepth_ > 0 && parent_->handle_ && !IsTopLevel())
        parent_->DeferChildBounds(handle_, BoundsRect());
    else
        SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    settingBounds_ = was;
}

void TControl::BeginPositionBatch()
{
    ++batchDepth_;
}

void TControl::DeferChildBounds(HWND child, const RECT &r)
{
    if (!deferPos_ && batched_.empty())
        deferPos_ = BeginDeferWindowPos(static_cast<int>(controls_.size()));
    // A failed DeferWindowPos frees the batch; its moves are then made one by one at its end.
    if (deferPos_)
        deferPos_ = DeferWindowPos(deferPos_, child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    batched_.emplace_back(child, r);
}

void TControl::EndPositionBatch()
{
    if (--batchDepth_ > 0 || batched_.empty())
        return;
    HDWP dwp = std::exchange(deferPos_, nullptr);
    std::vector<std::pair<HWND, RECT>> moves = std::move(batched_);
    batched_.clear();
    unsigned outer = currentBatch;
    currentBatch = ++lastBatch;
    bool wasEnding = endingBatch_;
    endingBatch_ = true;
    bool moved = dwp && EndDeferWindowPos(dwp);
    if (!moved)
        for (const auto &[wnd, r] : moves)
            if (IsWindow(wnd))
                SetWindowPos(wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    endingBatch_ = wasEnding;
    currentBatch = outer;
}

unsigned TControl::PositionBatch()
{
    return currentBatch;
}

void TControl::UpdateBoundsFromWindow()
{
    if (!handle_)
        return;
    RECT r;
    GetWindowRect(handle_, &r);
    if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD)
    {
        HWND p = GetParent(handle_);
        MapWindowPoints(HWND_DESKTOP, p, reinterpret_cast<POINT *>(&r), 2);
    }
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
}

RECT TControl::ClientRect()
{
    if (handle_)
    {
        RECT r;
        GetClientRect(handle_, &r);
        return r;
    }
    return {0, 0, width_, height_};
}

POINT TControl::ClientToScreen(POINT p)
{
    ::ClientToScreen(Handle(), &p);
    return p;
}

POINT TControl::ScreenToClient(POINT p)
{
    ::ScreenToClient(Handle(), &p);
    return p;
}

void TControl::ClientSizeChanged()
{
    RECT r = ClientRect();
    int w = r.right, h = r.bottom;
    if (w == lastClientW_ && h == lastClientH_)
        return;
    bool first = lastClientW_ < 0;
    int dw = w - lastClientW_, dh = h - lastClientH_;
    lastClientW_ = w;
    lastClientH_ = h;
    {
        // Anchored and aligned children move together.
        BeginPositionBatch();
        ScopeExit endBatch([this] { EndPositionBatch(); });
        if (!first)
            for (TControl *c : controls_)
                if (c->align_ == TAlign::alNone && c->anchors_ != DefaultAnchors)
                {
                    RECT nb = AnchorBounds(c->BoundsRect(), c->anchors_, dw, dh);
                    c->SetBounds(nb.left, nb.top, nb.right - nb.left, nb.bottom - nb.top);
                }
        Realign();
    }
    if (!first)
        Resize();
}

void TControl::Resize()
{
    if (OnResize && EventsAllowed())
        FireEvent(OnResize, this);
}

// --- alignment

void TControl::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetAlignWithMargins(bool v)
{
    if (v == alignWithMargins_)
        return;
    alignWithMargins_ = v;
    RequestParentAlign();
}

void TControl::SetMargins(const TMargins &m)
{
    margins_ = m;
    RequestParentAlign();
}

void TControl::RequestParentAlign()
{
    if (parent_ && align_ != TAlign::alNone)
        parent_->Realign();
}

void TControl::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_)
        Realign();
}

void TControl::Realign()
{
    if (alignDisabled_ > 0)
    {
        alignPending_ = true;
        return;
    }
    if (aligning_ || Destroying())
        return;
    alignPending_ = false;
    std::vector<TControl *> kids;
    std::vector<AlignItem> items;
    for (TControl *c : controls_)
        if (c->visible_ && c->align_ != TAlign::alNone && !c->IsTopLevel())
        {
            kids.push_back(c);
            items.push_back({c->align_, c->BoundsRect(), c->alignWithMargins_, c->margins_});
        }
    if (items.empty())
    {
        AlignDone();
        return;
    }
    aligning_ = true;
    std::vector<RECT> rects = ComputeAlign(ClientRect(), items);
    {
        BeginPositionBatch();
        ScopeExit endBatch([this] { EndPositionBatch(); });
        for (size_t i = 0; i < kids.size(); ++i)
        {
            TControl *c = kids[i];
            const RECT &r = rects[i];
            bool was = c->settingBounds_;
            c->settingBounds_ = true;
            c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
            c->settingBounds_ = was;
        }
    }
    aligning_ = false;
    AlignDone();
}

// --- resolution

void TControl::ScaleForDpi(int dpi, const RECT *newBounds)
{
    if (dpi <= 0 || (dpi == dpi_ && !newBounds))
        return;
    // Sizes first, with aligning held; then fonts, which may size a control to its text; then the
    // windows, each parent's children in one batch; then the layout.
    ScaleTree(dpi, newBounds);
    ScaleFonts(dpi);
    ApplyBounds();
    ApplyScaledBounds();
    EndScale();
}

void TControl::ChangeScale(int m, int d)
{
    margins_ = {MulDiv(margins_.Left, m, d), MulDiv(margins_.Top, m, d), MulDiv(margins_.Right, m, d),
                MulDiv(margins_.Bottom, m, d)};
    // Edges scale rather than sizes, so neighbours stay neighbours.
    int right = MulDiv(left_ + width_, m, d), bottom = MulDiv(top_ + height_, m, d);
    if (!IsTopLevel())
    {
        left_ = MulDiv(left_, m, d);
        top_ = MulDiv(top_, m, d);
    }
    width_ = IsTopLevel() ? MulDiv(width_, m, d) : std::max(0, right - left_);
    height_ = IsTopLevel() ? MulDiv(height_, m, d) : std::max(0, bottom - top_);
    // The client size last seen scales too, so anchored children do not move twice.
    if (lastClientW_ >= 0)
    {
        lastClientW_ = MulDiv(lastClientW_, m, d);
        lastClientH_ = MulDiv(lastClientH_, m, d);
    }
}

void TControl::ScaleTree(int dpi, const RECT *newBounds)
{
    DisableAlign();
    if (dpi != dpi_)
        ChangeScale(dpi, dpi_);
    if (newBounds)
    {
        left_ = newBounds->left;
        top_ = newBounds->top;
        width_ = std::max(0, static_cast<int>(newBounds->right - newBounds->left));
        height_ = std::max(0, static_cast<int>(newBounds->bottom - newBounds->top));
    }
    dpi_ = dpi;
    for (TControl *c : controls_)
        c->ScaleTree(dpi, nullptr);
}

void TControl::ScaleFonts(int dpi)
{
    font_.SetPixelsPerInch(dpi);
    for (TControl *c : controls_)
        c->ScaleFonts(dpi);
}

// The children's windows take their scaled bounds, each level in one batch.
void TControl::ApplyScaledBounds()
{
    if (!handle_)
        ClientSizeChanged();
    {
        BeginPositionBatch();
        ScopeExit endBatch([this] { EndPositionBatch(); });
        for (TControl *c : controls_)
            c->ApplyBounds();
    }
    for (TControl *c : controls_)
        c->ApplyScaledBounds();
}

void TControl::EndScale()
{
    if (alignDisabled_ > 0)
        --alignDisabled_;
    Realign();
    for (TControl *c : controls_)
        c->EndScale();
}

// --- look and state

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
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
    if (parent_ && (align_ != TAlign::alNone))
        parent_->Realign();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (handle_)
        EnableWindow(handle_, enabled);
    EnabledChanged();
    Invalidate();
}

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

void TControl::ColorChanged()
{
    for (TControl *c : controls_)
        if (c->parentColor_)
            c->ColorChanged();
    Invalidate();
}

void TControl::SetFont(const TFont &font)
{
    parentFont_ = false;
    font_ = font;
    // The points stay; the pixels are this control's.
    font_.SetPixelsPerInch(dpi_);
}

TFont &TControl::FontForChange()
{
    parentFont_ = false;
    return font_;
}

void TControl::SetParentFont(bool v)
{
    parentFont_ = v;
    if (v && parent_)
        font_ = parent_->font_;
}

void TControl::FontChanged()
{
    if (handle_)
    {
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
        Invalidate();
    }
    for (TControl *c : controls_)
        c->ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!parentFont_ || !parent_)
        return;
    font_ = parent_->font_;
}

void TControl::ParentColorChanged()
{
    if (parentColor_)
        ColorChanged();
}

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
        if (UsesOwnPaint())
            Invalidate();
    }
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
    hint_ = hint;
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

void TControl::SetFocus()
{
    if (!Showing() || !enabled_)
        throw Rtl::ECannotFocus();
    ::SetFocus(Handle());
}

bool TControl::Focused()
{
    return handle_ && GetFocus() == handle_;
}

bool TControl::CanFocus() const
{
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

void TControl::Invalidate()
{
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Update()
{
    if (handle_)
        UpdateWindow(handle_);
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
        auto &s = parent_->controls_;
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
    if (Dragging())
        TDragManager::Finish(drop);
}

// --- events

bool TControl::EventsAllowed() const
{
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
    if (!actionLink_)
        actionLink_ = std::make_unique<TActionLink>([this](TAction &a) { ActionChanged(a); });
    actionLink_->SetAction(action);
}

void TControl::ActionChanged(TAction &action)
{
    SetCaption(action.Caption());
    SetHint(action.Hint());
    SetEnabled(action.Enabled());
    SetVisible(action.Visible());
}

bool TControl::DoKeyDown(WORD &key, TShiftState shift)
{
    TForm *form = ParentForm();
    if (form && form->KeyPreview() && form->DoKeyDown(key, shift))
        return true;
    if (key == 0)
        return true;
    if (OnKeyDown && EventsAllowed())
    {
        FireEvent(OnKeyDown, this, key, shift);
        if (key == 0)
            return true;
    }
    return false;
}

bool TControl::DoKeyUp(WORD &key, TShiftState shift)
{
    TForm *form = ParentForm();
    if (form && form->KeyPreview() && form->DoKeyUp(key, shift))
        return true;
    if (key == 0)
        return true;
    if (OnKeyUp && EventsAllowed())
    {
        FireEvent(OnKeyUp, this, key, shift);
        if (key == 0)
            return true;
    }
    return false;
}

bool TControl::DoKeyPress(wchar_t &key)
{
    TForm *form = ParentForm();
    if (form && form->KeyPreview() && form->DoKeyPress(key))
        return true;
    if (key == 0)
        return true;
    if (OnKeyPress && EventsAllowed())
    {
        FireEvent(OnKeyPress, this, key);
        if (key == 0)
            return true;
    }
    return false;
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

// --- painting hooks

void TControl::Paint(TCanvas &)
{
}

void TControl::PaintTo(HDC dc)
{
    TCanvas canvas(dc);
    canvas.SetFont(font_);
    canvas.SetBrushColor(Color());
    Paint(canvas);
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
    BitBlt(dc, area.left, area.top, w, h, mem, area.left, area.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void TControl::EraseBackground(HDC dc)
{
    RECT r;
    GetClientRect(handle_, &r);
    FillRect(dc, &r, BackgroundBrush());
}

void TControl::CNCommand(WORD)
{
}

bool TControl::CNNotify(NMHDR *, LRESULT &)
{
    return false;
}

HBRUSH TControl::CtlColor(HDC dc)
{
    SetTextColor(dc, ColorToRGB(font_.Color()));
    SetBkColor(dc, ColorToRGB(Color()));
    return BackgroundBrush();
}

bool TControl::HandleReflected(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_COMMAND:
        if (TControl *child = FromHandle(reinterpret_cast<HWND>(msg.LParam)); child && child != this)
        {
            if (child->EventsAllowed())
                child->CNCommand(HIWORD(msg.WParam));
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto *hdr = reinterpret_cast<NMHDR *>(msg.LParam);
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
            if (UsesOwnPaint())
                SetCapture(handle_);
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
        if (*alive && b == TMouseButton::mbLeft && dragMode_ == TDragMode::dmAutomatic && !Dragging())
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
            if (UsesOwnPaint() && GetCapture() == handle_)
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
        if (!mouseInside_)
        {
            mouseInside_ = true;
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, handle_, 0};
            TrackMouseEvent(&t);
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

void TControl::WndProc(Rtl::WindowMessage &msg)
{
    // An event handler may free this control; nothing below touches it after that.
    auto alive = AliveToken();
    if (TDragManager::Source() == this && TDragManager::HandleSourceMessage(this, msg))
        return;
    if (HandleReflected(msg))
        return;
    switch (msg.Msg)
    {
    case WM_NCDESTROY:
        DefaultHandler(msg);
        ToolTipWindowDestroyed(handle_);
        HandleMap().erase(handle_);
        handle_ = nullptr;
        return;
    case WM_WINDOWPOSCHANGED:
        DefaultHandler(msg);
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
    case WM_ERASEBKGND:
        if (UsesOwnPaint())
        {
            // A double-buffered control erases in its buffer, in the same step as it paints.
            if (!doubleBuffered_)
                EraseBackground(reinterpret_cast<HDC>(msg.WParam));
            msg.Result = 1;
            return;
        }
        break;
    case WM_PAINT:
        if (UsesOwnPaint())
        {
            if (msg.WParam)
            {
                PaintTo(reinterpret_cast<HDC>(msg.WParam));
                return;
            }
            PAINTSTRUCT ps;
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
    case WM_MOUSEMOVE: {
        auto alive = AliveToken();
        HandleMouse(msg);
        if (!*alive)
            return;
        break;
    }
    case WM_MOUSELEAVE:
        mouseInside_ = false;
        if (OnMouseLeave && EventsAllowed())
            FireEvent(OnMouseLeave, this);
        break;
    case WM_MOUSEWHEEL: {
        bool handled = false;
        if (OnMouseWheel && EventsAllowed())
        {
            POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
            FireEvent(OnMouseWheel, this, MouseShiftState(GET_KEYSTATE_WPARAM(msg.WParam)),
                      GET_WHEEL_DELTA_WPARAM(msg.WParam), p, handled);
        }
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
        msg.WParam = ch;
        break;
    }
    case WM_SETFOCUS:
        DefaultHandler(msg);
        if (TForm *f = TopForm(); f && f != this)
            f->FocusChanged(this);
        return;
    case WM_CONTEXTMENU:
        DoContextPopup(msg);
        return;
    case WM_SETCURSOR:
        if (cursor_ && LOWORD(msg.LParam) == HTCLIENT && reinterpret_cast<HWND>(msg.WParam) == handle_)
        {
            ::SetCursor(cursor_);
            msg.Result = TRUE;
            return;
        }
        break;
    case WM_CANCELMODE:
        mousePressed_ = false;
        if (UsesOwnPaint() && GetCapture() == handle_)
            ReleaseCapture();
        break;
    }
    if (!*alive)
        return;
    DefaultHandler(msg);
}

} // namespace Ui
