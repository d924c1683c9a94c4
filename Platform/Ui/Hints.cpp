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

// A windowless control is a tool by its bounds in the window it is painted in.
struct TAreaTool
{
    HWND ToolTip;
    HWND TopLevel;
    HWND Host;
    std::wstring Text;
    RECT Rect;
};

std::unordered_map<const TControl *, TAreaTool> &AreaTools()
{
    static std::unordered_map<const TControl *, TAreaTool> tools;
    return tools;
}

// The windows that hold area tools, with the tooltip their mouse messages go to and the count.
struct TToolHost
{
    HWND ToolTip;
    HWND TopLevel;
    int Count;
};

std::unordered_map<HWND, TToolHost> &ToolHosts()
{
    static std::unordered_map<HWND, TToolHost> hosts;
    return hosts;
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

TTTOOLINFOW AreaToolInfo(const TControl *control, const TAreaTool &tool)
{
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = tool.Host;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.rect = tool.Rect;
    return ti;
}

// Owned by the top-level window: the tip shows while that window is active, and the system
// destroys the tooltip with it. Made when the mouse first comes to one of the window's tools: a
// tooltip is a top-level window, which costs some milliseconds to make (under Wine an X window of
// its own), and most windows are never pointed at before they go.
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
    // The tools that waited for it.
    for (auto &[wnd, tool] : Tools())
        if (tool.TopLevel == topLevel && !tool.ToolTip)
        {
            TTTOOLINFOW ti = ToolInfo(wnd, topLevel);
            ti.lpszText = tool.Text.data();
            if (SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
                tool.ToolTip = tip;
        }
    for (auto &[control, tool] : AreaTools())
        if (tool.TopLevel == topLevel && !tool.ToolTip)
        {
            TTTOOLINFOW ti = AreaToolInfo(control, tool);
            ti.lpszText = tool.Text.data();
            if (SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
                tool.ToolTip = tip;
        }
    for (auto &[host, entry] : ToolHosts())
        if (entry.TopLevel == topLevel)
            entry.ToolTip = tip;
    return tip;
}

void RemoveTool(HWND wnd)
{
    auto it = Tools().find(wnd);
    if (it == Tools().end())
        return;
    if (it->second.ToolTip && IsWindow(it->second.ToolTip))
    {
        TTTOOLINFOW ti = ToolInfo(wnd, it->second.TopLevel);
        SendMessageW(it->second.ToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    Tools().erase(it);
}

void RemoveAreaTool(const TControl *control)
{
    auto it = AreaTools().find(control);
    if (it == AreaTools().end())
        return;
    if (it->second.ToolTip && IsWindow(it->second.ToolTip))
    {
        TTTOOLINFOW ti = AreaToolInfo(control, it->second);
        SendMessageW(it->second.ToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    auto host = ToolHosts().find(it->second.Host);
    if (host != ToolHosts().end() && --host->second.Count <= 0)
        ToolHosts().erase(host);
    AreaTools().erase(it);
}

// A tool's record holds: it is in the top-level window's tooltip, or waits while that has none.
bool Current(HWND toolTip, HWND topLevel)
{
    return toolTip ? IsWindow(toolTip) != FALSE : ToolTipOf(topLevel) == nullptr;
}

// A hidden or disabled windowless control takes no mouse, so it shows no tip either.
void UpdateArea(TControl *control)
{
    HWND host = control->HostHandle();
    std::wstring text = host && control->Visible() && control->Enabled() && control->ShowHint()
                            ? GetShortHint(control->Hint())
                            : std::wstring();
    HWND topLevel = nullptr;
    if (!text.empty())
    {
        TControl *root = control;
        while (root->Parent())
            root = root->Parent();
        if (dynamic_cast<TForm *>(root))
            topLevel = GetAncestor(host, GA_ROOT);
    }
    const RECT rect = control->BoundsRect();
    auto it = AreaTools().find(control);
    if (it != AreaTools().end())
    {
        TAreaTool &tool = it->second;
        if (tool.TopLevel == topLevel && tool.Host == host && tool.Text == text && Current(tool.ToolTip, topLevel))
        {
            if (!EqualRect(&tool.Rect, &rect))
            {
                tool.Rect = rect;
                if (tool.ToolTip)
                {
                    TTTOOLINFOW ti = AreaToolInfo(control, tool);
                    SendMessageW(tool.ToolTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
                }
            }
            return;
        }
        RemoveAreaTool(control);
    }
    if (!topLevel)
        return;
    // Without a tooltip yet the tool waits for it (MakeToolTip).
    HWND tip = ToolTipOf(topLevel);
    TAreaTool tool{tip, topLevel, host, text, rect};
    if (tip)
    {
        TTTOOLINFOW ti = AreaToolInfo(control, tool);
        ti.lpszText = text.data();
        if (!SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
            return;
    }
    AreaTools()[control] = tool;
    TToolHost &entry = ToolHosts()[host];
    entry.ToolTip = tip;
    entry.TopLevel = topLevel;
    ++entry.Count;
}

void UpdateOne(TControl *control)
{
    if (control->Windowless())
    {
        UpdateArea(control);
        return;
    }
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
        if (it->second.TopLevel == topLevel && it->second.Text == text && Current(it->second.ToolTip, topLevel))
            return;
        RemoveTool(wnd);
    }
    if (!topLevel)
        return;
    // Without a tooltip yet the tool waits for it (MakeToolTip).
    HWND tip = ToolTipOf(topLevel);
    if (tip)
    {
        TTTOOLINFOW ti = ToolInfo(wnd, topLevel);
        ti.lpszText = text.data();
        if (!SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
            return;
    }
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

void WindowlessToolGone(const TControl *control)
{
    RemoveAreaTool(control);
}

void ToolTipWindowDestroyed(HWND wnd)
{
    RemoveTool(wnd);
    // The area tools of the window, or of every window under a top-level window that goes.
    for (auto t = AreaTools().begin(); t != AreaTools().end();)
        if (t->second.Host == wnd || t->second.TopLevel == wnd)
        {
            auto host = ToolHosts().find(t->second.Host);
            if (host != ToolHosts().end() && --host->second.Count <= 0)
                ToolHosts().erase(host);
            t = AreaTools().erase(t);
        }
        else
            ++t;
    // A top-level window's tools, also those that still wait for its tooltip. Tools belong to root
    // windows only: a child window going (most of those that go) has none to look for.
    if (GetWindowLongPtrW(wnd, GWL_STYLE) & WS_CHILD)
        return;
    ToolTips().erase(wnd);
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
    HWND tip = nullptr;
    HWND topLevel = nullptr;
    if (auto it = Tools().find(wnd); it != Tools().end())
    {
        tip = it->second.ToolTip;
        topLevel = it->second.TopLevel;
    }
    else if (auto host = ToolHosts().find(wnd); host != ToolHosts().end())
    {
        tip = host->second.ToolTip;
        topLevel = host->second.TopLevel;
    }
    if (!tip && topLevel)
        tip = MakeToolTip(topLevel);
    if (!tip)
        return;
    const DWORD pos = GetMessagePos();
    MSG msg{wnd,
            message,
            wParam,
            lParam,
            static_cast<DWORD>(GetMessageTime()),
            POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)}};
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

HWND ToolTipMadeFor(HWND topLevel)
{
    return topLevel ? MakeToolTip(topLevel) : nullptr;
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
