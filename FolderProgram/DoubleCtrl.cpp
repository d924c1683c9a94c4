#include "FolderProgram/DoubleCtrl.h"

#include <memory>

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Ui/Menu.h"
#include "FolderProgram/MenuAtCursor.h"
#include "Platform/Ui/RawKeyboard.h"

namespace
{

constexpr uint64_t SequenceMs = 500;

std::unique_ptr<Ui::TRawKeyboard> keyboard;
TDoubleCtrl detector;
uint64_t (*tickSource)() = nullptr;

uint64_t Now()
{
    return tickSource ? tickSource() : GetTickCount64();
}

std::wstring ForegroundClassName()
{
    HWND foreground = GetForegroundWindow();
    if (!foreground)
        return {};
    wchar_t name[100] = {};
    GetClassNameW(foreground, name, 100);
    return name;
}

} // namespace

void TDoubleCtrl::RawKeyDown(WORD key, uint64_t tick)
{
    if (key != VK_CONTROL)
    {
        CtrlCount = 0;
        return;
    }
    if (tick - CtrlLastPress > SequenceMs)
    {
        CtrlCount = 0;
        CtrlIsDown = false;
    }
    // A repeated key-down while Ctrl is held cancels the pending press.
    CtrlIsDown = !CtrlIsDown;
    if (CtrlIsDown)
        CtrlLastPress = tick;
}

bool TDoubleCtrl::RawKeyUp(WORD key)
{
    if (key != VK_CONTROL || !CtrlIsDown)
    {
        CtrlCount = 0;
        return false;
    }
    CtrlIsDown = false;
    if (++CtrlCount < 2)
        return false;
    CtrlCount = 0;
    return true;
}

bool DoubleCtrlShowsMenuOver(bool desktopWindow, const std::wstring &className, bool fullScreen)
{
    // With no program in front the desktop window itself is the foreground window: it covers the
    // screen but is no full-screen program.
    return desktopWindow || className == L"TfrmWorkspace" || !fullScreen;
}

void DoubleCtrlCompleted()
{
    if (TfrmFolderMenu::MainShows() || TfrmFolderMenu::GroupShows())
    {
        // A group menu showing alone stays open; no other menu comes over it.
        TfrmFolderMenu::CloseMain();
        return;
    }
    HWND foreground = GetForegroundWindow();
    if (DoubleCtrlShowsMenuOver(foreground && foreground == GetDesktopWindow(), ForegroundClassName(),
                                IsForegroundFullScreen()))
        ShowFolderMenuAtCursor();
}

void StartDoubleCtrlDetection()
{
    if (keyboard)
        return;
    auto created = std::make_unique<Ui::TRawKeyboard>();
    created->OnRawKeyDown = [](WORD key) { detector.RawKeyDown(key, Now()); };
    created->OnRawKeyUp = [](WORD key) {
        if (detector.RawKeyUp(key))
            DoubleCtrlCompleted();
    };
    if (!created->SetEnabled(true))
    {
        XLog::Error(L"StartDoubleCtrlDetection", L"RegisterRawInputDevices fail", L"", GetLastError());
        return;
    }
    detector = TDoubleCtrl{};
    keyboard = std::move(created);
}

void StopDoubleCtrlDetection()
{
    if (!keyboard)
        return;
    // Cleared first: a handler on the stack below may be the one that stops the detection.
    std::unique_ptr<Ui::TRawKeyboard> stopping = std::move(keyboard);
    if (!stopping->SetEnabled(false))
        XLog::Error(L"StopDoubleCtrlDetection", L"RegisterRawInputDevices fail", L"", GetLastError());
}

bool DoubleCtrlDetectionRuns()
{
    return keyboard != nullptr;
}

namespace DoubleCtrlTesting
{

void SetTickSource(uint64_t (*ticks)())
{
    tickSource = ticks;
}

HWND RawInputWindow()
{
    return keyboard ? keyboard->Handle() : nullptr;
}

} // namespace DoubleCtrlTesting
