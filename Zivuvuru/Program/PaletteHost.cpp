/*
 * Adapts calls that carry plain forms to this program's panes, tab windows and workspaces, and
 * passes hotkey calls on to the program's global functions. The pane and workspace arguments are
 * cast at run time first, so a null or a form of another type takes a fallback path.
 * InstallPaletteHost hands the one host object over.
 */
#include "Zivuvuru/Program/PaletteHost.h"

#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"

namespace
{

TZivuvuruInstance *AsPane(Ui::TForm *form)
{
    return dynamic_cast<TZivuvuruInstance *>(form);
}

TfrmWorkspace *AsWorkspace(Ui::TForm *form)
{
    return dynamic_cast<TfrmWorkspace *>(form);
}

} // namespace

TPaletteSources TProgramPaletteHost::Sources(Ui::TForm *pane)
{
    // The chain runs pane, bridge, tabs, workspace window; a null at one link leaves the sources
    // after it null.
    TPaletteSources sources;
    TZivuvuruInstance *zivuvuru = AsPane(pane);
    TTabZivuvuruBrige *brige = zivuvuru ? zivuvuru->Bridge() : nullptr;
    TfrmTabs *tabs = brige ? TabsOf(brige) : nullptr;
    sources.Tabs = tabs;
    sources.Workspace = tabs ? tabs->Window() : nullptr;
    return sources;
}

void TProgramPaletteHost::GenerateDynamicActions(Ui::TForm *form)
{
    // A form that is neither a pane nor a tab window, null included, is left alone.
    if (TZivuvuruInstance *zivuvuru = AsPane(form))
        zivuvuru->GenerateDynamicActions(false);
    else if (auto *tabs = dynamic_cast<TfrmTabs *>(form))
        tabs->GenerateDynamicActions(false);
}

std::wstring TProgramPaletteHost::PanePath(Ui::TForm *pane)
{
    TZivuvuruInstance *zivuvuru = AsPane(pane);
    return zivuvuru ? zivuvuru->Path() : std::wstring();
}

TPalettePaneMode TProgramPaletteHost::PaneMode(Ui::TForm *pane)
{
    TZivuvuruInstance *zivuvuru = AsPane(pane);
    // Without a pane the mode counts as emZivuvuru, so the answer is List.
    switch (zivuvuru ? zivuvuru->ViewMode() : emZivuvuru)
    {
    case emPreview:
        return TPalettePaneMode::Preview;
    case emNonConnected:
        return TPalettePaneMode::NonConnected;
    case emZivuvuru:
        break;
    }
    return TPalettePaneMode::List;
}

Ui::TImageList *TProgramPaletteHost::DefaultImages()
{
    return SmallIconList();
}

Ui::TShortCut TProgramPaletteHost::HotkeyOfAction(const std::wstring &actionName)
{
    return GetHotkeyFromAction(actionName);
}

std::wstring TProgramPaletteHost::ActionOfHotkey(Ui::TShortCut shortCut)
{
    return GetActionIDFromHotkey(shortCut);
}

// The :: is needed: unqualified, the name would find this method, which would call itself without
// end.
void TProgramPaletteHost::ChangeHotkey(const std::wstring &actionName, Ui::TShortCut shortCut, bool save)
{
    ::ChangeHotkey(actionName, shortCut, save);
}

bool TProgramPaletteHost::EditShortcut(Ui::TForm *palette, Ui::TForm *workspace, Ui::TShortCut &shortCut)
{
    return ::EditShortcut(palette, AsWorkspace(workspace), shortCut);
}

void TProgramPaletteHost::ExecuteHotkey(Ui::TForm *workspace, WORD key, Ui::TShiftState shift,
                                        bool allowBasicOperations)
{
    if (TfrmWorkspace *form = AsWorkspace(workspace))
        ::ExecuteHotkey(form, key, shift, allowBasicOperations);
}

void InstallPaletteHost()
{
    // Static, so the pointer stays valid after the return and repeated calls pass the same object.
    static TProgramPaletteHost host;
    SetPaletteHost(&host);
}
