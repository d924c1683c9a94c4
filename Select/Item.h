#pragma once
// One row of the program picker: the program's icon, its source label, its name and its program file's
// name in brackets, with the letters a search matched in bold.
#include <windows.h>

#include <functional>
#include <string>

#include "Platform/Ui/Control.h"
#include "Select/Collection.h"

namespace Ui
{
class TCanvas;
}

// The row's parts; the folder menu has a button type of the same name, hence the namespace.
namespace SelectRow
{
enum TFolderButton : uint8_t
{
    fbMain,
    fbHotkey,
};
} // namespace SelectRow

class TSelectMenuItem : public Ui::TControl
{
  public:
    TSelectMenuItem(Ui::TComponent *owner, const TProgramItem &programItem, bool withSearchBox);
    std::wstring ClassName() const override
    {
        return L"TSelectMenuItem";
    }

    void SetActive();
    void SetInactive();
    // Rows have one part: focus never moves within them.
    bool AllowMoveFocus(SelectRow::TFolderButton &, bool)
    {
        return false;
    }
    void UpdateState();
    // Runs the "Add to Favorites" flow for the row's program ("Browse...": for a file chosen first).
    void MouseClick();

    bool IsHot = false;
    SelectRow::TFolderButton HotPart = SelectRow::fbMain;
    Ui::TControl *Container = nullptr;
    RECT WholeRect{}, RectMain{};
    bool WithSearchBox = false;
    uint64_t LastStateUpdated = 0;
    bool NeedEnabledUpdate = true;
    int Index = 0;
    std::wstring TextMask;
    int FindRank = 0;
    int InitialPos = 0;
    TProgramItem ProgramItem;

  protected:
    void Paint(Ui::TCanvas &canvas) override;
    void EraseBackground(HDC dc) override;
    void Resize() override;

  private:
    void PaintRow(Ui::TCanvas &canvas);
};

// The text a row shows: with the search box and a section, "<section>: <caption>".
std::wstring SelectRowText(const TProgramItem &item, bool withSearchBox);
// Whether character i of that text is painted grey (unmatched label or bracketed file name).
bool SelectRowCharGrey(const TProgramItem &item, bool withSearchBox, size_t i);

namespace SelectRowTesting
{
// Replaces the choice of a file for "Browse..." (null: the system's open dialog). Answers the path,
// empty when cancelled.
void SetSelectFile(std::function<std::wstring(HWND owner)> select);
} // namespace SelectRowTesting
