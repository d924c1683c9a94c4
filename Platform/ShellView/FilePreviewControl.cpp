#include "Platform/ShellView/FilePreviewControl.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/PreviewHost.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"

namespace Shl
{

namespace
{

// The controls whose handler is up, for the one mouse hook of the thread.
std::vector<TFilePreviewControl *> &HookedControls()
{
    static std::vector<TFilePreviewControl *> controls;
    return controls;
}

HHOOK &MouseHookHandle()
{
    static HHOOK hook = nullptr;
    return hook;
}

constexpr int PageGap = 8;

} // namespace

struct TFilePreviewControl::Impl
{
    TPreviewHost host;
    // The system's list of large file icons; the shell owns it, we only hold a reference.
    Rtl::ComPtr<IUnknown> imagesReference;
    HIMAGELIST images = nullptr;
    int iconSize = 0;
    // The icon page of the current path, read when the path is set.
    int iconIndex = -1;
    std::wstring name;
    std::wstring typeName;
    std::wstring sizeText;
};

TFilePreviewControl::TFilePreviewControl(Ui::TComponent *owner) : Ui::TControl(owner), impl_(std::make_unique<Impl>())
{
    SetColor(Ui::clWindow);
}

TFilePreviewControl::~TFilePreviewControl()
{
    // The base class only destroys the window: the handler is unloaded while its window still exists.
    DestroyWnd();
}

void TFilePreviewControl::SetPath(const std::wstring &path)
{
    if (path == path_)
    {
        // A preview that failed (the file was held by its writer, or the handler refused it then)
        // gets another try; one that is up stays.
        if (!path_.empty() && !impl_->host.Loaded() && HandleAllocated())
        {
            ReadPage();
            LoadHandler();
            Invalidate();
        }
        return;
    }
    path_ = path;
    UnloadHandler();
    ReadPage();
    if (HandleAllocated())
    {
        LoadHandler();
        Invalidate();
    }
}

bool TFilePreviewControl::ShowsHandler() const
{
    return impl_->host.Loaded();
}

void TFilePreviewControl::ReadPage()
{
    Impl &d = *impl_;
    d.iconIndex = -1;
    d.name.clear();
    d.typeName.clear();
    d.sizeText.clear();
    if (path_.empty())
        return;
    if (!d.images)
        for (int list : {SHIL_EXTRALARGE, SHIL_LARGE})
            if (SUCCEEDED(SHGetImageList(list, __uuidof(IImageList), d.imagesReference.PutVoid())))
            {
                d.images = reinterpret_cast<HIMAGELIST>(d.imagesReference.Get());
                int cx = 0, cy = 0;
                ImageList_GetIconSize(d.images, &cx, &cy);
                d.iconSize = cy;
                break;
            }
    SHFILEINFOW info{};
    if (SHGetFileInfoW(path_.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_TYPENAME))
    {
        d.iconIndex = info.iIcon;
        d.typeName = info.szTypeName;
    }
    d.name = PathFindFileNameW(path_.c_str());
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        ULARGE_INTEGER size{};
        size.LowPart = data.nFileSizeLow;
        size.HighPart = data.nFileSizeHigh;
        wchar_t text[64] = {};
        if (StrFormatByteSizeW(static_cast<LONGLONG>(size.QuadPart), text, ARRAYSIZE(text)))
            d.sizeText = text;
    }
}

void TFilePreviewControl::LoadHandler()
{
    if (path_.empty() || impl_->host.Loaded())
        return;
    RECT client = ClientRect();
    if (!impl_->host.Show(Handle(), client, path_))
        return;
    // Presses inside the handler's windows never reach our window procedure; a thread hook sees
    // those of the windows on this thread.
    auto &hooked = HookedControls();
    if (std::find(hooked.begin(), hooked.end(), this) == hooked.end())
        hooked.push_back(this);
    if (!MouseHookHandle())
        MouseHookHandle() = SetWindowsHookExW(WH_MOUSE, MouseHook, nullptr, GetCurrentThreadId());
}

