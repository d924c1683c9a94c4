#pragma once
// A windowed control: a control is a real window, made when its parent has a window, unless it is
// windowless (painted by its parent in the parent's window). Its properties and events follow the
// class library; aligned children are laid out by the align engine whenever the parent's client
// area or a child changes.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/WindowMessage.h"
#include "Platform/Ui/Component.h"
#include "Platform/Ui/Font.h"
#include "Platform/Ui/Types.h"

namespace Ui
{

class TAction;
class TActionLink;
class TCanvas;
class TForm;
class TPopupMenu;
class TControl;

// What a control asks of its window before it is made.
struct TCreateParams
{
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    UINT ClassStyle = CS_DBLCLKS;
    // The registered window class: other code and processes find our windows by it.
    std::wstring WinClassName;
    // The system class this one is built on (BUTTON, EDIT, ...), empty for our own painting.
    std::wstring SysClassName;
};

enum class TDragState
{
    dsDragEnter,
    dsDragLeave,
    dsDragMove
};

enum class TDragMode
{
    dmManual,
    dmAutomatic
};

using TNotifyEvent = std::function<void(TComponent *sender)>;
using TMouseEvent = std::function<void(TComponent *sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TComponent *sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TComponent *sender, TShiftState shift, int wheelDelta, POINT mousePos, bool &handled)>;
using TKeyEvent = std::function<void(TComponent *sender, WORD &key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TComponent *sender, wchar_t &key)>;
using TDragOverEvent =
    std::function<void(TComponent *sender, TComponent *source, int x, int y, TDragState state, bool &accept)>;
using TDragDropEvent = std::function<void(TComponent *sender, TComponent *source, int x, int y)>;
using TEndDragEvent = std::function<void(TComponent *sender, TComponent *target, int x, int y)>;
// Sees a message of the application loop before it is translated and dispatched; setting handled
// consumes it.
using TPreTranslateEvent = std::function<void(TComponent *sender, MSG &msg, bool &handled)>;

class TControl : public TComponent
{
  public:
    explicit TControl(TComponent *owner);
    ~TControl() override;

    // The window class this control registers; a class named by the system overrides it.
    virtual std::wstring ClassName() const
    {
        return L"TControl";
    }

    // --- window
    HWND Handle();
    bool HandleAllocated() const
    {
        return handle_ != nullptr;
    }
    void HandleNeeded();
    // Makes the window anew with the current create parameters (styles that the system reads only
    // at creation). The control keeps its state, and its children keep their windows.
    void RecreateWnd();
    // A windowless control has no window of its own: its parent paints it in its own window and
    // hands it the mouse over its bounds, and it is a tool of the form's tooltip by its bounds. A
    // strip of buttons then costs one window, not one per button. Set before it gets a parent; it
    // takes no focus and has no windowed children.
    void SetWindowless(bool v)
    {
        windowless_ = v;
    }
    bool Windowless() const
    {
        return windowless_;
    }
    // The window this control paints in: its own, or its parent's while windowless (null while
    // that has none).
    HWND HostHandle() const
    {
        return windowless_ ? (parent_ ? parent_->handle_ : nullptr) : handle_;
    }
    // The windowless child that takes the mouse at this client point (shown and enabled), or null.
    TControl *WindowlessChildAt(POINT client) const;
    // Our control of exactly this window, or null.
    static TControl *FromHandle(HWND wnd);
    // The control of this window or of its nearest ancestor window that is ours.
    static TControl *FindControl(HWND wnd);
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // --- parent and children
    TControl *Parent() const
    {
        return parent_;
    }
    virtual void SetParent(TControl *parent);
    size_t ControlCount() const
    {
        return controls_.size();
    }
    TControl *Controls(size_t index) const
    {
        return controls_[index];
    }
    // The nearest form above this control (not the control itself), or null.
    TForm *ParentForm() const;
    // The form whose window is top-level and holds this control (may be the control itself).
    TForm *TopForm();
    bool ContainsControl(const TControl *control) const;

