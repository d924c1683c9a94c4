/*
 * Reports that no filter changed, through both result and changed.
 */
#include "Zivuvuru/FilterEditor.h"

bool ShowFilterEditor(TfrmWorkspace *, int, const std::wstring &, bool &changed)
{
    changed = false;
    return false;
}
