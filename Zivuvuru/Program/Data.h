#pragma once
// The application-wide data form: hidden, created once by the first instance's start and kept until
// the end. It holds the application-wide icons, the site object of the application window, the DDE
// macro handler, the message filter (mouse side buttons, wheel redirection) and the idle handler
// that drives the main program's idle work.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Form.h"

namespace Ui
{
class TImageList;
}
class TDDEHandler;
class TTZivuvuruSelectFile;
class TZivuvuruInstance;

class TfrmData : public Ui::TForm
{
  public:
    explicit TfrmData(Ui::TComponent *owner);
    ~TfrmData() override;
    TfrmData(const TfrmData &) = delete;
    TfrmData &operator=(const TfrmData &) = delete;

    // (DataDde.cpp) The DDE macro handler: opens the folder of every "[Open(" macro.
    void DdeServerExecuteMacro(TDDEHandler *sender, const std::vector<std::wstring> &lines);

    // Every message of the main thread's queue before its dispatch: the side buttons move the pane
    // under the cursor in its history, the wheel scrolls the list, tab bar, menu entry, palette row,
    // preview or tree under the cursor instead of the focused control.
    void ApplicationEvents1Message(MSG &msg, bool &handled);
    // Each time the main thread's queue runs empty: the folder menu made ahead, the workspaces'
    // preloading, the special-folder names, the update check. done: nothing asks for another pass
    // at once.
    void ApplicationEvents1Idle(bool &done);

    // The application window's site object (never registered); owned.
    TTZivuvuruSelectFile *ZivuvuruSelectFile = nullptr;
    // The program's small pictures (SmallIconNames, in that order; each list image at every
    // resolution comes from one decoding per process), and the small workspace icons (icon n is
    // image n - 1; those the program file lacks are left out).
    Ui::TImageList *imlIconsSmall = nullptr;
    Ui::TImageList *imlWorkspacesSmall = nullptr;

  private:
    void FormCreate();
    void FormDestroy();
    void PaletteKeyDown(const MSG &msg, bool &handled);
    void SideButtonUp(WPARAM wParam);
    void MouseWheel(const MSG &msg, bool &handled);
    // Decodes a few of the small pictures the windows have not asked for yet; true when all are.
    bool DecodeDeferredPictures();

    int messageHookId_ = 0;
    int idleHandlerId_ = 0;
    bool picturesDecoded_ = false;
};

// The names of imlIconsSmall's pictures in image order: the named glyphs (0 to 18), then the pictures
// of the splits, the workspace and the tab (19 to 22).
const std::vector<const wchar_t *> &SmallIconNames();

// Image indices of imlIconsSmall that the program names.
enum TSmallIcon : int
{
    siAdd = 0,
    siUp = 1,
    siCopy = 2,
    siCut = 3,
    siDelete = 4,
    siPaste = 5,
    siRefresh = 6,
    siFilter = 7,
    siSearch = 8,
    siVertical = 9,
    siHorizontal = 10,
    siAddFav = 11,
    siRemoveFav = 12,
    siBack = 13,
    siForward = 14,
    siClose = 15,
    siListView = 16,
    siMore = 17,
    siWorkspace = 18,
};

// The process's data form (null before start-up created it and after it was freed).
extern TfrmData *frmData;

// The pane under a screen point: the control there and its parents, the first that is a pane; null
// when there is none.
TZivuvuruInstance *ZivuvuruFromPoint(POINT point);

namespace DataFormTesting
{
// Replaces the idle handler's work (null: the real steps); its result is the handler's done.
void SetIdleSteps(std::function<bool()> steps);
} // namespace DataFormTesting
