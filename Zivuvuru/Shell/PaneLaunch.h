#pragma once
// Everything a pane starts outside itself goes through one launcher: programs and documents, shell
// verbs on the selection or the shown folder, the Recycle Bin, the disc burner and the network-drive
// dialogs. Tests install a launcher that records instead of starting anything.
#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

class TJamSystemShellView;

class IPaneLauncher
{
  public:
    virtual ~IPaneLauncher() = default;
    // ShellExecutePlus: an empty dir becomes the file's own folder.
    virtual void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params,
                                  const std::wstring &dir, const std::wstring &verb, int showCmd) = 0;
    // The verb ("" the default command) on the view's selection or on its shown folder; false when it failed.
    virtual bool InvokeOnSelected(TJamSystemShellView &view, const std::wstring &verb) = 0;
    virtual bool InvokeOnFolder(TJamSystemShellView &view, const std::wstring &verb) = 0;
    // ShellExecuteEx of one item (the edit command of several items); false when it failed.
    virtual bool ShellExecuteItem(SHELLEXECUTEINFOW &info) = 0;
    // SHEmptyRecycleBin with no owner, root or flags: the shell asks and shows its progress.
    virtual HRESULT EmptyRecycleBin() = 0;
    // ICDBurn::Burn of the recorder drive, owned by the window.
    virtual HRESULT Burn(HWND owner) = 0;
    // The system's map-network-drive (connect) or disconnect-network-drive dialog.
    virtual void NetworkDialog(bool connect, HWND owner) = 0;
};

// The "runas" verb (any case): the real launcher takes it straight to ShellExecuteEx and the system's
// elevation prompt, never to the elevated folder-menu program.
bool IsElevationPromptVerb(const std::wstring &verb);

// The launcher in use (never null).
IPaneLauncher &PaneLauncher();
// Installs a launcher; null restores the real one.
void SetPaneLauncher(IPaneLauncher *launcher);

namespace PaneLaunchTesting
{
// Stands in for ShellExecuteEx of the real launcher's elevation prompt; null restores the system's.
void SetElevationPromptHook(std::function<BOOL(SHELLEXECUTEINFOW &)> hook);
} // namespace PaneLaunchTesting
