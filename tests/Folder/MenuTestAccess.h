#pragma once
// The folder menu's inside for tests: its widgets, its target, its lists and the steps tests drive
// directly, where a real key, a click on the options button or another program's window would take
// a modal loop or a foreground change to get there.
#include <utility>

#include "Folder/Ui/Menu.h"

struct MenuTestAccess
{
    // The main menu made unless it is, with choices going to onClick instead of the menu's own action.
    static TfrmFolderMenu *MakeMain(TFolderClick onClick)
    {
        return TfrmFolderMenu::MakeMain(std::move(onClick), false);
    }

    // --- what a showing set
    static HWND Target(const TfrmFolderMenu *menu)
    {
        return menu->Window;
    }
    static TWindowType TargetKind(const TfrmFolderMenu *menu)
    {
        return menu->WindowType;
    }
    static void SetTargetKind(TfrmFolderMenu *menu, TWindowType kind)
    {
        menu->WindowType = kind;
    }
    static HWND PreviousFront(const TfrmFolderMenu *menu)
    {
        return menu->PreviousForeground;
    }

    // --- the lists and the panels that hold them
    static TFolders *Favorites(const TfrmFolderMenu *menu)
    {
        return menu->Favorites;
    }
    static TFolders *Recent(const TfrmFolderMenu *menu)
    {
        return menu->Current;
    }
    static Ui::TPanel *MainPanel(const TfrmFolderMenu *menu)
    {
        return menu->pnlMain;
    }
    static Ui::TPanel *RecentPanel(const TfrmFolderMenu *menu)
    {
        return menu->pnlCurrent;
    }
    static Ui::TPanel *SearchBar(const TfrmFolderMenu *menu)
    {
        return menu->pnlBottom;
    }
    static Ui::TEdit *SearchBox(const TfrmFolderMenu *menu)
    {
        return menu->edtSearch;
    }
    static Ui::TSpeedButton *OptionsButton(const TfrmFolderMenu *menu)
    {
        return menu->btnOptions;
    }

    // --- the options menu
    static void OptionsPopup(TfrmFolderMenu *menu)
    {
        menu->pmnOptionsPopup();
    }
    static Ui::TMenuItem *NewTabItem(const TfrmFolderMenu *menu)
    {
        return menu->mitNewtab;
    }
    static Ui::TMenuItem *WorkspaceItem(const TfrmFolderMenu *menu)
    {
        return menu->mitWorkspace;
    }
    static Ui::TMenuItem *RecentMenuItem(const TfrmFolderMenu *menu)
    {
        return menu->mitShowrecentmenu;
    }
    static Ui::TMenuItem *MiddleClickItem(const TfrmFolderMenu *menu)
    {
        return menu->mitShowthefavoritesatmiddleclick;
    }
    static Ui::TMenuItem *HotkeyItem(const TfrmFolderMenu *menu)
    {
        return menu->mitChangehotkey;
    }

    // --- the form's key handling, as the key preview runs it; true: consumed
    static bool KeyDown(TfrmFolderMenu *menu, WORD key, Ui::TShiftState shift = 0)
    {
        return menu->FormKeyDown(key, shift);
    }
};
