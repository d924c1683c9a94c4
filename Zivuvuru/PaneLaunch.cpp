/*
 * Puts program starts, shell verbs, emptying the recycle bin, disc burning and the network drive
 * dialogs behind one replaceable interface. Callers go through PaneLauncher(), which returns the
 * real launcher until SetPaneLauncher puts another in its place.
 */
#include "Zivuvuru/PaneLaunch.h"

#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/ShellLaunch.h"
#include "Platform/Runtime/ComPtr.h"
#include "Zivuvuru/JamExtensions.h"

namespace
{

class TRealLauncher final : public IPaneLauncher
{
  public:
    void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &dir,
                          const std::wstring &verb, int showCmd) override
    {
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
        return ShellExecuteExW(&info) != FALSE;
    }

    HRESULT EmptyRecycleBin() override
    {
        // With no window, no root path and no flags, this covers the bins of all drives and keeps
        // the system's own confirmation.
        return SHEmptyRecycleBinW(nullptr, nullptr, 0);
    }

    HRESULT Burn(HWND owner) override
    {
        Rtl::ComPtr<ICDBurn> burner;
        HRESULT hr = CoCreateInstance(CLSID_CDBurn, nullptr, CLSCTX_INPROC_SERVER, IID_ICDBurn,
                                      reinterpret_cast<void **>(burner.Put()));
        // The caller gets one code for both steps: a burner that cannot be created and a burn that
        // fails look alike.
        if (FAILED(hr))
            return hr;
        return burner->Burn(owner);
    }

    void NetworkDialog(bool connect, HWND owner) override
    {
        // The dialogs' results are dropped, so cancelling is not reported.
        if (connect)
            WNetConnectionDialog(owner, RESOURCETYPE_DISK);
        else
            WNetDisconnectDialog(owner, RESOURCETYPE_DISK);
    }
};

TRealLauncher realLauncher;
IPaneLauncher *currentLauncher = nullptr;

} // namespace

IPaneLauncher &PaneLauncher()
{
    return currentLauncher ? *currentLauncher : realLauncher;
}

void SetPaneLauncher(IPaneLauncher *launcher)
{
    // The pointer is not owned: the launcher must outlive its use here. Null brings the real one
    // back.
    currentLauncher = launcher;
}
