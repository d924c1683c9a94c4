// The workspace commands of the tab sets' menus, run on the window they live in.
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Folder/Ui/Container.h"
#include "Platform/Ui/AskUser.h"
#include "Zivuvuru/Hints/Hints.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceEditor.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"

using TabsMenusRules::TWorkspaceSource;

namespace
{
// The editor over the window; edited is the workspace whose own name it may keep (null when the name
// makes a new one, which must differ from every name there is).
int EditWorkspaceOf(TfrmWorkspace *over, TfrmWorkspace *edited, std::wstring &caption, const std::wstring &appID,
                    int &iconIndex, bool &saveChanges, bool &autoLoad)
{
    if (TfrmWorkspace::EditWorkspaceHook)
        return TfrmWorkspace::EditWorkspaceHook(over, caption, appID, iconIndex, saveChanges, autoLoad);
    return EditWorkspace(over, edited, caption, appID, iconIndex, saveChanges, autoLoad);
}
} // namespace

bool TfrmWorkspace::OpenNewTempWorkspace(const std::wstring &path)
{
    TfrmWorkspace *workspace = CreateNewTempWorkspace(path, -1, false);
    if (!workspace)
        return false;
    workspace->Show(-1);
    return true;
}

std::vector<TWorkspaceSource> TfrmWorkspace::WorkspaceSources() const
{
    std::vector<TWorkspaceSource> sources;
    if (TWorkspaceList *list = GetWorkspaces())
        for (const auto &item : *list)
        {
            TWorkspaceSource s;
            s.ID = item->ID;
            s.Name = item->Name;
            s.Loaded = item->Workspace != nullptr;
            s.Temporary = IsTemporaryWorkspace(item->ID);
            if (item->Workspace)
            {
                s.WindowName = item->Workspace->WorkSpaceName();
                s.WindowNameTab = item->Workspace->WorkSpaceNameTab();
            }
            s.IconIndex = item->IconIndex;
            s.Own = item->Workspace == this;
            sources.push_back(std::move(s));
        }
    return sources;
}

bool TfrmWorkspace::ShowsWorkspace(const std::wstring &id) const
{
    const TWorkspaceItem *item = FindWorkspaceItem(id);
    return item && item->Workspace == this;
}

bool TfrmWorkspace::ShowListedWorkspace(const std::wstring &id)
{
    TWorkspaceItem *item = FindWorkspaceItem(id);
    if (!item)
        return false;
    ShowWorkspace(item, MonitorNum());
    return true;
}

void TfrmWorkspace::SaveWorkspaceState()
{
    AddOrUpdateWorkspace(this, false, true, -1);
}

void TfrmWorkspace::EditThisWorkspace(TfrmTabs *asking)
{
    std::wstring name = WorkSpaceName();
    int iconIndex = IconIndex();
    bool saveChanges = SaveChanges();
    bool autoLoad = AutoLoad();
    if (EditWorkspaceOf(this, this, name, WindowID(), iconIndex, saveChanges, autoLoad) != 1)
        return;
    SetWorkSpaceName(name);
    SetAutoLoad(autoLoad);
    SetSaveChanges(saveChanges);
    SetIconIndex(iconIndex);
    AddOrUpdateWorkspace(this, true, true, -1);
    // After the list has the new name and icon: the "Open" entries are made from it.
    RegenerateDynamicActions(asking);
    UpdateContainers(nullptr, ctMain);
    UpdateState();
}

void TfrmWorkspace::DeleteThisWorkspace(TfrmTabs *asking)
{
    if (Ui::AskUser(L"Are you sure you want to delete the workspace?", MB_YESNO | MB_ICONQUESTION, L"") == IDNO)
        return;
    const std::wstring id = WorkspaceID();
    Hide();
    RemoveWorkspace(this, false);
    // A later workspace given this ID must not inherit the removed one's shortcut.
    // Saved at once by the registry: a run ending first would hand the entry to the next workspace
    // given this ID.
    ForgetHotkey(L"Workspace" + id);
    UpdateContainers(nullptr, ctMain);
    RegenerateDynamicActions(asking);
}

void TfrmWorkspace::SaveAsNewWorkspace(TfrmTabs *asking)
{
    DisableHint(0);
    std::wstring name;
    int iconIndex = -1;
    bool saveChanges = false;
    bool autoLoad = false;
    if (EditWorkspaceOf(this, nullptr, name, WindowID(), iconIndex, saveChanges, autoLoad) != 1)
        return;
    TfrmWorkspace *target = nullptr;
    if (IsTemporary())
    {
        // A window no longer listed must not be listed again under its old temporary ID.
        if (!ConvertTempWorkspaceToRegular(this, name))
            return;
        target = this;
    }
    else
    {
        // What the window shows now, not what its file last kept.
        target = CloneShownWorkspace(this, name);
        if (!target)
        {
            XLog::Error(L"TfrmTabs.mitSaveasNewWorkspaceClick", L"CloneWorkspace fail", WorkspaceID());
            return;
        }
        target->Show(-1);
    }
    target->SetAutoLoad(autoLoad);
    target->SetSaveChanges(saveChanges);
    target->SetIconIndex(iconIndex);
    target->UpdateState();
    AddOrUpdateWorkspace(target, true, true, -1);
    UpdateContainers(nullptr, ctMain);
    RegenerateDynamicActions(asking);
}

void TfrmWorkspace::ClearSparePanes()
{
    ClearZivuvuruPool();
}
