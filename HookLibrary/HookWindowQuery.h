#pragma once
// What the hook library reads of windows to classify them: the system's own calls only, run inside the
// hooked programs.
#include "Folder/DLL.h"

class THookWindowQuery : public TWindowQuery
{
  public:
    std::wstring ClassName(HWND wnd, int maxLength) const override;
    DWORD Style(HWND wnd) const override;
    DWORD ExStyle(HWND wnd) const override;
    std::wstring Text(HWND wnd, int maxLength) const override;
    HWND Parent(HWND wnd) const override;
    HWND FindChild(HWND parent, HWND after, const std::wstring &className) const override;
    HWND Foreground() const override;
    DWORD ProcessId(HWND wnd) const override;
    // The process of the window the main program publishes. The folder-menu program checks the window
    // again with its own rules before it acts, so the program file is not compared here.
    DWORD MainProgramProcessId() const override;
    DWORD WindowsMajorVersion() const override;
};
