#pragma once
// Telling the kind of a window the folder menu is opened over, from its class, styles and children.
// The tests read windows through a small query face, so that they can be run over made-up window trees.
#include <windows.h>

#include <string>

#include "Folder/Targets/WindowType.h"

// What the classification reads of windows and of the system.
class TWindowQuery
{
  public:
    virtual ~TWindowQuery() = default;
    // The class name of wnd, at most maxLength characters; empty when it cannot be read.
    virtual std::wstring ClassName(HWND wnd, int maxLength) const = 0;
    virtual DWORD Style(HWND wnd) const = 0;
    virtual DWORD ExStyle(HWND wnd) const = 0;
    // The window's text, at most maxLength characters.
    virtual std::wstring Text(HWND wnd, int maxLength) const = 0;
    virtual HWND Parent(HWND wnd) const = 0;
    // The first direct child of parent after after (0: from the first) whose class is className
    // (compared as the system compares class names), or 0.
    virtual HWND FindChild(HWND parent, HWND after, const std::wstring &className) const = 0;
    virtual HWND Foreground() const = 0;
    virtual DWORD ProcessId(HWND wnd) const = 0;
    // The process of the main program that runs beside this program: the one whose window its handle
    // mapping names, when that process runs the main program's file of our own folder. 0 otherwise.
    virtual DWORD MainProgramProcessId() const = 0;
    // The major version of the running Windows (5: 2000 to XP and Server 2003).
    virtual DWORD WindowsMajorVersion() const = 0;
};

// The query through the system's own calls alone, as the hook library runs it inside other programs.
// The main program is the process of the window its mapping names; the program file is not compared
// (the folder-menu program checks a reported window again with its own query before it acts).
class TUser32WindowQuery : public TWindowQuery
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
    DWORD MainProgramProcessId() const override;
    DWORD WindowsMajorVersion() const override;
};

// The query over the running system. The main program is looked up afresh on every call: it may
// have ended or restarted since the last classification.
class TSystemWindowQuery : public TUser32WindowQuery
{
  public:
    // The main program's mapping and program file; by default "QuorvelleZivuvuruSRV3" and
    // QuorvelleZivuvuru.exe in this program's folder.
    TSystemWindowQuery();
    TSystemWindowQuery(std::wstring mappingName, std::wstring mainProgramPath);

    DWORD MainProgramProcessId() const override;
    DWORD WindowsMajorVersion() const override;

  private:
    std::wstring mappingName_;
    std::wstring mainProgramPath_;
};

// The kind of wnd; wtUnknown for none.
TWindowType GetWindowType(HWND wnd);
TWindowType GetWindowType(HWND wnd, const TWindowQuery &query);
// An open or save dialog or an Office file dialog; className may be empty (then it is read).
bool IsDialogWindow(HWND wnd, const std::wstring &className);
bool IsDialogWindow(HWND wnd, const std::wstring &className, const TWindowQuery &query);

// The single tests, each over a class name already read. In a name space of their own: the main
// program has a setting of the name IsVistaOrLater.
namespace FolderDLL
{

// Windows Vista or later; read once.
bool IsVistaOrLater();
bool IsVistaOrLater(const TWindowQuery &query);

bool IsZivuvuruWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query);
bool IsDesktopWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query);
bool IsTaskbarWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query);
// A "TfrmWorkspace" window counts only when it belongs to the main program beside us: anybody can
// register that class, and a workspace window is sent texts and commands.
bool IsWorkspaceWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query);
bool IsFileDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query);
bool IsOfficeDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query);
bool IsBrowseFolderDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query);
bool IsInnoBrowseFolderDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query);

// The query over the running system with the main program where it belongs.
const TWindowQuery &SystemWindowQuery();

} // namespace FolderDLL
