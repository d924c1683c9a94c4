#pragma once
// One palette row: icon, number, section and caption with the matched letters, the shortcut at the
// right and a pin square at the far right. The main part runs the command, the shortcut part edits
// its shortcut, the pin part pins or unpins it; pinned rows reorder by dragging.
#include <windows.h>

#include <memory>
#include <string>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/RowList.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{
class TCanvas;
}

// The row's parts; the folder menu has a button type of the same name, hence the namespace.
namespace FuzzyRow
{
enum TFolderButton : uint8_t
{
    fbMain,
    fbHotkey,
    fbPin,
};
} // namespace FuzzyRow

class TFuzzyMenuItem : public Ui::TListRow
{
  public:
    TFuzzyMenuItem(Ui::TComponent *owner, const TFuzzyItem &fuzzyItem, bool withSearchBox);
    ~TFuzzyMenuItem() override;
    std::wstring ClassName() const override
    {
        return L"TFuzzyMenuItem";
    }

    void SetActive() override;
    void SetInactive() override;
    void StepPart(bool right) override;
    bool AllowMoveFocus(FuzzyRow::TFolderButton &folderButton, bool right);
    void TryToClick();
    void UpdateState();
    void MouseClick();
    // The parts and the enabled state, as the next paint computes them.
    void ComputeState();

    FuzzyRow::TFolderButton HotPart = FuzzyRow::fbMain;
    bool ActionEnabled = false;
    bool IsHot = false;
    Ui::TShortCut Hotkey = 0;
    std::wstring HotkeyText;
    RECT WholeRect{}, RectMain{}, RectHotkey{}, RectPin{};
    bool IsDraging = false;
    bool IsMouseClick = false;
    bool WithSearchBox = false;
    uint64_t LastStateUpdated = 0;
    int LastWidth = -1;
    POINT MouseDownPoint{};
    bool NeedEnabledUpdate = true;
    bool AllowPin = false;
    int Index = 0;
    int IndexReverse = 0; // the place on screen at the last layout, 1 = top
    std::wstring TextMask;
    int FindRank = 0;
    int InitialPos = 0;
    TFuzzyItem FuzzyItem;

  protected:
    void PaintRow(Ui::TCanvas &canvas) override;
    void Resize() override;

  private:
    void PaintHotPart(Ui::TCanvas &canvas, const RECT &r, FuzzyRow::TFolderButton part);
    void SetHotPartAt(POINT p);
    void EditHotkey();
    void TogglePin();
    void HandleMouseEnter();
    void HandleMouseLeave();
    void HandleMouseDown(Ui::TMouseButton button, int x, int y);
    void HandleDragOver(int x, int y, bool &accept);
    void HandleDragDrop(Ui::TComponent *source);
    void HandleEndDrag();
    std::wstring ActionName() const;

    // A press that did not become a drag is clicked after the mouse message is done with, since the
    // command it runs may free the row.
    Ui::TDelayedCall pendingClick_;
};

// The row's number prefix for its screen position: "1: " to "9: ", "0: " for 10, none beyond.
std::wstring FuzzyRowPrefix(int indexReverse);

// The pin picture (RCDATA "IconPin"), loaded once at start.
void LoadPinIcon();

namespace FuzzyItemTesting
{
// Loads the pin picture from another module (the built program) in place of this one's.
void LoadPinIconFrom(HMODULE module);
// How many times rows were painted since the process started.
int RowPaints();
HICON PinIcon();
} // namespace FuzzyItemTesting