    // --- bounds (parent client coordinates; screen coordinates for top-level windows)
    int Left() const
    {
        return left_;
    }
    int Top() const
    {
        return top_;
    }
    int Width() const
    {
        return width_;
    }
    int Height() const
    {
        return height_;
    }
    void SetLeft(int v)
    {
        SetBounds(v, top_, width_, height_);
    }
    void SetTop(int v)
    {
        SetBounds(left_, v, width_, height_);
    }
    void SetWidth(int v)
    {
        SetBounds(left_, top_, v, height_);
    }
    void SetHeight(int v)
    {
        SetBounds(left_, top_, width_, v);
    }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const
    {
        return {left_, top_, left_ + width_, top_ + height_};
    }
    virtual RECT ClientRect();
    int ClientWidth()
    {
        return ClientRect().right;
    }
    int ClientHeight()
    {
        return ClientRect().bottom;
    }
    virtual void SetClientWidth(int v)
    {
        SetWidth(v);
    }
    virtual void SetClientHeight(int v)
    {
        SetHeight(v);
    }
    POINT ClientToScreen(POINT p);
    POINT ScreenToClient(POINT p);

    // --- alignment
    TAlign Align() const
    {
        return static_cast<TAlign>(align_);
    }
    void SetAlign(TAlign align);
    bool AlignWithMargins() const
    {
        return alignWithMargins_;
    }
    void SetAlignWithMargins(bool v);
    TMargins Margins() const
    {
        return {margins_[0], margins_[1], margins_[2], margins_[3]};
    }
    void SetMargins(const TMargins &m);
    void SetMargins(int left, int top, int right, int bottom)
    {
        SetMargins(TMargins{left, top, right, bottom});
    }
    TAnchors Anchors() const
    {
        return anchors_;
    }
    void SetAnchors(TAnchors anchors)
    {
        anchors_ = static_cast<uint8_t>(anchors);
    }
    // Aligning of the children waits until the last EnableAlign.
    void DisableAlign()
    {
        ++alignDisabled_;
    }
    void EnableAlign();
    bool AlignDisabled() const
    {
        return alignDisabled_ > 0;
    }
    // Lays out the children; the windows that move go in one batch, moved together.
    void Realign();
    // The number of the batch whose windows are being moved now, 0 outside a batch.
    static unsigned PositionBatch();

    // --- resolution: bounds, margins and the font's pixels are for this DPI; sizes in the code are
    // design sizes for 96 DPI and go through Scale.
    int Dpi() const
    {
        return dpi_;
    }
    int Scale(int designSize) const
    {
        return MulDiv(designSize, dpi_, DesignPixelsPerInch);
    }
    // Scales this control and its children from their DPI to dpi (a top-level window keeps its
    // place). newBounds, when given, are this control's bounds at the new DPI (the rectangle the
    // system suggests for a top-level window).
    void ScaleForDpi(int dpi, const RECT *newBounds = nullptr);

    // --- look and state
    bool Visible() const
    {
        return visible_;
    }
    virtual void SetVisible(bool visible);
    void Show()
    {
        SetVisible(true);
    }
    void Hide()
    {
        SetVisible(false);
    }
    // Visible and every parent visible.
    bool Showing() const;
    bool Enabled() const
    {
        return enabled_;
    }
    virtual void SetEnabled(bool enabled);
    TColor Color() const;
    void SetColor(TColor color);
    bool ParentColor() const
    {
        return parentColor_;
    }
    void SetParentColor(bool v);
    // The control's own font, else the parent's while ParentFont holds (a control that follows its
    // parent holds no font of its own).
    const TFont &Font() const;
    // Changing the font ends ParentFont; children that keep ParentFont follow.
    void SetFont(const TFont &font);
    TFont &FontForChange();
    bool ParentFont() const
    {
        return parentFont_;
    }
    void SetParentFont(bool v);
    virtual std::wstring Caption() const;
    virtual void SetCaption(const std::wstring &caption);
    std::wstring Text() const
    {
        return Caption();
    }
    void SetText(const std::wstring &text)
    {
        SetCaption(text);
    }
    // "short|long": the tooltip shows the short part while ShowHint holds.
    const std::wstring &Hint() const
    {
        return hint_.Get();
    }
    void SetHint(const std::wstring &hint);
    // The parent's ShowHint while ParentShowHint holds; setting it ends ParentShowHint.
    bool ShowHint() const
    {
        return parentShowHint_ && parent_ ? parent_->ShowHint() : showHint_;
    }
    void SetShowHint(bool v);
    bool ParentShowHint() const
    {
        return parentShowHint_;
    }
    void SetParentShowHint(bool v);
    TPopupMenu *PopupMenu() const;
    void SetPopupMenu(TPopupMenu *menu);
    HCURSOR Cursor() const
    {
        return rare_ ? rare_->cursor : nullptr;
    }
    void SetCursor(HCURSOR cursor);
    bool TabStop() const
    {
        return tabStop_;
    }
    void SetTabStop(bool v);
    // A control that stays hidden most of the time gets its window when it is first shown (or its
    // handle is asked for), not with its parent's: each window costs memory while it waits.
    void SetWindowWhenShown(bool v)
    {
        windowWhenShown_ = v;
    }
    // The place among the parent's children in the Tab order (-1 without a parent). Setting it
    // moves the control there; the siblings after it move one place on.
    int TabOrder() const;
    void SetTabOrder(int order);
    // Our own painting goes to an off-screen picture first, which then replaces the window's
    // content in one step: no erased background shows between the erase and the paint.
    bool DoubleBuffered() const
    {
        return doubleBuffered_;
    }
    void SetDoubleBuffered(bool v)
    {
        doubleBuffered_ = v;
    }

