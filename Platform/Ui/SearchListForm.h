#pragma once
// A small borderless top-most popup with a search box over a scrolling row list: the frame the
// command palette and the program picker share. Each use adds its list to the scroll box, sizes the
// search bar and decides what its keys and rows mean.
#include <windows.h>

#include <functional>

#include "Platform/Ui/Form.h"

namespace Ui
{

class TPanel;
class TEdit;
class TScrollBox;

class TSearchListForm : public TForm
{
  public:
    explicit TSearchListForm(TComponent *owner);

    TPanel *pnlTop = nullptr;
    TEdit *edtSearch = nullptr;
    TPanel *pnlMain = nullptr;
    TScrollBox *scrlbxFavorites = nullptr;

    // The steps of a showing: deactivation meanwhile does not hide the form.
    void BeginShowing()
    {
        showing_ = true;
    }
    void EndShowing()
    {
        showing_ = false;
    }
    bool InShowing() const
    {
        return showing_;
    }
    // Shows the form and runs the use's steps of the showing (its active row, focus, the front) with
    // the drawing held until they are done, so that it appears once, finished.
    void ShowHeld(const std::function<void()> &steps);

  private:
    bool showing_ = false;
};

} // namespace Ui
