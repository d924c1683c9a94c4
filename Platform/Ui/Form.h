#pragma once
// A form: a top-level window, or a child when it is given a parent. Show, Hide, ShowModal with
// ModalResult, Close with CloseQuery and a close action, KeyPreview, dialog keys, centring on an
// owner, and a hook on the create parameters.
#include <windows.h>

#include <functional>
#include <vector>

#include "Platform/Ui/Control.h"

namespace Ui
{

class TButton;

enum class TBorderStyle
{
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};

enum TBorderIcon : unsigned
{
    biSystemMenu = 1,
    biMinimize = 2,
    biMaximize = 4
};
using TBorderIcons = unsigned;

enum class TPosition
{
    poDesigned,
    poScreenCenter,
    poOwnerFormCenter,
    poMainFormCenter
};

enum class TFormStyle
{
    fsNormal,
    fsStayOnTop
};

enum class TCloseAction
{
    caNone,
    caHide,
    caFree,
    caMinimize
};

using TCloseEvent = std::function<void(TComponent *sender, TCloseAction &action)>;
using TCloseQueryEvent = std::function<void(TComponent *sender, bool &canClose)>;

// Where a window of the given size goes when centred on owner: left = owner's left + (owner's
// width - own width) div 2, top likewise.
POINT CenterOn(const RECT &owner, int width, int height);

// True on Windows Vista and later.
bool IsWindowsVistaOrLater();

class TForm : public TControl
{
  public:
    explicit TForm(TComponent *owner);
    ~TForm() override;

    std::wstring ClassName() const override
    {
        return L"TForm";
    }

    TBorderStyle BorderStyle() const
    {
        return borderStyle_;
    }
    void SetBorderStyle(TBorderStyle v);
    TBorderIcons BorderIcons() const
    {
        return borderIcons_;
    }
    void SetBorderIcons(TBorderIcons v);
    TPosition Position() const
    {
        return position_;
    }
    void SetPosition(TPosition v)
    {
        position_ = v;
    }
    TFormStyle FormStyle() const
    {
        return formStyle_;
    }
    void SetFormStyle(TFormStyle v);
    bool KeyPreview() const
    {
        return keyPreview_;
    }
    void SetKeyPreview(bool v)
    {
        keyPreview_ = v;
    }
    // Esc closes (cancels a modal form) and Enter confirms a modal form, with no Shift, Ctrl or
    // Alt held and when the focused control does not want the key itself.
    bool DialogKeys() const
    {
        return dialogKeys_;
    }
    void SetDialogKeys(bool v)
    {
        dialogKeys_ = v;
    }
    TModalResult ModalResult() const
    {
        return modalResult_;
    }
    void SetModalResult(TModalResult v)
    {
        modalResult_ = v;
    }
    bool Modal() const
    {
        return modal_;
    }
    // The window that owns this top-level form (null: the default owner).
    HWND PopupParent() const
    {
        return popupParent_;
    }
    void SetPopupParent(HWND wnd);
    void SetMinSize(int width, int height)
    {
        minWidth_ = width;
        minHeight_ = height;
    }
    int MinWidth() const
    {
        return minWidth_;
    }
    int MinHeight() const
    {
        return minHeight_;
    }
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    RECT ClientRect() override;
    void SetParent(TControl *parent) override;
    void SetVisible(bool visible) override;
    void SetBounds(int left, int top, int width, int height) override;

    int ShowModal();
    void Close();
    bool CloseQuery();
    // Frees the form once the messages queued now are handled. A form that was not made by Own
    // (on the stack, a member) is only hidden: whoever holds it frees it.
    void Release();
    bool Active() const;
    TControl *ActiveControl() const
    {
        return activeControl_.Get();
    }
    void SetActiveControl(TControl *control);
    // Brings the form to the foreground.
    void BringToForeground();
    // The form and its windows of our own classes that wait for a paint paint now, each through a
    // device context of its own instead of a paint message each; the system's controls (an edit box)
    // still paint themselves at their message. The windows inside rowsPainted (lists whose rows were
    // just painted) are not looked at.
    void PaintWindowsNow(const std::vector<TControl *> &rowsPainted = {});
    // "Segoe UI" in place of the designed font from Windows Vista on.
    void UseSegoeUIOnVista();

    // Called with the create parameters after the form's own; may change style, extended style,
    // class style and owner window.
    LazyEvent<std::function<void(TCreateParams &params)>> OnCreateParams;

    LazyEvent<TNotifyEvent> OnShow;
    LazyEvent<TNotifyEvent> OnHide;
    LazyEvent<TNotifyEvent> OnActivate;
    LazyEvent<TNotifyEvent> OnDeactivate;
    LazyEvent<TCloseEvent> OnClose;
    LazyEvent<TCloseQueryEvent> OnCloseQuery;

    // The form's place in the pre-translate chain: its own hook, then for a key press the
    // shortcuts of the popup menus of its controls (from the focused one outwards) and of its
    // action lists, then Esc and Enter, and in a top-level form Tab, Shift+Tab and the arrows.
    bool PreTranslateMessage(MSG &msg) override;
    // Shortcut dispatch through this form's action lists. True when an action ran.
    bool IsShortCut(WORD key, TShiftState shift);
    // Esc and Enter for the form; true when consumed.
    bool DialogKey(WORD key, TShiftState shift);
    // Tab and Shift+Tab move the focus through the tab stops of the form and its containers; the
    // arrows move it within the focused control's group of siblings. True when consumed.
    bool NavigationKey(WORD key, TShiftState shift, TControl *focused);
    // Focus moved to control inside this form: the exit and enter events.
    void FocusChanged(TControl *control);

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void WndProc(Rtl::WindowMessage &msg) override;
    bool IsTopLevel() const override
    {
        return Parent() == nullptr;
    }
    void ChangeScale(int m, int d) override;
    void DoClose(TCloseAction &action);

  private:
    // Paints control and the windows in it that wait for a paint, but for the system's controls.
    static void PaintWindowNow(TControl *control, const std::vector<TControl *> &rowsPainted);
    void ApplyPosition();
    void ApplyFrameStyles();
    void CloseModal();
    RECT FrameDelta();
    TButton *FindButton(bool defaultButton);

    TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = TPosition::poDesigned;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    bool keyPreview_ = false;
    bool dialogKeys_ = false;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    HWND popupParent_ = nullptr;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int clientWidth_ = -1;
    int clientHeight_ = -1;
    ComponentRef<TControl> activeControl_;
    bool releasePending_ = false;
    // The last WM_SETREDRAW turned the window's painting off.
    bool redrawOff_ = false;
};

} // namespace Ui
