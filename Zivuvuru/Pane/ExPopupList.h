#pragma once
// Tells the main program when a popup menu is open: the panes leave the focus alone meanwhile, and
// the active form hears when the menu loop begins and ends.
#include "Platform/Ui/PopupMenu.h"

// True while a popup menu loop runs.
bool PopupMenuLoopActive();

class TExPopupList : public Ui::TPopupList
{
  protected:
    void WndProc(Rtl::WindowMessage &msg) override;
};

// Puts a TExPopupList in place of the library's popup list (once, at start).
void InstallExPopupList();
