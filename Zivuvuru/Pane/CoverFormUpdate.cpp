/*
 * Keeps the nesting in variables the caller passes by reference, so several forms share the steps
 * but not the state. Two Begins take the count to 1 and 2; two Ends take it to 1 and 0, and just
 * the second one resumes.
 */
#include "Zivuvuru/Pane/CoverFormUpdate.h"

#include <string>

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Platform/Ui/Control.h"

void BeginCoverFormUpdate(Ui::TControl &form, int &updateCount, bool &isWindowLocked, bool &isUpdating,
                          const wchar_t *formName)
{
    if (isUpdating)
    {
        ++updateCount;
        return;
    }
    if (updateCount != 0)
        XLog::Error(std::wstring(formName) + L".BeginUpdate", L"UpdateCount invalid", std::to_wstring(updateCount));
    updateCount = 1;
    isUpdating = true;
    // Only a shown window: turning the redraw back on would show a hidden one.
    if (form.HandleAllocated() && IsWindowVisible(form.Handle()))
    {
        XWindow::LockWindowUpdate(form.Handle());
        isWindowLocked = true;
    }
    form.DisableAlign();
}

void EndCoverFormUpdate(Ui::TControl &form, int &updateCount, bool &isWindowLocked, bool &isUpdating,
                        const wchar_t *formName)
{
    if (!isUpdating)
    {
        XLog::Error(std::wstring(formName) + L".EndUpdate", L"not IsUpdating");
        return;
    }
    if (--updateCount > 0)
        return;
    updateCount = 0;
    isUpdating = false;
    // Alignment resumes before the redraw does, so that controls moved by it are not painted one
    // by one.
    form.EnableAlign();
    // A form that was hidden at Begin was not locked and must not be unlocked.
    if (isWindowLocked)
    {
        isWindowLocked = false;
        XWindow::UnlockWindowUpdate(form.Handle());
    }
}
