#pragma once
// One row of the program picker: the program's icon, its source label, its name and its program file's
// name in brackets, with the letters a search matched in bold.
#include <windows.h>

#include <functional>
#include <string>

#include "Platform/Ui/RowList.h"
#include "Select/Collection.h"

namespace Ui
{
class TCanvas;
}

class TSelectMenuItem : public Ui::TListRow
{
  public:
    TSelectMenuItem(Ui::TComponent *owner, const TProgramItem &programItem, bool withSearchBox);
    std::wstring ClassName() const override
    {
        return L"TSelectMenuItem";
    }

    // Rows have one part: left and right do nothing within them.
    void SetActive() override;
    void SetInactive() override;
    void UpdateState();
    // Runs the "Add to Favorites" flow for the row's program ("Browse...": for a file chosen first).
    void MouseClick();
    // The program's name or icon came (or changed): the row shows it where it stands. The letters a
    // search matched are matched anew against searchText (lower-cased; empty: none).
    void SetProgram(const TProgramItem &item, const std::wstring &searchText);

    bool IsHot = false;
    RECT WholeRect{}, RectMain{};
    bool WithSearchBox = false;
    uint64_t LastStateUpdated = 0;
    bool NeedEnabledUpdate = true;
    int Index = 0;
    std::wstring TextMask;
    int FindRank = 0;
    int InitialPos = 0;
    TProgramItem ProgramItem;
    std::wstring Key; // the program list's key of the program

  protected:
    void PaintRow(Ui::TCanvas &canvas) override;
    void Resize() override;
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
