/*
 * Sends a pane's outside launches through one replaceable object: PaneLauncher returns the
 * installed launcher, or the static real one while none is set. The real launcher forwards to the
 * shell, the view or COM, and takes only the "runas" verb aside to its own elevated launch, whose
 * system call a hook can replace. An installed launcher is only pointed to, so it must outlive its
 * use and be replaced before it is destroyed.
 */
#include "Zivuvuru/Shell/PaneLaunch.h"

#include <shlobj.h>

#include <utility>

#include "Common/Logger.h"
#include "Common/ShellLaunch.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Zivuvuru/View/JamExtensions.h"

namespace
{

std::function<BOOL(SHELLEXECUTEINFOW &)> elevationPromptHook;

void LaunchWithElevationPrompt(const std::wstring &path, const std::wstring &params, std::wstring dir, int showCmd)
{
    // dir is a copy so that this default can be filled in: C:\Tools\a.exe with an empty dir starts
    // in the folder of a.exe.
    if (dir.empty())
        dir = Rtl::ExtractFilePath(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Failures are logged here rather than shown by the shell.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    // info only borrows the strings' buffers, which end with this function, so a hook must copy
    // what it wants to keep.
    info.lpFile = path.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    // A path without a folder part can leave dir empty even now; null then makes the shell use the
    // current directory.
    info.lpDirectory = dir.empty() ? nullptr : dir.c_str();
    info.nShow = showCmd;
    if (!(elevationPromptHook ? elevationPromptHook(info) : ShellExecuteExW(&info)))
    {
        // Read before anything is logged, since later calls may overwrite the thread's last error.
        // A hook that returns FALSE chooses the branch below through SetLastError.
        DWORD error = GetLastError();
        // The user declining the prompt is no error: noted, never beeped at.
        if (error == ERROR_CANCELLED)
            XLog::Info(L"PaneLauncher.ShellExecutePlus: elevation prompt cancelled", path);
        else
            XLog::Error(L"PaneLauncher.ShellExecutePlus", L"ShellExecuteEx runas fail", path, error);
    }
}

class TRealLauncher final : public IPaneLauncher
{
  public:
    void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &dir,
                          const std::wstring &verb, int showCmd) override
    {
        if (IsElevationPromptVerb(verb))
        {
            // Straight to the system's elevation prompt: the shared launcher would hand an
            // administrator launch to the elevated folder-menu program, or (from an elevated process)
            // start it through the desktop's shell.
            LaunchWithElevationPrompt(path, params, dir, showCmd);
            // Without this return the program would be launched a second time. asAdmin plays no
            // part on this path, as the verb itself asks for elevation.
            return;
        }
        ::ShellExecutePlus(path, asAdmin, params, dir, verb, showCmd);
    }

    bool InvokeOnSelected(TJamSystemShellView &view, const std::wstring &verb) override
    {
        return view.InvokeCommandOnSelected(verb);
    }

    bool InvokeOnFolder(TJamSystemShellView &view, const std::wstring &verb) override
    {
        return view.InvokeCommandOnFolder(verb);
    }

    bool ShellExecuteItem(SHELLEXECUTEINFOW &info) override
    {
        // The caller's own structure is passed on, so what the shell writes back, such as
        // hInstApp, reaches the caller.
        return ShellExecuteExW(&info) != FALSE;
    }

    HRESULT EmptyRecycleBin() override
    {
        return SHEmptyRecycleBinW(nullptr, nullptr, 0);
    }

    HRESULT Burn(HWND owner) override
    {
        // Needs COM initialised on the calling thread; otherwise the creation error is returned
        // and no burn starts.
        Rtl::ComPtr<ICDBurn> burner;
        HRESULT hr = CoCreateInstance(CLSID_CDBurn, nullptr, CLSCTX_INPROC_SERVER, IID_ICDBurn,
                                      reinterpret_cast<void **>(burner.Put()));
        if (FAILED(hr))
            return hr;
        return burner->Burn(owner);
    }

    void NetworkDialog(bool connect, HWND owner) override
    {
        if (connect)
            WNetConnectionDialog(owner, RESOURCETYPE_DISK);
        else
            WNetDisconnectDialog(owner, RESOURCETYPE_DISK);
    }
};

TRealLauncher realLauncher;
IPaneLauncher *currentLauncher = nullptr;

} // namespace

bool IsElevationPromptVerb(const std::wstring &verb)
{
    // Compares the whole string: "RunAs" matches, while "runasuser" does not.
    return _wcsicmp(verb.c_str(), L"runas") == 0;
}

IPaneLauncher &PaneLauncher()
{
    return currentLauncher ? *currentLauncher : realLauncher;
}

void SetPaneLauncher(IPaneLauncher *launcher)
{
    currentLauncher = launcher;
}

void PaneLaunchTesting::SetElevationPromptHook(std::function<BOOL(SHELLEXECUTEINFOW &)> hook)
{
    elevationPromptHook = std::move(hook);
}