    // --- focus and painting
    void SetFocus();
    bool Focused();
    bool CanFocus() const;
    // The control after (or before) current among this control's descendants in Tab order that
    // can take the focus: a tab stop when checkTabStop, a direct child when checkParent. Wraps
    // round; null when there is none.
    TControl *FindNextControl(TControl *current, bool goForward, bool checkTabStop, bool checkParent);
    // Focuses that control. True when one was found.
    bool SelectNext(TControl *current, bool goForward, bool checkTabStop);
    void Invalidate();
    void Update();
    void Repaint();
    void BringToFront();

    // --- in-process drag and drop
    TDragMode DragMode() const
    {
        return rare_ ? rare_->dragMode : TDragMode::dmManual;
    }
    void SetDragMode(TDragMode m);
    // Starts a drag from this control; unless immediate it begins once the mouse moved threshold
    // pixels (-1: the system's drag threshold) with the left button held.
    void BeginDrag(bool immediate, int threshold = -1);
    bool Dragging() const;
    void EndDrag(bool drop);

    // --- events (each costs a byte until it is first set)
    KeyedEvent<TNotifyEvent> OnClick;
    KeyedEvent<TNotifyEvent> OnDblClick;
    KeyedEvent<TMouseEvent> OnMouseDown;
    KeyedEvent<TMouseEvent> OnMouseUp;
    KeyedEvent<TMouseMoveEvent> OnMouseMove;
    KeyedEvent<TNotifyEvent> OnMouseEnter;
    KeyedEvent<TNotifyEvent> OnMouseLeave;
    KeyedEvent<TMouseWheelEvent> OnMouseWheel;
    KeyedEvent<TKeyEvent> OnKeyDown;
    KeyedEvent<TKeyEvent> OnKeyUp;
    KeyedEvent<TKeyPressEvent> OnKeyPress;
    KeyedEvent<TNotifyEvent> OnEnter;
    KeyedEvent<TNotifyEvent> OnExit;
    KeyedEvent<TNotifyEvent> OnResize;
    KeyedEvent<TDragOverEvent> OnDragOver;
    KeyedEvent<TDragDropEvent> OnDragDrop;
    KeyedEvent<TEndDragEvent> OnEndDrag;
    KeyedEvent<TNotifyEvent> OnStartDrag;

    // The linked action: the control follows its caption, hint, state, and a click executes it
    // when no OnClick is set.
    TAction *Action() const;
    void SetAction(TAction *action);

    // Events run only while neither the control nor a parent or owner is being freed.
    bool EventsAllowed() const;
    // Runs the click behaviour (the linked action, OnClick).
    virtual void Click();

