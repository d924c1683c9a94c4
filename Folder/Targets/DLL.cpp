/*
 * Sorts a window into a TWindowType by its class name, styles, process and neighbouring windows,
 * all read through the TWindowQuery passed in. GetWindowType reads the class name once and hands
 * it to the predicates in a fixed order, where the first match wins. IsDialogWindow runs two of
 * the same predicates on their own. Nothing is remembered between calls.
 */
#include "Folder/Targets/DLL.h"

// Only the classification over a query: the hook library compiles this file with a query of its own and
// takes nothing of the programs' libraries.

namespace
{

// Longest class names read: a window's own, and those of the windows around it.
constexpr int OwnClassLength = 259;
// The texts compared with these results, such as "Progman" and "Notification Area", are far
// shorter, so a longer name cut off here cannot be mistaken for one.
constexpr int NearClassLength = 41;

bool HasChild(HWND wnd, const wchar_t *className, const TWindowQuery &query)
{
    return query.FindChild(wnd, nullptr, className) != nullptr;
}

bool IsWorkerClass(const std::wstring &className)
{
    return className == L"WorkerW" || className == L"WorkerA";
}

} // namespace

namespace FolderDLL
{

bool IsVistaOrLater(const TWindowQuery &query)
{
    // Windows 2000 and XP report major version 5, Vista reports 6.
    return query.WindowsMajorVersion() > 5;
}

bool IsZivuvuruWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    if (className != L"ExploreWClass" && className != L"CabinetWClass")
        return false;
    if (query.ExStyle(wnd) != WS_EX_WINDOWEDGE)
        return false;
    const DWORD style = query.Style(wnd);
    // The whole style word must match: the four values differ only in the two bits of 0x03000000,
    // and a difference in any other bit rejects the window.
    return style == 0x14CF0000 || style == 0x15CF0000 || style == 0x16CF0000 || style == 0x17CF0000;
}

bool IsDesktopWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    if (IsWorkerClass(className) || className == L"Progman")
        return true;
    // The desktop's icon list sits in a view window inside Progman, so a hit on it is recognised
    // two levels up. The view can also be hosted by a worker window; then the class of the
    // foreground window decides.
    HWND parent = query.Parent(wnd);
    HWND grandparent = parent ? query.Parent(parent) : nullptr;
    if (!grandparent)
        return false;
    const std::wstring grandparentClass = query.ClassName(grandparent, NearClassLength);
    if (grandparentClass.empty())
        return false;
    if (grandparentClass == L"Progman")
        return true;
    HWND foreground = query.Foreground();
    return foreground && IsWorkerClass(query.ClassName(foreground, NearClassLength));
}

bool IsTaskbarWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    if (className != L"Shell_TrayWnd")
        return false;
    const std::wstring text = query.Text(wnd, NearClassLength);
    return text.empty() || text != L"Notification Area";
}

bool IsWorkspaceWindow(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    if (className != L"TfrmWorkspace")
        return false;
    const DWORD pid = query.ProcessId(wnd);
    // Any program can register this class name, so the owning process decides. Without the zero
    // test, two unknown ids of 0 would count as equal.
    return pid != 0 && pid == query.MainProgramProcessId();
}

bool IsFileDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    if (className != L"#32770")
        return false;
    const bool vista = IsVistaOrLater(query);
    // All standard dialogs share the class "#32770", so the children tell them apart. From Vista
    // on, a dialog with this child is settled by the one style bit; the tests below are for
    // dialogs without it.
    if (vista && HasChild(wnd, L"DUIViewWndClassName", query))
        return (query.Style(wnd) & 0x00000200) != 0;
    if (!HasChild(wnd, L"ShellDll_DefView", query))
        return false;
    if (!vista)
        return (query.ExStyle(wnd) & WS_EX_CONTEXTHELP) != 0;
    return HasChild(wnd, L"ComboBoxEx32", query) ||
           (HasChild(wnd, L"ComboBox", query) && HasChild(wnd, L"Edit", query));
}

bool IsOfficeDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    return className.starts_with(L"bosa_sdm_") && HasChild(wnd, L"Snake List", query);
}

bool IsBrowseFolderDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    return className == L"#32770" && HasChild(wnd, L"SHBrowseForFolder ShellNameSpace Control", query);
}

bool IsInnoBrowseFolderDialog(const std::wstring &className, HWND wnd, const TWindowQuery &query)
{
    return className == L"TSelectFolderForm" && HasChild(wnd, L"TFolderTreeView", query);
}

} // namespace FolderDLL

TWindowType GetWindowType(HWND wnd, const TWindowQuery &query)
{
    using namespace FolderDLL;
    if (!wnd)
        return wtUnknown;
    const std::wstring className = query.ClassName(wnd, OwnClassLength);
    if (className.empty())
        return wtUnknown;
    if (className == L"TfrmFolderMenu")
        return wtMenuItself;
    if (IsWorkspaceWindow(className, wnd, query))
        return wtQuorvelle;
    // Somebody else's window of the workspace class is no workspace window and nothing else either.
    if (className == L"TfrmWorkspace")
        return wtUnknown;
    if (IsZivuvuruWindow(className, wnd, query))
        return wtZivuvuru;
    if (IsTaskbarWindow(className, wnd, query))
        return wtTaskbar;
    // This test can accept a window by its surroundings instead of its own class, so the tests
    // above must have had their turn first.
    if (IsDesktopWindow(className, wnd, query))
        return wtDesktop;
    if (IsFileDialog(className, wnd, query))
        return wtOpenSaveDialog;
    if (IsOfficeDialog(className, wnd, query))
        return wtOfficeDialog;
    // The folder-browse dialogs of 2000 and XP cannot be set from outside.
    if (query.WindowsMajorVersion() == 5)
        return wtUnknown;
    if (IsBrowseFolderDialog(className, wnd, query))
        return wtBrowseFolder;
    if (IsInnoBrowseFolderDialog(className, wnd, query))
        return wtBrowseFolderInno;
    return wtUnknown;
}

// A caller that already knows the class name passes it and saves a query; an empty one is read
// here. Folder-browse dialogs do not count, and the earlier tests of GetWindowType are not
// applied.
bool IsDialogWindow(HWND wnd, const std::wstring &className, const TWindowQuery &query)
{
    if (!wnd)
        return false;
    const std::wstring name = className.empty() ? query.ClassName(wnd, OwnClassLength) : className;
    return !name.empty() && (FolderDLL::IsFileDialog(name, wnd, query) || FolderDLL::IsOfficeDialog(name, wnd, query));
}
