#include "Platform/Ui/DelayedCall.h"

#include <windows.h>

#include <map>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/UtilityWindow.h"

namespace Ui
{

namespace
{

std::map<DelayedCallId, std::function<void()>> &Pending()
{
    static std::map<DelayedCallId, std::function<void()>> m;
    return m;
}

DelayedCallId nextId = 1;

HWND Window();

void Fire(DelayedCallId id)
{
    KillTimer(Window(), static_cast<UINT_PTR>(id));
    auto it = Pending().find(id);
    if (it == Pending().end())
        return;
    auto proc = std::move(it->second);
    Pending().erase(it);
    try
    {
        proc();
    }
    catch (...)
    {
        HandleException(&Application(), std::current_exception());
    }
}

HWND Window()
{
    static TUtilityWindow *wnd = new TUtilityWindow([](Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_TIMER)
            Fire(static_cast<DelayedCallId>(msg.WParam));
        else
            msg.Result = DefWindowProcW(Window(), msg.Msg, msg.WParam, msg.LParam);
    });
    return wnd->Handle();
}

} // namespace

DelayedCallId CallDelayed(unsigned delayMs, std::function<void()> proc)
{
    DelayedCallId id = nextId++;
    Pending()[id] = std::move(proc);
    SetTimer(Window(), static_cast<UINT_PTR>(id), delayMs ? delayMs : 1, nullptr);
    return id;
}

bool CancelDelayed(DelayedCallId id)
{
    auto it = Pending().find(id);
    if (it == Pending().end())
        return false;
    KillTimer(Window(), static_cast<UINT_PTR>(id));
    Pending().erase(it);
    return true;
}

bool IsDelayedPending(DelayedCallId id)
{
    return Pending().count(id) != 0;
}

void TDelayedCall::Start(unsigned delayMs, std::function<void()> proc)
{
    Cancel();
    id_ = CallDelayed(delayMs, std::move(proc));
}

void TDelayedCall::Cancel()
{
    if (id_)
        CancelDelayed(id_);
    id_ = 0;
}

} // namespace Ui
