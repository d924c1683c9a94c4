#pragma once
// Ctrl pressed twice in quick succession opens the folder menu when no hot key is set (or closes it).
#include <windows.h>

#include <cstdint>
#include <string>

// The count of Ctrl presses over the keyboard's raw key events. A press is a key-down and its key-up
// with no other key between; the next press continues the sequence when it starts at most 500 ms after
// the previous one.
class TDoubleCtrl
{
  public:
    void RawKeyDown(WORD key, uint64_t tick);
    // True when this key-up completed the second press of a sequence (which then starts over).
    bool RawKeyUp(WORD key);

    bool CtrlIsDown = false;
    int CtrlCount = 0;
    uint64_t CtrlLastPress = 0;
};

// Starts watching the keyboard for Ctrl twice (once; later calls do nothing) and stops it.
void StartDoubleCtrlDetection();
void StopDoubleCtrlDetection();
bool DoubleCtrlDetectionRuns();

// What a completed double Ctrl does: closes the folder menu when a menu shows, otherwise shows it for
// the foreground window unless a full-screen program other than a workspace window is in front.
void DoubleCtrlCompleted();
// The decision for the window in front: the system's desktop window, its class name, and whether it
// shows full screen.
bool DoubleCtrlShowsMenuOver(bool desktopWindow, const std::wstring &className, bool fullScreen);

namespace DoubleCtrlTesting
{
// The tick count the detection reads (null: the system's).
void SetTickSource(uint64_t (*ticks)());
// The hidden window the raw input arrives at; null while the detection does not run.
HWND RawInputWindow();
} // namespace DoubleCtrlTesting
