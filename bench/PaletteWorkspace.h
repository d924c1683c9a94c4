#pragma once
// The command palette's setting in the benches: a shown workspace window with one pane listing a
// folder of the run, and captions registered as the workspace's commands, as a workspace registers its
// list.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "bench/BenchSupport.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

struct TPaletteWorkspace
{
    std::unique_ptr<TfrmWorkspace> Window;
    TZivuvuruInstance *Pane = nullptr;
    std::unique_ptr<Ui::TActionList> Actions;
};

// False (said on the console) when the pane did not list the folder.
inline bool OpenPaletteWorkspace(const std::wstring &folder, const std::vector<std::wstring> &captions,
                                 TPaletteWorkspace &out)
{
    out.Window = std::make_unique<TfrmWorkspace>(nullptr);
    TfrmWorkspace *workspace = out.Window.get();
    workspace->SetBounds(0, 0, 900, 600);
    workspace->Show(-1);
    workspace->BringToForeground();
    TfrmTabs *tabs = workspace->Tabs();
    TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", folder, true, false, 0, false);
    tabs->SetActiveTab(tabs->GetCount() - 1);
    out.Pane = brige ? brige->ZivuvuruInstance : nullptr;
    TZivuvuruInstance *pane = out.Pane;
    if (!pane || !BenchSupport::PumpUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 15000))
    {
        std::printf("the pane did not list %ls\n", folder.c_str());
        return false;
    }
    out.Actions = std::make_unique<Ui::TActionList>(nullptr);
    FuzzyUnregister(workspace);
    FuzzyRegisterInit(workspace, hlWorkspace);
    for (size_t i = 0; i < captions.size(); ++i)
    {
        Ui::TAction *action = out.Actions->NewAction(L"actBench" + std::to_wstring(i));
        action->SetCaption(captions[i]);
        action->OnExecute = [](Ui::TComponent *) {};
        FuzzyRegister(captions[i], static_cast<TFuzzyItemType>(i % 7), action, nullptr, true, static_cast<int>(i));
    }
    FuzzyRegisterFinish(workspace);
    return true;
}
