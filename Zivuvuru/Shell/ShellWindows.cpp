#include "Zivuvuru/Shell/ShellWindows.h"

#include <exdisp.h>

namespace
{

class TSystemShellWindowList final : public IShellWindowList
{
  public:
    HRESULT RegisterPending(DWORD threadId, VARIANT &location, VARIANT &root, int windowClass, long &cookie) override
    {
        HRESULT hr = Ensure();
        if (FAILED(hr))
            return hr;
        LONG value = 0;
        hr = windows_->RegisterPending(static_cast<LONG>(threadId), &location, &root, windowClass, &value);
        cookie = value;
        return hr;
    }
    HRESULT Register(IDispatch *site, HWND window, int windowClass, long &cookie) override
    {
        HRESULT hr = Ensure();
        if (FAILED(hr))
            return hr;
        LONG value = 0;
        // The list takes window handles as 32-bit numbers; a handle's significant bits fit in them on both
        // bitnesses.
        hr = windows_->Register(site, static_cast<LONG>(reinterpret_cast<LONG_PTR>(window)), windowClass, &value);
        cookie = value;
        return hr;
    }
    HRESULT Revoke(long cookie) override
    {
        HRESULT hr = Ensure();
        if (FAILED(hr))
            return hr;
        return windows_->Revoke(cookie);
    }
    void Release()
    {
        // Held as a plain pointer: a reference left at process exit is never released after COM is gone.
        if (IShellWindows *windows = windows_)
        {
            windows_ = nullptr;
            windows->Release();
        }
    }

  private:
    HRESULT Ensure()
    {
        if (windows_)
            return S_OK;
        return CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                reinterpret_cast<void **>(&windows_));
    }

    IShellWindows *windows_ = nullptr;
};

TSystemShellWindowList &SystemList()
{
    // Its destructor leaves the object alone: ReleaseShellWindowList lets go of it while COM is still up.
    static TSystemShellWindowList list;
    return list;
}

IShellWindowList *installed = nullptr;

} // namespace

IShellWindowList &ShellWindowList()
{
    return installed ? *installed : SystemList();
}

IShellWindowList &SystemShellWindowList()
{
    return SystemList();
}

void ReleaseShellWindowList()
{
    SystemList().Release();
}

void ShellWindowsTesting::Install(IShellWindowList *list)
{
    installed = list;
}
