/*
 * Registers window classes for controls, either new ones or ones that subclass a system class, and
 * remembers for each the procedure that unhandled messages go to. RegisterControlClass fills three
 * tables: results by name and base, window class names in use, and default procedures by class
 * atom. DefaultProcOf later reads the last of these for a given window. The tables live as long as
 * the process and have no lock.
 */
#include "Platform/Ui/WindowClass.h"

#include <cwctype>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "Platform/Runtime/Exception.h"

namespace Ui
{

namespace
{

// Keyed by atom because that can be read back from any window. As a local static the table is made
// on first use, so it is ready even for calls during static initialization.
std::unordered_map<ATOM, WNDPROC> &Defaults()
{
    static std::unordered_map<ATOM, WNDPROC> m;
    return m;
}

// Class names compare without case, as the system compares them.
std::wstring Folded(std::wstring name)
{
    for (wchar_t &c : name)
        c = towlower(c);
    return name;
}

// The classes registered so far by the control's name and base.
std::map<std::pair<std::wstring, std::wstring>, TControlClass> &ByName()
{
    static std::map<std::pair<std::wstring, std::wstring>, TControlClass> m;
    return m;
}

// The window class names registered so far.
std::set<std::wstring> &Taken()
{
    static std::set<std::wstring> s;
    return s;
}

} // namespace

// Within a DLL this yields the DLL's own handle, where GetModuleHandleW(nullptr) would name the
// executable. The reference count is left unchanged, so the caller owes no FreeLibrary.
HINSTANCE ModuleOfCode(const void *address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return GetModuleHandleW(nullptr);
    return module;
}

HINSTANCE CodeModule()
{
    static HINSTANCE module = ModuleOfCode(reinterpret_cast<const void *>(&CodeModule));
    return module;
}

TControlClass RegisterControlClass(const std::wstring &className, const std::wstring &sysClassName, UINT classStyle,
                                   WNDPROC wndProc)
{
    const auto key = std::make_pair(Folded(className), Folded(sysClassName));
    auto it = ByName().find(key);
    // The first registration of a name and base decides: classStyle and wndProc of a later call
    // with the same pair are ignored.
    if (it != ByName().end())
        return it->second;
    TControlClass result{className, DefWindowProcW};
    // The same control name over another base needs a window class of its own. If TPanel is
    // registered without a base, TPanel over EDIT becomes TPanel.EDIT; in the opposite order the
    // second one becomes TPanel.Window.
    if (Taken().count(key.first))
        result.Name = className + L"." + (sysClassName.empty() ? std::wstring(L"Window") : sysClassName);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!sysClassName.empty())
    {
        // This fills wc with all of the system class, including the extra window bytes its
        // procedure relies on. That procedure is saved next, before lpfnWndProc is replaced by
        // ours.
        if (!GetClassInfoExW(nullptr, sysClassName.c_str(), &wc))
            throw Rtl::Exception(L"Window class " + sysClassName + L" not found");
        result.DefaultProc = wc.lpfnWndProc;
        // The copy is to stay local to its module even if the original is global. Of the caller's
        // styles just the drop shadow is taken over; the rest come from the system class.
        wc.style &= ~CS_GLOBALCLASS;
        wc.style |= classStyle & CS_DROPSHADOW;
    }
    else
    {
        wc.style = classStyle;
        wc.hCursor = SystemCursor(IDC_ARROW);
    }
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = wndProc;
    wc.hInstance = ModuleOfCode(reinterpret_cast<const void *>(wndProc));
    wc.lpszClassName = result.Name.c_str();
    ATOM atom = RegisterClassExW(&wc);
    if (!atom)
    {
        // Registered earlier by other code of this module: find its atom.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        atom = static_cast<ATOM>(GetClassInfoExW(wc.hInstance, result.Name.c_str(), &existing));
        if (!atom)
            throw Rtl::Exception(L"RegisterClass " + result.Name + L" fail");
    }
    // The tables are written after the class is known to exist, so a throw above leaves them as
    // they were.
    Defaults()[atom] = result.DefaultProc;
    // Both the plain name and the one really registered are marked, so neither is handed out again
    // for another base.
    Taken().insert(key.first);
    Taken().insert(Folded(result.Name));
    ByName()[key] = result;
    return result;
}

HCURSOR SystemCursor(LPCWSTR id)
{
    // The system's cursors are shared and never freed; a handle stays valid for the process.
    static std::map<ULONG_PTR, HCURSOR> loaded;
    // The reference lets the load below fill the table entry directly. A failed load leaves it
    // null and is tried again on the next call.
    HCURSOR &cursor = loaded[reinterpret_cast<ULONG_PTR>(id)];
    if (!cursor)
        cursor = LoadCursorW(nullptr, id);
    return cursor;
}

WNDPROC DefaultProcOf(HWND wnd)
{
    ATOM atom = static_cast<ATOM>(GetClassLongPtrW(wnd, GCW_ATOM));
    auto it = Defaults().find(atom);
    // Windows of classes not registered here, and invalid handles, whose atom reads as 0, get
    // DefWindowProcW.
    return it != Defaults().end() ? it->second : DefWindowProcW;
}

} // namespace Ui
