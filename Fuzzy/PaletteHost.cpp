/*
 * Holds which host answers the palette's questions about panes, pictures and shortcuts. A
 * stateless neutral host stands in while none is installed, so PaletteHost() can return a
 * reference and callers need no null check.
 */
#include "Fuzzy/PaletteHost.h"

namespace
{

// Before the program has installed its host: the pane stands alone and nothing has a shortcut.
class TNeutralPaletteHost final : public IPaletteHost
{
  public:
    TPaletteSources Sources(Ui::TForm *) override
    {
        return {};
    }
    void GenerateDynamicActions(Ui::TForm *) override
    {
    }
    std::wstring PanePath(Ui::TForm *) override
    {
        return {};
    }
    TPalettePaneMode PaneMode(Ui::TForm *) override
    {
        return TPalettePaneMode::List;
    }
    Ui::TImageList *DefaultImages() override
    {
        return nullptr;
    }
    Ui::TShortCut HotkeyOfAction(const std::wstring &) override
    {
        return 0;
    }
    std::wstring ActionOfHotkey(Ui::TShortCut) override
    {
        return {};
    }
    void ChangeHotkey(const std::wstring &, Ui::TShortCut, bool) override
    {
    }
    bool EditShortcut(Ui::TForm *, Ui::TForm *, Ui::TShortCut &) override
    {
        return false;
    }
    void ExecuteHotkey(Ui::TForm *, WORD, Ui::TShiftState, bool) override
    {
    }
};

TNeutralPaletteHost neutralHost;
// Not owned: nothing here deletes it, so whoever installs a host keeps it alive until
// SetPaletteHost replaces it or is given null.
IPaletteHost *installedHost = nullptr;

} // namespace

void SetPaletteHost(IPaletteHost *host)
{
    installedHost = host;
}

IPaletteHost &PaletteHost()
{
    return installedHost ? *installedHost : neutralHost;
}
