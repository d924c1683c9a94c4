#pragma once
// Real top-level windows shaped like the other programs' windows the folder menu acts on: the file
// manager (address box or breadcrumb), the desktop, the taskbar, the open/save, Office and folder-browse
// dialogs. Each is built with the exact classes, styles and child chains those programs have, from real
// controls where the folder menu talks to them (the address and file-name boxes are real "Edit"s that
// keep their text). A target can live on a thread of its own with its own message loop, and can be told
// to hang on a message, for the cross-thread and hung-window cases.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace FakeTargets
{

// What happens inside a target, readable by the test from any thread.
struct TFakeState
{
    // WM_KEYDOWN of VK_RETURN that reached the box (posted or sent).
    std::atomic<int> enterDowns{0};
    // On Enter the box's text is taken (recorded) and the box emptied, as a dialog does when it
    // navigates; false ignores Enter and leaves the text.
    std::atomic<bool> takeOnEnter{true};
    // A message that makes the target's windows sleep (up to hangMs, or until the target is freed);
    // 0 for none. A hung message is then dropped unless answerAfterHang: the sender has usually given
    // up by then, and its buffers (WM_GETTEXT's in this process) are gone.
    std::atomic<UINT> hangMessage{0};
    std::atomic<DWORD> hangMs{0};
    std::atomic<bool> answerAfterHang{false};
    // A message on which the target's top window is destroyed before it is handled (a dialog closing
    // mid-call); 0 for none.
    std::atomic<UINT> closeOn{0};
    // The breadcrumb turned into its edit box.
    std::atomic<int> breadcrumbSwitches{0};

    // The texts the box held when Enter came, in order.
    std::vector<std::wstring> Entered()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }

    // The private and registered messages (WM_USER and up) any of the target's windows got, in order
    // (the real controls' own among them): what a program sent to a window it took for a peer's.
    std::vector<UINT> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<std::wstring> entered;
    std::vector<UINT> received;
    HANDLE unhang = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~TFakeState()
    {
        CloseHandle(unhang);
    }
};

namespace Detail
{

inline constexpr wchar_t StateProp[] = L"FakeTargets.State";
inline constexpr wchar_t OldProcProp[] = L"FakeTargets.OldProc";
inline constexpr wchar_t RoleProp[] = L"FakeTargets.Role";

enum TRole : INT_PTR
{
    roleNone = 0,
    roleBox = 1,        // the address or file-name Edit
    roleBreadcrumb = 2, // the breadcrumb's toolbar
};

inline TFakeState *StateOf(HWND window)
{
    return static_cast<TFakeState *>(GetPropW(window, StateProp));
}

// True when the message is to be dropped after the hang.
inline bool MaybeHang(HWND window, UINT message)
{
    TFakeState *state = StateOf(window);
    if (!state || message == 0 || message != state->hangMessage.load())
        return false;
    WaitForSingleObject(state->unhang, state->hangMs.load());
    return !state->answerAfterHang;
}

inline std::wstring TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

HWND AddAddressBox(HWND parent, TFakeState *state);

// The breadcrumb's toolbar: a click far right turns the bar into its edit box, as the file manager
// does: the address box appears under "msctls_progress32" and the breadcrumb hides.
inline void SwitchBreadcrumb(HWND toolbar)
{
    HWND crumbParent = GetParent(toolbar);
    HWND progress = crumbParent ? GetParent(crumbParent) : nullptr;
    if (!progress || FindWindowExW(progress, nullptr, L"ComboBoxEx32", nullptr))
        return;
    TFakeState *state = StateOf(toolbar);
    AddAddressBox(progress, state);
    ShowWindow(crumbParent, SW_HIDE);
    if (state)
        ++state->breadcrumbSwitches;
}

inline LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetPropW(window, OldProcProp));
    if (MaybeHang(window, message))
        return 0;
    TFakeState *state = StateOf(window);
    if (state && message >= WM_USER)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->received.push_back(message);
    }
    if (state && message != 0 && message == state->closeOn.load())
    {
        // Nothing of this window may be touched once it is gone.
        DestroyWindow(GetAncestor(window, GA_ROOT));
        return 0;
    }
    const auto role = reinterpret_cast<INT_PTR>(GetPropW(window, RoleProp));
    if (role == roleBox && message == WM_KEYDOWN && wParam == VK_RETURN && state)
    {
        ++state->enterDowns;
        if (state->takeOnEnter)
        {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->entered.push_back(TextOf(window));
            }
            SetWindowTextW(window, L"");
        }
        return 0;
    }
    if (role == roleBreadcrumb && message == WM_LBUTTONUP && GET_X_LPARAM(lParam) >= 20000)
        SwitchBreadcrumb(window);
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(window, OldProcProp);
        RemovePropW(window, StateProp);
        RemovePropW(window, RoleProp);
    }
    return CallWindowProcW(old, window, message, wParam, lParam);
}

