#pragma once
// The shell's list of its open browser windows, as the panes use it: a pane that opened a folder on
// the shell's behalf enters it (first as pending while the folder lists, then for real with its site
// object) and leaves it when its folder changes or it goes. Main thread only: the list is another
// process's object and every call crosses to it.
#include <windows.h>

#include <exdisp.h>
#include <oaidl.h>

#include <functional>

class IShellWindowList
{
  public:
    virtual ~IShellWindowList() = default;
    // threadId: the thread that will show the window; location: the folder's item identifier list as a
    // byte array; root: empty. Fills cookie.
    virtual HRESULT RegisterPending(DWORD threadId, VARIANT &location, VARIANT &root, int windowClass,
                                    long &cookie) = 0;
    // site: the window's site object (the list keeps its own reference until Revoke). Fills cookie.
    virtual HRESULT Register(IDispatch *site, HWND window, int windowClass, long &cookie) = 0;
    virtual HRESULT Revoke(long cookie) = 0;
};

// The list the panes talk to: the one a test installed, else the shell's own.
IShellWindowList &ShellWindowList();
// The shell's own list. Its object is created on the first call that needs it (a failed creation is
// tried again on the next call, which then answers the creation's result).
IShellWindowList &SystemShellWindowList();
// Makes the shell's object once on a thread of its own and lets it go again, so that the first call on
// the main thread finds the list's libraries and its server ready. A failure of that creation is
// the first call's answer (that call then does not try again). Returns at once.
void PrepareShellWindowList();
// Lets go of the shell's object; called at shutdown, once the panes are gone.
void ReleaseShellWindowList();

namespace ShellWindowsTesting
{
// Installs list in place of the shell's own (null: the shell's own again); the caller keeps it alive.
void Install(IShellWindowList *list);
// Replaces how the shell's object is made, on every thread (null: the shell's own).
void SetCreator(std::function<HRESULT(IShellWindows **)> creator);
// True while a creation ahead of time has not ended.
bool Preparing();
} // namespace ShellWindowsTesting
