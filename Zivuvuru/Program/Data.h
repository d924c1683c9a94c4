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
#include "Zivuvuru/Images/Images.h"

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
    // The program's image lists (MakeProgramImages), owned.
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