    // This control's place in the pre-translate chain: the application's loop offers each message
    // to the control of its window, then to each parent up to the form and beyond, then to the
    // application, until one consumes it (true). Every message takes this route, key releases and
    // system keys included. The default runs OnPreTranslateMessage; forms add their shortcuts and
    // dialog keys.
    virtual bool PreTranslateMessage(MSG &msg);
    KeyedEvent<TPreTranslateEvent> OnPreTranslateMessage;
    // The key preview chain: the outermost form with KeyPreview first, then OnKeyDown.
    bool DoKeyDown(WORD &key, TShiftState shift);
    bool DoKeyUp(WORD &key, TShiftState shift);
    bool DoKeyPress(wchar_t &key);

  protected:
    virtual void CreateParams(TCreateParams &params);
    // Runs after the window was made: applies the stored properties.
    virtual void CreateWnd();
    // Before the window is made anew: keeps what only the window holds (typed text, a check).
    virtual void SaveWindowState();
    // Scales the design sizes by m / d (a new DPI over the old).
    virtual void ChangeScale(int m, int d);
    virtual void WndProc(Rtl::WindowMessage &msg);
    void DefaultHandler(Rtl::WindowMessage &msg);
    // Painting of our own window classes.
    virtual void Paint(TCanvas &canvas);
    virtual void EraseBackground(HDC dc);
    // Notifications that the parent window reflects to the child.
    virtual void CNCommand(WORD code);
    virtual bool CNNotify(NMHDR *header, LRESULT &result);
    virtual HBRUSH CtlColor(HDC dc);
    virtual void Resize();
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void EnabledChanged()
    {
    }
    virtual void ActionChanged(TAction &action);
    // After the children were aligned.
    virtual void AlignDone()
    {
    }
    // A dialog key (Tab, the arrows, Enter, Esc) that the focused window inside this control
    // handles itself rather than the form: what it answers to WM_GETDLGCODE.
    virtual bool WantsDialogKey(WORD key);
    // Whether the control has anything to do when the mouse leaves it, asked at each move until it
    // has: only then is the leave tracked (mouseInside_ and OnMouseEnter follow it). While tracked the
    // system checks the resting pointer at every hover interval (under Wine a timer that wakes the
    // thread), so a plain part of a window asks for none. The default: the enter and leave events;
    // a control with a hot look says so.
    virtual bool WantsMouseLeave() const
    {
        return OnMouseEnter || OnMouseLeave;
    }
    // Children other than plain controls (forms) may say whether they take part in aligning.
    virtual bool IsTopLevel() const
    {
        return false;
    }
    HBRUSH BackgroundBrush();
    void RequestParentAlign();
    bool UsesOwnPaint() const
    {
        return !systemClass_;
    }
    void SetStyleBit(DWORD bit, bool on, bool ex = false);
    void UpdateBoundsFromWindow();
    virtual void DestroyWnd();

    std::wstring caption_;
    bool mouseInside_ = false;
    bool mousePressed_ = false;

  private:
    friend LRESULT CALLBACK ControlWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class TForm;
    void CreateHandle();
    void ClientSizeChanged();
    void ParentFontChanged();
    void HandleMouse(Rtl::WindowMessage &msg);
    bool HandleReflected(Rtl::WindowMessage &msg);
    void ApplyBounds();
    void BeginPositionBatch();
    void EndPositionBatch();
    void DeferChildBounds(HWND child, const RECT &bounds);
    void ScaleTree(int dpi, const RECT *newBounds);
    void ScaleFonts(int dpi);
    void ApplyScaledBounds();
    void EndScale();
    void PaintBuffered(HDC dc, const RECT &area);
    void PaintTo(HDC dc);
    void DoContextPopup(Rtl::WindowMessage &msg);
    // Hands a mouse message of this window to the windowless child it concerns; true when one took it.
    bool RouteToWindowless(Rtl::WindowMessage &msg);
    void SetMouseChild(TControl *child);
    void EndMouseTrackingInside();
    bool HasWindowless() const;
    void PaintWindowlessChildren(HDC dc);
    void InvalidateHostArea(const RECT &bounds);
    void MarkControlParent();
    // Whether the window has a frame, an edge or a scroll bar around its client area.
    bool HasNonClientArea() const;
    std::vector<TControl *> TabOrderList();

