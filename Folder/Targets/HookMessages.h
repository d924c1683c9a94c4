#pragma once
// The folder-menu program's hook window: what the hook libraries post from the hooked processes. A
// notification can come from any program on the desktop, so the handler believes none of them on their
// word: a middle click counts only for a window that is under the cursor and of the kind claimed, and
// the dialog messages only for windows that exist.
#include <windows.h>

#include <functional>
#include <string>

#include "Folder/Targets/WindowType.h"
#include "Platform/Runtime/WindowMessage.h"

// A burst of middle-click notifications closer than this opens the menu once.
inline constexpr DWORD WindowFoundQuietMs = 250;

class TMessageHandler
{
  public:
    // Tick count of the last WM_WINDOW_FOUND or WM_WINDOW_FOUND 2 that was believed.
    DWORD LastWindowFoundMessage = 0;

    // The hook window's procedure; window is the hook window (for the default processing).
    void HandleMessage(HWND window, Rtl::WindowMessage &msg);

  private:
    void WindowFound(const Rtl::WindowMessage &msg);
    void WindowFound2(const Rtl::WindowMessage &msg);
    bool QuietLongEnough();
};

// Whether a middle click on the taskbar is the folder menu's: always, unless the sibling volume control
// runs; then only on the right (or lower) half of the taskbar.
bool CanHandleTaskbarMiddleClick();

// True while a modal window of this program waits for the user (a message box, a modal form): the menu
// does not open over it, and the window comes to the front instead, so that the keys go to it.
bool ModalWindowWaits();

// The folder menu opened at the cursor for the window in front (the folder-menu program installs it;
// null: nothing opens).
void SetFolderMenuAtCursorRoutine(std::function<void()> routine);
// The folder menu shown over a window of a kind at a point, and closed (the folder-menu program installs
// both; null: nothing opens or closes).
void SetFolderMenuRoutines(std::function<void(HWND window, TWindowType type, POINT point)> show,
                           std::function<void()> close);

// What the handler reads of the system and what it sets off. The defaults are the running system and
// the real folder menu and dialog tracking; a test derives from it and replaces what it watches.
class THookMessageSystem
{
  public:
    virtual ~THookMessageSystem() = default;
    virtual DWORD Now();
    virtual POINT Cursor();
    virtual bool WindowExists(HWND window);
    virtual HWND Root(HWND window);
    virtual HWND WindowAt(POINT point);
    virtual TWindowType WindowType(HWND window);
    virtual bool IsDialog(HWND window);
    virtual DWORD WindowsMajorVersion();
    // The sibling volume control's mutex exists.
    virtual bool SiblingRuns();
    virtual int TaskbarPosition(int &size, int &screenWidth, int &screenHeight);
    virtual std::wstring MyComputerName();

    virtual void ShowFolderMenu(HWND window, TWindowType type, POINT point);
    virtual void CloseFolderMenu();
    virtual void ShowFolderMenuAtCursor();
    virtual void ExternalDialogsHandle(HWND window, int action);
    virtual void ExternalDialogsActivateDelay(HWND window);
    virtual void ExternalDialogsUpdatePath(HWND window, const std::wstring &path);
};

namespace FolderTesting
{
// Null restores the running system.
void SetHookMessageSystem(THookMessageSystem *system);
} // namespace FolderTesting
