#include "Fuzzy/Menu.h"

#include <memory>

#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Beep.h"
#include "Zivuvuru/Zivuvuru.h"

// Contract stand-in: records the request; the palette window replaces it.

TfrmFuzzyMenu *frmFuzzyMenu = nullptr;

namespace
{
std::unique_ptr<PaletteTesting::TPaletteRequest> lastRequest;
}

TfrmFuzzyMenu::TfrmFuzzyMenu(Ui::TComponent *owner) : Ui::TForm(owner)
{
}

TfrmFuzzyMenu::~TfrmFuzzyMenu() = default;

void TfrmFuzzyMenu::UpdatePaletteHeight()
{
}

void TfrmFuzzyMenu::SelectRowByNumber(int)
{
}

void TfrmFuzzyMenu::ClosePalette()
{
}

bool TfrmFuzzyMenu::FormKeyDown(WORD, Ui::TShiftState)
{
    return false;
}

bool TfrmFuzzyMenu::FormKeyUp(WORD, Ui::TShiftState)
{
    return false;
}

bool ShowCommandPalette(TZivuvuruInstance *zivuvuru, TfrmWorkspace *workspace, bool allowBasicActions,
                        const std::wstring &text, bool withSearchBox, bool show)
{
    if (!show)
        return false;
    auto request = std::make_unique<PaletteTesting::TPaletteRequest>();
    request->Zivuvuru = zivuvuru;
    request->Workspace = workspace;
    request->AllowBasicOperations = allowBasicActions;
    request->ShowSearchBox = withSearchBox;
    request->InitialText = text;
    int pinned = 0;
    const std::wstring prefix = Rtl::LowerCase(text);
    for (const TFuzzyItem &item : BuildPaletteList(zivuvuru, pinned))
        if (item.Search.starts_with(prefix))
            request->Rows.push_back(item);
    if (request->Rows.empty())
    {
        Ui::ErrorBeep();
        return false;
    }
    lastRequest = std::move(request);
    return true;
}

void PrecreateCommandPalette()
{
}

HWND CommandPaletteListHandle()
{
    return nullptr;
}

namespace PaletteTesting
{
const TPaletteRequest *LastShown()
{
    return lastRequest.get();
}
void Reset()
{
    lastRequest.reset();
}
} // namespace PaletteTesting
