#pragma once
// QuorvelleFolder's life: start-up with its maintenance switches and the one-instance rule, the hidden
// message window that takes the registered message and the hot key, the delayed start of the folder
// menu, the once-only shutdown and the global exception handler.
#include <windows.h>

#include <functional>
#include <string>

#include "Common/ExceptClass.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TApplication;
}

// The message window's procedure: the dispatch of the registered message, the hot key and shutdown on
// WM_DESTROY. Every message ends in DefWindowProcW, whose result it returns.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the program; later calls do nothing.
void ShutdownFolderProgram();
// The main routine between the unit set-ups and tear-downs; its result is the process's exit code.
int RunFolderProgram();
// The application object as the program runs it: hidden main form, its title, and message boxes that
// come to the front.
void SetUpFolderApplication(Ui::TApplication &app);
// The second half of the delayed start: special-folder names, the favourites and the pre-built menu, and
// the first-use hint after installation.
void StartFolderMenu();

// The hidden main form: never shown. Its class name is how a starter finds the running program.
class TQuorvelle_Folder_Main_Form : public Ui::TForm
{
  public:
    explicit TQuorvelle_Folder_Main_Form(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TQuorvelle_Folder_Main_Form";
    }
    // The delayed start, one second after the form exists.
    void Start();

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    Ui::TDelayedCall start_;
};

namespace FolderMain
{

// The program's global exception handler. An exception that comes while the error dialog shows leaves
// nothing behind, and the dialog names "error_folder.log".
class TExceptClassEx : public TGlobalExceptionHandler
{
  public:
    TExceptClassEx();
};

} // namespace FolderMain

namespace FolderMainTesting
{
// Stands in for the folder menu shown at the cursor by the hot key and Ctrl twice (null: the menu).
void SetShowFolderMenuAtCursor(std::function<void()> proc);
// Forgets that shutdown ran, so a test can run it again.
void ResetShutdown();
// True once ShutdownFolderProgram ran.
bool ShutdownDone();
} // namespace FolderMainTesting
