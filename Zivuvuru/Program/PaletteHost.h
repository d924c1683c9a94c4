#pragma once
// The program's side of the command palette: its panes, tab sets and workspace windows, the data
// form's small icons and the shortcut registry, as the palette asks for them.
#include "Fuzzy/PaletteHost.h"

class TProgramPaletteHost final : public IPaletteHost
{
  public:
    TPaletteSources Sources(Ui::TForm *pane) override;
    void GenerateDynamicActions(Ui::TForm *form) override;
    std::wstring PanePath(Ui::TForm *pane) override;
    TPalettePaneMode PaneMode(Ui::TForm *pane) override;
    Ui::TImageList *DefaultImages() override;
    Ui::TShortCut HotkeyOfAction(const std::wstring &actionName) override;
    std::wstring ActionOfHotkey(Ui::TShortCut shortCut) override;
    void ChangeHotkey(const std::wstring &actionName, Ui::TShortCut shortCut, bool save) override;
    bool EditShortcut(Ui::TForm *palette, Ui::TForm *workspace, Ui::TShortCut &shortCut) override;
    void ExecuteHotkey(Ui::TForm *workspace, WORD key, Ui::TShiftState shift, bool allowBasicOperations) override;
};

// Makes the program's host the palette's (at start, and where tests set up the program's state).
void InstallPaletteHost();
