/*
 * Runs procedures once after a wait, using the thread's timer window and a map from id to waiting
 * call. CallDelayed adds an entry and starts its timer; Fire and CancelDelayed stop the timer and
 * remove the entry, so whichever comes second finds nothing. Map and counter have no lock, so
 * calls belong on one thread.
 */
#include "Platform/Ui/DelayedCall.h"

#include <windows.h>

#include <map>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/TimerWindow.h"

namespace Ui
{

namespace
{

struct PendingCall
{
    std::function<void()> Proc;
    UINT_PTR Timer = 0;
};

std::map<DelayedCallId, PendingCall> &Pending()
{
    static std::map<DelayedCallId, PendingCall> m;
    return m;
}

DelayedCallId nextId = 1;

void StopTimer(UINT_PTR timer)
{
    if (TTimerWindow *w = TTimerWindow::ForThread())
        w->Stop(timer);
}

void Fire(DelayedCallId id)
{
    auto it = Pending().find(id);
    if (it == Pending().end())
        return;
    StopTimer(it->second.Timer);
    auto proc = std::move(it->second.Proc);
    // The entry goes before proc runs, so proc may schedule new calls, and cancelling its own id
    // returns false.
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

} // namespace

DelayedCallId CallDelayed(unsigned delayMs, std::function<void()> proc)
{
    DelayedCallId id = nextId++;
    PendingCall &call = Pending()[id];
    call.Proc = std::move(proc);
    if (TTimerWindow *w = TTimerWindow::ForThread())
        call.Timer = w->Start(delayMs ? delayMs : 1, [id] { Fire(id); });
    return id;
}

bool CancelDelayed(DelayedCallId id)
{
    auto it = Pending().find(id);
    if (it == Pending().end())
        return false;
    StopTimer(it->second.Timer);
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
