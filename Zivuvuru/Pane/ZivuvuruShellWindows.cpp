// The pane in the shell's list of browser windows: pending while its folder lists, registered with
// its site object once the listing is complete, out again when its folder changes or it goes.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <shlobj.h>

#include <exception>
#include <cstring>
#include <string>
#include <utility>

#include "Common/Logger.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Shell/SelectFile.h"
#include "Zivuvuru/Shell/ShellWindows.h"

namespace
{

// The window class the list files our panes under: a browser window.
constexpr int SwcBrowser = 1;

std::wstring TabIndexText(const TZivuvuruInstance &pane)
{
    const TTabZivuvuruBrige *brige = pane.Bridge();
    return std::to_wstring(brige && brige->Container ? brige->Container->TabIndexOf(*brige) : -1);
}

HWND WorkspaceHandle(TZivuvuruInstance *pane)
{
    return pane && pane->Container() ? pane->Container()->WindowHandle() : nullptr;
}

// The folder's identifier list as the list takes a location: a one-dimensional byte array.
// The description the failing call left in the thread's error information, if any.
std::wstring ComErrorDescription()
{
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    std::wstring text;
    BSTR description = nullptr;
    if (SUCCEEDED(info->GetDescription(&description)) && description)
        text = description;
    SysFreeString(description);
    info->Release();
    return text;
}

std::wstring StackText()
{
    std::wstring text;
    for (const auto &frame : Dbg::CaptureCallStack(1).frames)
        text += (text.empty() ? L"" : L" < ") + frame;
    return text;
}

// The site object's pane goes (or leaves the list): cut it off and drop the pane's reference.
void DropSiteObject(TTZivuvuruSelectFile *&object)
{
    if (TTZivuvuruSelectFile *site = std::exchange(object, nullptr))
    {
        site->Detach();
        site->Dispatch()->Release();
    }
}

} // namespace

void TZivuvuruInstance::ShellRegisterPending()
{
    constexpr wchar_t tag[] = L"TZivuvuruInstance.ShellRegisterPending";
    if (isRemoving_)
        return;
    try
    {
        if (shell_.IsShellRegisterPending)
        {
            XLog::Error(tag, L"Already registered: " + TabIndexText(*this) + L" " + Path());
            return;
        }
        if (shell_.IsShellRegister)
        {
            XLog::Error(tag, L"IsShellRegister: " + TabIndexText(*this) + L" " + Path());
            return;
        }
        PCIDLIST_ABSOLUTE idList = shvShellView_ ? shvShellView_->IdList() : nullptr;
        if (!idList)
        {
            XLog::Error(tag, L"not Assigned(ItemID)", Path());
            return;
        }
        IShellWindowList &list = ShellWindowList();
        VARIANT location;
        if (FAILED(InitVariantFromBuffer(idList, static_cast<int>(ILGetSize(idList)), location)))
        {
            XLog::Error(tag, L"InitVariantFromBuffer fail", {}, GetLastError());
            return;
        }
        VARIANT root;
        VariantInit(&root);
        long cookie = 0;
        shell_.ShellCookie = 0;
        const HRESULT hr = list.RegisterPending(GetCurrentThreadId(), location, root, SwcBrowser, cookie);
        VariantClear(&location);
        shell_.ShellCookie = static_cast<int>(cookie);
        if (FAILED(hr))
        {
            const std::wstring message = L"RegisterPending fail Err=" + ComErrorDescription() + L", Res=" +
                                         Rtl::SysErrorMessage(static_cast<DWORD>(hr));
            // A list that knows no pending windows still takes the real registration once the folder
            // has listed: the pane stays pending on its own.
            if (hr != E_NOTIMPL)
            {
                if (XLog::IsAbsence(hr))
                    XLog::ExpectedAbsence(L"RegisterPending", message, Rtl::IntToHex(static_cast<uint32_t>(hr), 8));
                else
                    XLog::Error(tag, message, Rtl::IntToHex(static_cast<uint32_t>(hr), 8), GetLastError());
                return;
            }
            XLog::ExpectedAbsence(L"RegisterPending", message, Rtl::IntToHex(static_cast<uint32_t>(hr), 8));
            shell_.ShellCookie = 0;
        }
        shell_.IsShellRegisterPending = true;
        if (population_.FIsPopulated)
            ShellRegister();
    }
    catch (...)
    {
        XLog::Error(tag, L"Common error: " + Path() + L" " + Rtl::ExceptionMessage(std::current_exception()),
                    StackText(), GetLastError());
    }
}

void TZivuvuruInstance::ShellRegister()
{
    constexpr wchar_t tag[] = L"TZivuvuruInstance.ShellRegister";
    if (isRemoving_)
        return;
    if (!shell_.IsShellRegisterPending)
    {
        XLog::Error(tag, L"not IsRegisterPending");
        return;
    }
    if (shell_.IsShellRegister)
    {
        XLog::Error(tag, L"Already registered: " + TabIndexText(*this) + L" " + Path());
        return;
    }
    if (!population_.FIsPopulated)
    {
        XLog::Error(tag, L"not IsPopulated");
        return;
    }
    shell_.IsShellRegisterPending = false;
    const long pendingCookie = shell_.ShellCookie;
    const HWND window = WorkspaceHandle(this);
    DropSiteObject(shell_.ShellObject);
    // The pane holds its own reference while registered, so that it can still cut the object off its
    // pane after the list let go of it.
    shell_.ShellObject =
        TTZivuvuruSelectFile::Create(window, shvShellView_ ? shvShellView_->ShellView() : nullptr, shvShellView_);
    long cookie = 0;
    const HRESULT hr = ShellWindowList().Register(shell_.ShellObject->Dispatch(), window, SwcBrowser, cookie);
    if (FAILED(hr))
    {
        XLog::Error(tag, L"Register fail",
                    L"Res=" + Rtl::SysErrorMessage(static_cast<DWORD>(hr)) + L" " +
                        Rtl::IntToHex(static_cast<uint32_t>(hr), 8),
                    GetLastError());
        // Neither pending nor registered: no later unregistration would free the object, nor take the
        // pending entry out of the list, where the shell would wait for a window that never comes.
        DropSiteObject(shell_.ShellObject);
        shell_.ShellCookie = 0;
        if (pendingCookie != 0)
            ShellWindowList().Revoke(pendingCookie);
        return;
    }
    shell_.ShellCookie = static_cast<int>(cookie);
    shell_.IsShellRegister = true;
}

void TZivuvuruInstance::ShellUnRegister()
{
    constexpr wchar_t tag[] = L"TZivuvuruInstance.ShellUnRegister";
    if (!shell_.IsShellRegister && !shell_.IsShellRegisterPending)
        return;
    // Pending only on our side (the list knew no pending windows): nothing was entered to take out.
    const bool inList = shell_.IsShellRegister || shell_.ShellCookie != 0;
    if (inList)
    {
        if (shell_.ShellCookie == 0)
            XLog::Error(tag, L"ShellCookie empty");
        try
        {
            ShellWindowList().Revoke(shell_.ShellCookie);
        }
        catch (...)
        {
            XLog::Error(tag, L"Revoke common error", {}, GetLastError());
        }
    }
    DropSiteObject(shell_.ShellObject);
    shell_.IsShellRegister = false;
    shell_.IsShellRegisterPending = false;
    shell_.ShellCookie = 0;
}