// Every fake window hangs on demand; the box and the breadcrumb also act on input.
inline void Watch(HWND window, TFakeState *state, TRole role = roleNone)
{
    if (!window || GetPropW(window, OldProcProp))
        return;
    SetPropW(window, StateProp, state);
    SetPropW(window, RoleProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(role)));
    SetPropW(window, OldProcProp,
             reinterpret_cast<HANDLE>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass))));
}

// Registers className (once) unless the process or the system already knows a class of that name:
// the controls ("Edit", "ComboBox", "#32770", ...) stay the real ones.
inline void EnsureClass(const wchar_t *className)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &info) || GetClassInfoExW(nullptr, className, &info))
        return;
    info = {};
    info.cbSize = sizeof(info);
    info.lpfnWndProc = DefWindowProcW;
    info.hInstance = GetModuleHandleW(nullptr);
    info.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    info.lpszClassName = className;
    RegisterClassExW(&info);
}

inline HWND Make(HWND parent, const wchar_t *className, TFakeState *state, DWORD style = 0, DWORD exStyle = 0,
                 const wchar_t *title = L"", int id = 0, TRole role = roleNone)
{
    EnsureClass(className);
    if (parent)
        style |= WS_CHILD | WS_VISIBLE;
    HWND window = CreateWindowExW(
        exStyle, className, title, style, parent ? 0 : 100, parent ? 0 : 100, parent ? 300 : 500, parent ? 24 : 350,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    Watch(window, state, role);
    return window;
}

// "ComboBoxEx32" › "ComboBox" › "Edit": the real control builds that chain itself when it drops down
// with an edit box.
inline HWND AddAddressBox(HWND parent, TFakeState *state)
{
    HWND box = Make(parent, L"ComboBoxEx32", state, CBS_DROPDOWN, 0, L"", 1148);
    HWND combo = FindWindowExW(box, nullptr, L"ComboBox", nullptr);
    Watch(combo, state);
    Watch(FindWindowExW(combo, nullptr, L"Edit", nullptr), state, roleBox);
    return box;
}

} // namespace Detail

// One fake program window (and its children), freed with this object. With ownThread the window
// lives on a thread of its own that runs a message loop until the target is freed.
class TFakeTarget
{
  public:
    using TBuild = std::function<HWND(TFakeState *)>;

    TFakeTarget(TBuild build, bool ownThread) : state_(std::make_shared<TFakeState>())
    {
        if (!ownThread)
        {
            window_ = build(state_.get());
            return;
        }
        std::promise<std::pair<HWND, DWORD>> made;
        auto future = made.get_future();
        // The promise moves along: set_value may still be running when the waiting side goes on.
        thread_ = std::thread([state = state_.get(), build, made = std::move(made)]() mutable {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            HWND window = build(state);
            made.set_value({window, GetCurrentThreadId()});
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (IsWindow(window))
                DestroyWindow(window);
        });
        std::tie(window_, threadId_) = future.get();
    }
    TFakeTarget(const TFakeTarget &) = delete;
    TFakeTarget &operator=(const TFakeTarget &) = delete;
    TFakeTarget(TFakeTarget &&) = default;
    TFakeTarget &operator=(TFakeTarget &&) = delete;
    ~TFakeTarget()
    {
        if (!state_)
            return;
        SetEvent(state_->unhang);
        if (thread_.joinable())
        {
            PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
            thread_.join();
        }
        else if (IsWindow(window_))
            DestroyWindow(window_);
    }

    HWND Window() const
    {
        return window_;
    }
    TFakeState &State() const
    {
        return *state_;
    }
    // The first descendant down a chain of classes (each a direct child of the one before), or 0.
    HWND Find(std::initializer_list<const wchar_t *> classes) const
    {
        HWND window = window_;
        for (const wchar_t *c : classes)
            if (!window || !(window = FindWindowExW(window, nullptr, c, nullptr)))
                return nullptr;
        return window;
    }
    // The Edit a click would type into: the address box's or the dialog's file-name box, or 0.
    HWND Box() const
    {
        return FindBox(window_);
    }
    std::wstring BoxText() const
    {
        return Detail::TextOf(Box());
    }
    // From now on the target's windows sleep on message (up to ms, or until the target is freed),
    // then drop it, or handle it late with answerAfter (only for waits shorter than the sender's).
    void HangOn(UINT message, DWORD ms = 5000, bool answerAfter = false)
    {
        state_->hangMs = ms;
        state_->answerAfterHang = answerAfter;
        state_->hangMessage = message;
    }
    // From now on the target closes (its top window is destroyed) when one of its windows gets message.
    void CloseOn(UINT message)
    {
        state_->closeOn = message;
    }

