#include "Platform/Ui/Hints.h"

#include <commctrl.h>
#include <windowsx.h>

#include <unordered_map>

#include "Platform/Runtime/Exception.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

namespace
{

struct TTool
{
    HWND ToolTip;
    HWND TopLevel;
    std::wstring Text;
};

// The tools by their windows.
std::unordered_map<HWND, TTool> &Tools()
{
    static std::unordered_map<HWND, TTool> tools;
    return tools;
}

// The tooltip windows by the top-level windows that own them.
std::unordered_map<HWND, HWND> &ToolTips()
{
    static std::unordered_map<HWND, HWND> toolTips;
    return toolTips;
}

TTTOOLINFOW ToolInfo(HWND wnd, HWND topLevel)
{
    TTTOOLINFOW ti{};
    // The size every version of the common controls takes.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    // Not TTF_SUBCLASS: the tooltip's subclass would cost every message to the control a window-
    // property lookup; our window procedure relays the mouse messages instead (RelayToolTipEvent).
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = topLevel;
    ti.uId = reinterpret_cast<UINT_PTR>(wnd);
    return ti;
}

// Owned by the top-level window: the tip shows while that window is active, and the system
// destroys the tooltip with it.
HWND MakeToolTip(HWND topLevel)
{
    if (HWND existing = ToolTipOf(topLevel))
        return existing;
    static bool initialized = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)initialized;
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, topLevel, nullptr, CodeModule(), nullptr);
    if (!tip)
    {
        DWORD err = GetLastError();
        HandleException(nullptr, std::make_exception_ptr(Rtl::Exception(L"CreateWindowEx " TOOLTIPS_CLASSW L" fail (" +
                                                                        std::to_wstring(err) + L")")));
        return nullptr;
    }
    ToolTips()[topLevel] = tip;
    return tip;
}

void RemoveTool(HWND wnd)
{
    auto it = Tools().find(wnd);
    if (it == Tools().end())
        return;
    if (IsWindow(it->second.ToolTip))
    {
        TTTOOLINFOW ti = ToolInfo(wnd, it->second.TopLevel);
        SendMessageW(it->second.ToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    Tools().erase(it);
}

void UpdateOne(TControl *control)
{
    if (!control->HandleAllocated())
        return;
    HWND wnd = control->Handle();
    std::wstring text = control->ShowHint() ? GetShortHint(control->Hint()) : std::wstring();
    // Only controls on a form have tips (not those parked without a parent).
    HWND topLevel = nullptr;
    if (!text.empty())
    {
        TControl *root = control;
        while (root->Parent())
            root = root->Parent();
        if (dynamic_cast<TForm *>(root))
            topLevel = GetAncestor(wnd, GA_ROOT);
    }
    auto it = Tools().find(wnd);
    if (it != Tools().end())
    {
        if (it->second.TopLevel == topLevel && it->second.Text == text && IsWindow(it->second.ToolTip))
            return;
        RemoveTool(wnd);
    }
    if (!topLevel)
        return;
    HWND tip = MakeToolTip(topLevel);
    if (!tip)
        return;
    TTTOOLINFOW ti = ToolInfo(wnd, topLevel);
    ti.lpszText = text.data();
    if (SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
        Tools()[wnd] = TTool{tip, topLevel, text};
}

} // namespace

std::wstring GetShortHint(const std::wstring &hint)
{
    size_t bar = hint.find(L'|');
    return bar == std::wstring::npos ? hint : hint.substr(0, bar);
}

std::wstring GetLongHint(const std::wstring &hint)
{
    size_t bar = hint.find(L'|');
    return bar == std::wstring::npos ? hint : hint.substr(bar + 1);
}

void UpdateToolTip(TControl *control, bool children)
{
    UpdateOne(control);
    if (children)
        for (size_t i = 0; i < control->ControlCount(); ++i)
            UpdateToolTip(control->Controls(i), true);
}

void ToolTipWindowDestroyed(HWND wnd)
{
    RemoveTool(wnd);
    auto it = ToolTips().find(wnd);
    if (it == ToolTips().end())
        return;
    ToolTips().erase(it);
    for (auto t = Tools().begin(); t != Tools().end();)
        if (t->second.TopLevel == wnd)
            t = Tools().erase(t);
        else
            ++t;
}

void RelayToolTipEvent(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < WM_MOUSEFIRST || message > WM_MOUSELAST)
        return;
    auto it = Tools().find(wnd);
    if (it == Tools().end())
        return;
    const DWORD pos = GetMessagePos();
    MSG msg{wnd,
            message,
            wParam,
            lParam,
            static_cast<DWORD>(GetMessageTime()),
            POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)}};
    SendMessageW(it->second.ToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

HWND ToolTipOf(HWND topLevel)
{
    auto it = ToolTips().find(topLevel);
    if (it == ToolTips().end())
        return nullptr;
    if (!IsWindow(it->second) || GetWindow(it->second, GW_OWNER) != topLevel)
    {
        ToolTips().erase(it);
        return nullptr;
    }
    return it->second;
}

} // namespace Ui
