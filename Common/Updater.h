#pragma once
// The update check of the suite's programs.
#include "Common/Settings.h"

// The automatic update check of a program: at most once per run, and only when the configured
// interval has passed since the last one. Nothing yet: the update check arrives with its own step.
void AutoCheckForUpdates(TProgramIndex index);

namespace Ui
{
class TForm;
}
// The update check the user asks for over form (recheck: also when checked lately; silent: no
// message when up to date). Logged only until the update check arrives.
void CheckForUpdates(Ui::TForm *form, TProgramIndex index, bool recheck, bool silent);