    // What a control holds only once it has children: the list, and the parent's side of
    // windowless children and of batched moves.
    struct TChildBlock
    {
        std::vector<TControl *> list;
        // The windowless child under the mouse, and the one that holds the mouse while its button is down.
        TControl *mouseChild = nullptr;
        TControl *captureChild = nullptr;
        // The children's moves collected while a batch is open; applied one by one if it fails.
        HDWP deferPos = nullptr;
        std::vector<std::pair<HWND, RECT>> batched;
    };
    // The children: reads as an empty list until the first child joins.
    class TChildList
    {
      public:
        using const_iterator = std::vector<TControl *>::const_iterator;
        using const_reverse_iterator = std::vector<TControl *>::const_reverse_iterator;
        const std::vector<TControl *> &Items() const
        {
            return block_ ? block_->list : Empty();
        }
        std::vector<TControl *> &ItemsForChange()
        {
            return Block().list;
        }
        TChildBlock *Find() const
        {
            return block_.get();
        }
        TChildBlock &Block()
        {
            if (!block_)
                block_ = std::make_unique<TChildBlock>();
            return *block_;
        }
        const_iterator begin() const
        {
            return Items().begin();
        }
        const_iterator end() const
        {
            return Items().end();
        }
        const_reverse_iterator rbegin() const
        {
            return Items().rbegin();
        }
        const_reverse_iterator rend() const
        {
            return Items().rend();
        }
        size_t size() const
        {
            return Items().size();
        }
        bool empty() const
        {
            return Items().empty();
        }
        TControl *operator[](size_t index) const
        {
            return Items()[index];
        }
        TControl *back() const
        {
            return Items().back();
        }

      private:
        static const std::vector<TControl *> &Empty();
        std::unique_ptr<TChildBlock> block_;
    };
    // What few controls set: made on first use.
    struct TRareState
    {
        // The system class's procedure for a control built on one (ours default to DefWindowProc).
        WNDPROC defProc = nullptr;
        HCURSOR cursor = nullptr;
        TDragMode dragMode = TDragMode::dmManual;
    };
    TRareState &Rare();
    TControl *MouseChild() const
    {
        TChildBlock *b = controls_.Find();
        return b ? b->mouseChild : nullptr;
    }
    TControl *CaptureChild() const
    {
        TChildBlock *b = controls_.Find();
        return b ? b->captureChild : nullptr;
    }
    void SetCaptureChild(TControl *child);
    // Forgets child as the windowless child under the mouse or holding it (it goes or hides).
    void ForgetMouseChild(const TControl *child);
    // The font this control owns, made from the one it shows now.
    TFont &OwnFont();

    std::unique_ptr<TActionLink> actionLink_;
    HWND handle_ = nullptr;
    TControl *parent_ = nullptr;
    TChildList controls_;
    std::unique_ptr<TRareState> rare_;
    // Null while the control shows its parent's font.
    std::unique_ptr<TFont> font_;
    TSharedText hint_;
    ComponentRef<TPopupMenu> popupMenu_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int lastClientW_ = -1, lastClientH_ = -1;
    uint64_t tabKey_ = 0;
    TColor color_ = clBtnFace;
    int dpi_ = DesignPixelsPerInch;
    int alignDisabled_ = 0;
    int batchDepth_ = 0;
    int16_t margins_[4] = {3, 3, 3, 3};
    uint8_t align_ = static_cast<uint8_t>(TAlign::alNone);
    uint8_t anchors_ = DefaultAnchors;
    bool alignWithMargins_ = false;
    bool alignPending_ = false;
    bool aligning_ = false;
    bool endingBatch_ = false;
    bool systemClass_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    bool parentColor_ = false;
    bool parentFont_ = true;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    bool tabStop_ = false;
    bool windowWhenShown_ = false;
    bool windowless_ = false;
    bool doubleBuffered_ = false;
    bool settingBounds_ = false;
};

// Creates a control owned by owner (which frees it) and placed in parent, in one step.
template <class T, class... Args> T *CreateControl(TComponent *owner, TControl *parent, Args &&...args)
{
    T *control = Own<T>(owner, std::forward<Args>(args)...);
    try
    {
        control->SetParent(parent);
    }
    catch (...)
    {
        delete control;
        throw;
    }
    return control;
}

namespace LayoutTesting
{
// Called for each layout pass a control runs over its children (null: none); tests count which
// controls a change lays out.
void SetPassHook(std::function<void(TControl &)> hook);
} // namespace LayoutTesting

} // namespace Ui
