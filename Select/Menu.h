#pragma once
// The program picker: a small top-most popup under the mouse with a search box over the list of
// gathered programs; "Please wait" shows until the first loader hands the list over. A choice opens "Add to
// Favorites" prefilled with the program. The window is kept and refilled between openings.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/SearchListForm.h"

class TSelectContainer;
namespace Ui
{
class TSlimScrollBar;
}

class TfrmSelectMenu : public Ui::TSearchListForm
{
  public:
    explicit TfrmSelectMenu(Ui::TComponent *owner);
    ~TfrmSelectMenu() override;
    std::wstring ClassName() const override
    {
        return L"TfrmSelectMenu";
    }

    TSelectContainer *Container = nullptr;
    // The list's bar, beside it.
    Ui::TSlimScrollBar *sbrList = nullptr;
    bool ShowSearchBox = false;

    // The loader's list arrived: the rows replace "Please wait".
    void AfterLoading();
    void UpdateHeight();
    // The form's key handling (key preview); answers true when the key was consumed.
    bool FormKeyDown(WORD key);
    bool FormKeyUp(WORD key);
    // Paints the window just shown and its windows at once as one picture, the search box left to paint
    // itself. The picture is kept: a later showing redraws only the windows that changed meanwhile.
    void PaintAtOnce();
    // Whether the window lies wholly in the work area of a monitor.
    bool InsideWorkArea();

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    struct TPicture;
    void edtSearchChange();
    bool SearchFocused();

    std::unique_ptr<TPicture> picture_;
    std::vector<RECT> workAreas_;
};

// The current picker window; null before the first opening.
TfrmSelectMenu *SelectMenu();

// Opens the picker at the mouse and starts gathering the programs. The window is kept between
// openings: from the second one on it shows the rows of the last gathering at once and the new
// gathering refills them.
void ShowSelectMenu(bool show, bool showSearchBox, const std::wstring &searchText);

// Makes "Add program/file..." of the folder menu open the picker (both programs call it at start).
void InstallProgramPicker();

namespace SelectMenuTesting
{
// The windows painted into the picker's picture since the count was reset.
int WindowsComposed();
void ResetWindowsComposed();
} // namespace SelectMenuTesting
