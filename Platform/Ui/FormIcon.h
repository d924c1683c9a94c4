#pragma once
// The icon a top-level form shows in its title bar and on the taskbar: an ICON resource of the
// picture module in the sizes of the form's resolution, made anew when the resolution changes. A
// form shows the application's "MAINICON" unless it names another; an icon the form's own code
// gives its window stays.
#include <string>

namespace Ui
{

class TForm;

// Names the form's icon resource (empty: none of ours) and shows it when the window exists.
void SetFormIconName(TForm &form, const std::wstring &name);
// The name the form shows ("MAINICON" unless set).
std::wstring FormIconName(const TForm &form);

namespace FormIcons
{
// The form's window was made, or moved to another resolution (force: whatever it shows now). A
// window not shown yet takes the icon when it shows.
void Apply(TForm &form, bool force);
// The form's window is about to show.
void Showing(TForm &form);
// The form goes: its icons go with it.
void Forget(TForm &form);
} // namespace FormIcons

} // namespace Ui