void TFilePreviewControl::CreateWnd()
{
    Ui::TControl::CreateWnd();
    LoadHandler();
}

void TFilePreviewControl::Paint(Ui::TCanvas &canvas)
{
    Ui::TControl::Paint(canvas);
    const Impl &d = *impl_;
    if (path_.empty() || impl_->host.Loaded())
        return;
    RECT client = ClientRect();
    canvas.SetFont(Font());
    canvas.SetBrushClear(true);
    const int lineHeight = canvas.TextHeight(L"Wg");
    const int lines = 1 + (d.typeName.empty() ? 0 : 1) + (d.sizeText.empty() ? 0 : 1);
    const bool hasIcon = d.images && d.iconIndex >= 0;
    const int blockHeight = (hasIcon ? d.iconSize + PageGap : 0) + lines * lineHeight;
    int y = std::max(0, (static_cast<int>(client.bottom) - blockHeight) / 2);
    if (hasIcon)
    {
        ImageList_Draw(d.images, d.iconIndex, canvas.Handle(), (client.right - d.iconSize) / 2, y, ILD_TRANSPARENT);
        y += d.iconSize + PageGap;
    }
    const UINT format = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    auto line = [&](const std::wstring &text, Ui::TColor color) {
        if (text.empty())
            return;
        canvas.Font().SetColor(color);
        canvas.TextRect({PageGap, y, client.right - PageGap, y + lineHeight}, text, format);
        y += lineHeight;
    };
    line(d.name, Ui::clWindowText);
    line(d.typeName, Ui::clGrayText);
    line(d.sizeText, Ui::clGrayText);
}

void TFilePreviewControl::Resize()
{
    Ui::TControl::Resize();
    if (impl_->host.Loaded())
        impl_->host.SetRect(ClientRect());
    else
        Invalidate();
}

void TFilePreviewControl::HandlerMouseDown()
{
    if (!OnHandlerMouseDown || !EventsAllowed())
        return;
    auto event = OnHandlerMouseDown;
    try
    {
        event();
    }
    catch (...)
    {
        Ui::HandleException(this, std::current_exception());
    }
}

LRESULT CALLBACK TFilePreviewControl::MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_LBUTTONDOWN || wParam == WM_LBUTTONDBLCLK || wParam == WM_NCLBUTTONDOWN))
    {
        HWND target = reinterpret_cast<const MOUSEHOOKSTRUCT *>(lParam)->hwnd;
        for (TFilePreviewControl *control : HookedControls())
            if (control->HandleAllocated() && target != control->Handle() && IsChild(control->Handle(), target))
            {
                control->HandlerMouseDown();
                break;
            }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TFilePreviewControl::WndProc(Rtl::WindowMessage &msg)
{
    // A handler in another process (or on another thread) escapes the thread hook; its windows still
    // tell their parents of a press unless they opted out.
    if (msg.Msg == WM_PARENTNOTIFY && LOWORD(msg.WParam) == WM_LBUTTONDOWN && impl_->host.Loaded())
    {
        POINT at{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
        HWND self = Handle();
        ::ClientToScreen(self, &at);
        HWND hit = WindowFromPoint(at);
        if (hit && hit != self && IsChild(self, hit) && GetWindowThreadProcessId(hit, nullptr) != GetCurrentThreadId())
            HandlerMouseDown();
    }
    // The window may go with its parent's, without DestroyWnd: the handler goes before it.
    if (msg.Msg == WM_DESTROY)
        UnloadHandler();
    Ui::TControl::WndProc(msg);
}

void TFilePreviewControl::UnloadHandler()
{
    impl_->host.Unload();
    auto &hooked = HookedControls();
    hooked.erase(std::remove(hooked.begin(), hooked.end(), this), hooked.end());
    if (hooked.empty() && MouseHookHandle())
    {
        UnhookWindowsHookEx(MouseHookHandle());
        MouseHookHandle() = nullptr;
    }
}

void TFilePreviewControl::DestroyWnd()
{
    UnloadHandler();
    Ui::TControl::DestroyWnd();
}

} // namespace Shl
