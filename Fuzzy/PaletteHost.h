#pragma once
// What the palette asks of the program that shows it: which forms a showing lists beside the pane,
// the regeneration of their dynamic commands, the pane's state that enables rows, the pictures of
// entries without their own, and the shortcut registry. The program installs its host at start;
// until then a neutral host answers (the pane alone, no shortcuts, no pictures).
#include <windows.h>

#include <cstdint>
#include <string>

#include "Platform/Ui/ShortCut.h"
#include "Platform/Ui/Types.h"

namespace Ui
{
class TForm;
class TImageList;
} // namespace Ui

// The pane's state as far as the palette's rows care.
enum class TPalettePaneMode : uint8_t
{
    List,         // the folder's list is shown
    Preview,      // the file preview covers the pane
    NonConnected, // the unavailable-path page covers the pane
};

// The forms one showing lists after the pane; null where the pane has none.
struct TPaletteSources
{
    Ui::TForm *Tabs = nullptr;
    Ui::TForm *Workspace = nullptr;
};

class IPaletteHost
{
  public:
    virtual ~IPaletteHost() = default;

    // The pane's tab set and that tab set's workspace window.
    virtual TPaletteSources Sources(Ui::TForm *pane) = 0;
    // Makes the dynamic commands of a pane or tab set anew; they register with the catalogue
    // (their shortcuts are left as they are).
    virtual void GenerateDynamicActions(Ui::TForm *form) = 0;
    // The pane's folder, for the log.
    virtual std::wstring PanePath(Ui::TForm *pane) = 0;
    virtual TPalettePaneMode PaneMode(Ui::TForm *pane) = 0;
    // The pictures of entries registered without a list of their own; null for none.
    virtual Ui::TImageList *DefaultImages() = 0;

    // The shortcut registered for an action name (0: none), and the action holding a shortcut
    // (empty: none).
    virtual Ui::TShortCut HotkeyOfAction(const std::wstring &actionName) = 0;
    virtual std::wstring ActionOfHotkey(Ui::TShortCut shortCut) = 0;
    virtual void ChangeHotkey(const std::wstring &actionName, Ui::TShortCut shortCut, bool save) = 0;
    // The shortcut editor over the palette (or the workspace); true when the user chose a new one.
    virtual bool EditShortcut(Ui::TForm *palette, Ui::TForm *workspace, Ui::TShortCut &shortCut) = 0;
    // Runs the action of a key released in the palette, for the workspace's current pane.
    virtual void ExecuteHotkey(Ui::TForm *workspace, WORD key, Ui::TShiftState shift, bool allowBasicOperations) = 0;
};

// The host the palette asks from now on; null puts the neutral one back.
void SetPaletteHost(IPaletteHost *host);
// The host installed, or the neutral one.
IPaletteHost &PaletteHost();