  private:
    static HWND FindBox(HWND window)
    {
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        {
            if (reinterpret_cast<INT_PTR>(GetPropW(child, Detail::RoleProp)) == Detail::roleBox)
                return child;
            if (HWND found = FindBox(child))
                return found;
        }
        return nullptr;
    }

    std::shared_ptr<TFakeState> state_;
    HWND window_ = nullptr;
    std::thread thread_;
    DWORD threadId_ = 0;
};

// The file manager's window styles: visible overlapped window with clipped siblings, plain edge.
inline constexpr DWORD ZivuvuruStyle = 0x14CF0000;
inline constexpr DWORD ZivuvuruExStyle = 0x00000100;

// A file manager window ("CabinetWClass", given style) whose address bar is the box:
// WorkerW › ReBarWindow32 › ComboBoxEx32 › ComboBox › Edit.
inline TFakeTarget ZivuvuruWindow(bool ownThread = false, DWORD style = ZivuvuruStyle, DWORD exStyle = ZivuvuruExStyle,
                                  const wchar_t *className = L"CabinetWClass")
{
    return TFakeTarget(
        [=](TFakeState *state) {
            using namespace Detail;
            HWND top = Make(nullptr, className, state, style, exStyle, L"Data");
            HWND rebar = Make(Make(top, L"WorkerW", state), REBARCLASSNAMEW, state);
            AddAddressBox(rebar, state);
            return top;
        },
        ownThread);
}

// A file manager window showing the breadcrumb: WorkerW › ReBarWindow32 › "Address Band Root" ›
// "msctls_progress32" › "Breadcrumb Parent" › "ToolbarWindow32"; a button-up at x ≥ 20000 on the
// toolbar adds ComboBoxEx32 › ComboBox › Edit under msctls_progress32 and hides the breadcrumb.
inline TFakeTarget ZivuvuruBreadcrumbWindow(bool ownThread = false)
{
    return TFakeTarget(
        [](TFakeState *state) {
            using namespace Detail;
            HWND top = Make(nullptr, L"CabinetWClass", state, ZivuvuruStyle, ZivuvuruExStyle, L"Data");
            HWND rebar = Make(Make(top, L"WorkerW", state), REBARCLASSNAMEW, state);
            HWND progress = Make(Make(rebar, L"Address Band Root", state), PROGRESS_CLASSW, state);
            Make(Make(progress, L"Breadcrumb Parent", state), TOOLBARCLASSNAMEW, state, CCS_NORESIZE, 0, L"", 0,
                 roleBreadcrumb);
            return top;
        },
        ownThread);
}

// The desktop: "Progman" › "SHELLDLL_DefView" › "SysListView32".
inline TFakeTarget Desktop(bool ownThread = false)
{
    return TFakeTarget(
        [](TFakeState *state) {
            using namespace Detail;
            HWND top = Make(nullptr, L"Progman", state, WS_POPUP | WS_VISIBLE, 0, L"Program Manager");
            Make(Make(top, L"SHELLDLL_DefView", state), WC_LISTVIEWW, state, LVS_ICON);
            return top;
        },
        ownThread);
}

// The taskbar: "Shell_TrayWnd" with the given title.
inline TFakeTarget Taskbar(const wchar_t *title = L"", bool ownThread = false)
{
    return TFakeTarget(
        [=](TFakeState *state) {
            return Detail::Make(nullptr, L"Shell_TrayWnd", state, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, title);
        },
        ownThread);
}

// A bare top-level window of any class, style and title ("WorkerW" in front, a squatted
// "TfrmWorkspace", ...). A class this exe registers elsewhere keeps that registration.
inline TFakeTarget Plain(const wchar_t *className, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, DWORD exStyle = 0,
                         const wchar_t *title = L"", bool ownThread = false)
{
    std::wstring name = className, caption = title;
    return TFakeTarget(
        [=](TFakeState *state) { return Detail::Make(nullptr, name.c_str(), state, style, exStyle, caption.c_str()); },
        ownThread);
}

