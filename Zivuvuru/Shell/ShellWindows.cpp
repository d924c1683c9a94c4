#include "Zivuvuru/Shell/ShellWindows.h"

#include <exdisp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "Platform/Runtime/Thread.h"

namespace
{

// Creates the shell's list object into *windows (null on failure).
using TCreator = std::function<HRESULT(IShellWindows **windows)>;

HRESULT CreateSystemObject(IShellWindows **windows)
{
    return CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                            reinterpret_cast<void **>(windows));
}

TCreator creatorForTests;

HRESULT Create(IShellWindows **windows)
{
    *windows = nullptr;
    return creatorForTests ? creatorForTests(windows) : CreateSystemObject(windows);
}

// What a creation ahead of the first need left behind: shared with its thread, which the program
// does not wait for.
struct TPreparation
{
    std::atomic<bool> Done{false};
    HRESULT Result = S_OK;
};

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
  public:
    void Prepare()
    {
        if (pending_ || windows_)
            return;
        auto preparation = std::make_shared<TPreparation>();
        // The first creation in a process loads the libraries behind the list and connects to the
        // process that serves it, which takes longer than building the first window; the object made
        // here only warms that up and goes (an object of another apartment would need marshalling).
        // Without a thread the first call makes the object itself, as it always could.
        try
        {
            StartPreparation(preparation);
        }
        catch (const std::system_error &)
        {
            return;
        }
        pending_ = lastPreparation_ = preparation;
    }
    bool Preparing() const
    {
        return lastPreparation_ && !lastPreparation_->Done;
    }

  private:
    static void StartPreparation(const std::shared_ptr<TPreparation> &preparation)
    {
        std::thread([preparation] {
            try
            {
                const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                IShellWindows *windows = nullptr;
                preparation->Result = Create(&windows);
                if (windows)
                    windows->Release();
                if (SUCCEEDED(com))
                    CoUninitialize();
            }
            catch (...)
            {
                Rtl::HandleThreadException(std::current_exception());
            }
            preparation->Done = true;
        }).detach();
    }

    HRESULT Ensure()
    {
        if (windows_)
            return S_OK;
        // A failed creation ahead of time is the first call's answer, as if that call had made it;
        // the next call tries again. One still under way is not waited for, and its outcome no longer
        // counts.
        if (std::shared_ptr<TPreparation> prepared = std::exchange(pending_, nullptr);
            prepared && prepared->Done && FAILED(prepared->Result))
            return prepared->Result;
        return Create(&windows_);
    }

    IShellWindows *windows_ = nullptr;
    std::shared_ptr<TPreparation> pending_;
    std::shared_ptr<TPreparation> lastPreparation_; // for the tests' wait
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

void PrepareShellWindowList()
{
    SystemList().Prepare();
}

void ReleaseShellWindowList()
{
    SystemList().Release();
}

void ShellWindowsTesting::Install(IShellWindowList *list)
{
    installed = list;
}

void ShellWindowsTesting::SetCreator(std::function<HRESULT(IShellWindows **)> creator)
{
    creatorForTests = std::move(creator);
}

bool ShellWindowsTesting::Preparing()
{
    return SystemList().Preparing();
}
