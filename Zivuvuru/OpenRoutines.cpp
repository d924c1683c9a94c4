/*
 * Holds the current workspace pointer, the pregenerated one and the temporary count, which start
 * null, null and zero. The lookups and creators here answer with false, null or an empty list, so
 * a caller must be ready for no workspace and no pane.
 */
#include "Zivuvuru/Configuration.h"
#include "Zivuvuru/Workspace.h"

TfrmWorkspace *CurrentWorkspace = nullptr;
TfrmWorkspace *PregeneratedTempWorkspace = nullptr;
int TemporaryWorkspaceCount = 0;

bool TryFindZivuvuru(const std::wstring &, TfrmWorkspace *&, TfrmTabs *&, int, TZivuvuruInstance *&)
{
    return false;
}

TfrmWorkspace *CreateNewTempWorkspace(const std::wstring &, int, bool)
{
    return nullptr;
}

TfrmWorkspace *CreateTempWorkspaceForm(const std::wstring &, const std::wstring &, bool)
{
    return nullptr;
}

bool HasCurrentWorkspace()
{
    return CurrentWorkspace != nullptr;
}

void SelectAnyTempWorkspace()
{
}

void UpdateTempWorkspaceCaptions()
{
}

void UpdateLeftMenus(bool)
{
}

std::vector<TZivuvuruInstance *> CollectNearZivuvurus(TfrmWorkspace *, TZivuvuruInstance *, bool)
{
    return {};
}

TZivuvuruInstance *TfrmWorkspace::AddToActiveTabs(const std::wstring &, bool)
{
    return nullptr;
}