// How a fake open or save dialog is laid out.
enum class TDialogLayout
{
    // "SHELLDLL_DefView" › "SysListView32", "Look in" ComboBox 1137, ComboBoxEx32 1148 › ComboBox › Edit.
    Classic,
    // "SHELLDLL_DefView", ComboBox 1137 and a plain Edit 1152 as the file-name box (no ComboBoxEx32).
    ComboAndEdit,
    // "DUIViewWndClassName" › "DirectUIHWND" › "FloatNotifySink" › "ComboBox" › "Edit" (file name).
    Modern,
    // "SHELLDLL_DefView" alone: neither box.
    ViewOnly,
    // Two plain "Edit" children and nothing else.
    TwoEdits,
};

// The dialog styles: a visible popup dialog with caption and system menu; 0x200 marks the modern
// layout's open or save dialog.
inline constexpr DWORD DialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// An open or save dialog ("#32770", "Open") of the given layout; exStyle WS_EX_CONTEXTHELP (0x400) is
// what the older systems' dialogs carry.
inline TFakeTarget OpenDialog(TDialogLayout layout = TDialogLayout::Classic, bool ownThread = false,
                              DWORD style = DialogStyle, DWORD exStyle = WS_EX_DLGMODALFRAME)
{
    return TFakeTarget(
        [=](TFakeState *state) {
            using namespace Detail;
            HWND dialog = Make(nullptr, L"#32770", state, style, exStyle, L"Open");
            switch (layout)
            {
            case TDialogLayout::Classic:
                Make(dialog, L"ComboBox", state, CBS_DROPDOWNLIST, 0, L"", 1137);
                Make(Make(dialog, L"SHELLDLL_DefView", state), WC_LISTVIEWW, state, LVS_LIST);
                AddAddressBox(dialog, state);
                break;
            case TDialogLayout::ComboAndEdit:
                Make(dialog, L"ComboBox", state, CBS_DROPDOWNLIST, 0, L"", 1137);
                Make(Make(dialog, L"SHELLDLL_DefView", state), WC_LISTVIEWW, state, LVS_LIST);
                Make(dialog, L"Edit", state, ES_AUTOHSCROLL, 0, L"", 1152, roleBox);
                break;
            case TDialogLayout::Modern: {
                HWND sink = Make(Make(Make(dialog, L"DUIViewWndClassName", state), L"DirectUIHWND", state),
                                 L"FloatNotifySink", state);
                HWND combo = Make(sink, L"ComboBox", state, CBS_DROPDOWN, 0, L"", 1148);
                Watch(FindWindowExW(combo, nullptr, L"Edit", nullptr), state, roleBox);
                break;
            }
            case TDialogLayout::ViewOnly:
                Make(dialog, L"SHELLDLL_DefView", state);
                break;
            case TDialogLayout::TwoEdits:
                Make(dialog, L"Edit", state, ES_AUTOHSCROLL, 0, L"", 1001);
                Make(dialog, L"Edit", state, ES_AUTOHSCROLL, 0, L"", 1002);
                break;
            }
            return dialog;
        },
        ownThread);
}

// The shell's browse-for-folder dialog: "#32770" › "SHBrowseForFolder ShellNameSpace Control" ›
// "SysTreeView32".
inline TFakeTarget BrowseDialog(bool ownThread = false)
{
    return TFakeTarget(
        [](TFakeState *state) {
            using namespace Detail;
            HWND dialog = Make(nullptr, L"#32770", state, DialogStyle, WS_EX_DLGMODALFRAME, L"Browse For Folder");
            Make(Make(dialog, L"SHBrowseForFolder ShellNameSpace Control", state), WC_TREEVIEWW, state);
            return dialog;
        },
        ownThread);
}

// An installer's folder-browse dialog: "TSelectFolderForm" › "TFolderTreeView".
inline TFakeTarget InnoBrowseDialog(bool ownThread = false)
{
    return TFakeTarget(
        [](TFakeState *state) {
            using namespace Detail;
            HWND form = Make(nullptr, L"TSelectFolderForm", state, DialogStyle, WS_EX_DLGMODALFRAME, L"Browse");
            Make(form, L"TFolderTreeView", state);
            return form;
        },
        ownThread);
}

// An Office file dialog: "bosa_sdm_Mso96" › "Snake List".
inline TFakeTarget OfficeDialog(bool ownThread = false)
{
    return TFakeTarget(
        [](TFakeState *state) {
            using namespace Detail;
            HWND dialog = Make(nullptr, L"bosa_sdm_Mso96", state, DialogStyle, WS_EX_DLGMODALFRAME, L"Open");
            Make(dialog, L"Snake List", state);
            return dialog;
        },
        ownThread);
}

} // namespace FakeTargets
