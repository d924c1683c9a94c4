/*
 * Runs the installed hook in place of the system's error sound.
 */
#include "Platform/Ui/Beep.h"

#include <windows.h>

namespace Ui
{

namespace
{
std::function<void()> &BeepHook()
{
    // Built on first use, so it is ready even for a call made during static initialization.
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ErrorBeep()
{
    if (BeepHook())
        BeepHook()();
    else
        MessageBeep(MB_ICONERROR);
}

void SetErrorBeepHook(std::function<void()> hook)
{
    BeepHook() = std::move(hook);
}

} // namespace Ui
