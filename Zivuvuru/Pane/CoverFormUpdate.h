#pragma once
// The nesting redraw bracket of the forms that cover a pane (the file preview, the unavailable-path
// page): the outermost Begin locks the shown window's redraw and suspends alignment; the matching End
// resumes both. The counters are the form's own fields; formName prefixes the log lines.
namespace Ui
{
class TControl;
}

void BeginCoverFormUpdate(Ui::TControl &form, int &updateCount, bool &isWindowLocked, bool &isUpdating,
                          const wchar_t *formName);
void EndCoverFormUpdate(Ui::TControl &form, int &updateCount, bool &isWindowLocked, bool &isUpdating,
                        const wchar_t *formName);
