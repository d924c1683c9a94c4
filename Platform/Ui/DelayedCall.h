#pragma once
// One-shot procedures run on the main thread after a wait, cancellable until they run.
#include <cstdint>
#include <functional>

namespace Ui
{

using DelayedCallId = uint64_t;

// Runs proc once, on the main thread's message loop, about delayMs from now. Never 0.
DelayedCallId CallDelayed(unsigned delayMs, std::function<void()> proc);
// Cancels a call that has not run yet. True when it was pending.
bool CancelDelayed(DelayedCallId id);
bool IsDelayedPending(DelayedCallId id);

// Owns a pending call: cancels it when reset or destroyed, so a call never outlives its owner.
class TDelayedCall
{
  public:
    TDelayedCall() = default;
    ~TDelayedCall()
    {
        Cancel();
    }
    TDelayedCall(const TDelayedCall &) = delete;
    TDelayedCall &operator=(const TDelayedCall &) = delete;

    // Replaces any pending call.
    void Start(unsigned delayMs, std::function<void()> proc);
    void Cancel();
    bool Pending() const
    {
        return id_ && IsDelayedPending(id_);
    }

  private:
    DelayedCallId id_ = 0;
};

} // namespace Ui
