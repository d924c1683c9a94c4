#pragma once
// The error beep, which a test can count in place of the speaker.
#include <functional>

namespace Ui
{

// MessageBeep(MB_ICONERROR), or the installed hook.
void ErrorBeep();
// Installs a hook that runs instead of the beep; null puts the beep back.
void SetErrorBeepHook(std::function<void()> hook);

} // namespace Ui
