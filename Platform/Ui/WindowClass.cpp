#include "Platform/Ui/WindowClass.h"

#include <unordered_map>

#include "Platform/Runtime/Exception.h"

namespace Ui
{

namespace
{

std::unordered_map<ATOM, WNDPROC> &Defaults()
{
    static std::unordered_map<ATOM, WNDPROC> m;
    return m;
}

std::unordered_map<std::wstring, WNDPROC> &ByName()
{
    static std::unordered_map<std::wstring, WNDPROC> m;
    return m;
}

} // namespace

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

WNDPROC RegisterControlClass(const std::wstring &className, const std::wstring &sysClassName, UINT classStyle,
                             WNDPROC wndProc)
{
    auto it = ByName().find(className);
    if (it != ByName().end())
        return it->second;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    WNDPROC def = DefWindowProcW;
    if (!sysClassName.empty())
    {
        if (!GetClassInfoExW(nullptr, sysClassName.c_str(), &wc))
            throw Rtl::Exception(L"Window class " + sysClassName + L" not found");
        def = wc.lpfnWndProc;
        wc.style &= ~CS_GLOBALCLASS;
        wc.style |= classStyle & CS_DROPSHADOW;
    }
    else
    {
        wc.style = classStyle;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    }
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = wndProc;
    wc.hInstance = ModuleOfCode(reinterpret_cast<const void *>(wndProc));
    wc.lpszClassName = className.c_str();
    ATOM atom = RegisterClassExW(&wc);
    if (!atom)
    {
        // Registered earlier by other code of this module: find its atom.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        atom = static_cast<ATOM>(GetClassInfoExW(wc.hInstance, className.c_str(), &existing));
        if (!atom)
            throw Rtl::Exception(L"RegisterClass " + className + L" fail");
    }
    Defaults()[atom] = def;
    ByName()[className] = def;
    return def;
}

WNDPROC DefaultProcOf(HWND wnd)
{
    ATOM atom = static_cast<ATOM>(GetClassLongPtrW(wnd, GCW_ATOM));
    auto it = Defaults().find(atom);
    return it != Defaults().end() ? it->second : DefWindowProcW;
}

} // namespace Ui
