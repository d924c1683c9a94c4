// The hook window's handling of the hook libraries' notifications.
#include "Folder/Targets/HookMessages.h"

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/XWindow.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Targets/FolderMessages.h"
#include "Folder/Targets/DLL.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Platform/Ui/Application.h"

namespace
{

constexpr wchar_t Tag[] = L"TMessageHandler.HandleMessage";
constexpr wchar_t SiblingMutexName[] = L"QuorvelleBrellowMiddleClick";
// A global atom's text is at most 255 characters; more never comes from the hook library.
constexpr size_t MaxAtomText = 255;

THookMessageSystem realSystem;
THookMessageSystem *currentSystem = &realSystem;
std::function<void()> menuAtCursorRoutine;
std::function<void(HWND, TWindowType, POINT)> showMenuRoutine;
std::function<void()> closeMenuRoutine;

THookMessageSystem &Sys()
{
    return *currentSystem;
}

// Any process can post to the hook window: a text it hands over must not break a log line or a path.
std::wstring CleanAtomText(std::wstring text)
{
    std::erase_if(text, [](wchar_t c) { return c < L' ' || (c >= 0x7F && c <= 0x9F); });
    if (text.size() > MaxAtomText)
        text.resize(MaxAtomText);
    return text;
}

// Reads the text of the global atom in value and deletes the atom, whether or not the text is used.
// A value outside the string atoms' range names no atom of the hook library's (and truncating it
// could delete some other program's atom), so it is left alone.
bool TakeAtomText(ULONG_PTR value, std::wstring &text, const wchar_t *what)
{
    text.clear();
    if (value < MAXINTATOM || value > 0xFFFF)
    {
        XLog::Error(Tag, L"GlobalGetAtomName fail", what, ERROR_INVALID_HANDLE);
        return false;
    }
    const ATOM atom = static_cast<ATOM>(value);
    wchar_t buffer[261] = {};
    const UINT length = GlobalGetAtomNameW(atom, buffer, 260);
    if (length == 0)
        XLog::Error(Tag, L"GlobalGetAtomName fail", what, GetLastError());
    else
        text = CleanAtomText(std::wstring(buffer, length));
    GlobalDeleteAtom(atom);
    return length != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TMessageHandler::HandleMessage(HWND window, Rtl::WindowMessage &msg)
{
    if (msg.Msg == 0)
    {
        msg.Result = DefWindowProcW(window, msg.Msg, msg.WParam, msg.LParam);
        return;
    }
    if (msg.Msg == WmHookLog)
    {
        std::wstring text;
        if (TakeAtomText(msg.WParam, text, L"WM_HOOK_LOG"))
            XLog::Info(L"HOOK LOG: " + text);
        msg.Result = 1;
        return;
    }
    if (msg.Msg == WmDialogYps)
    {
        const HWND dialog = reinterpret_cast<HWND>(msg.WParam);
        std::wstring text;
        const bool read = TakeAtomText(static_cast<ULONG_PTR>(msg.LParam), text, L"WM_DIALOG_YPS");
        if (read && Sys().WindowExists(dialog) && Sys().IsDialog(dialog))
        {
            if (text != Sys().MyComputerName())
                text = CleanPath(text);
            Sys().ExternalDialogsUpdatePath(dialog, text);
        }
        msg.Result = 1;
        return;
    }
    if (msg.Msg == WmWindowFound)
        WindowFound(msg);
    else if (msg.Msg == WmWindowFound2)
        WindowFound2(msg);
    else if (msg.Msg == WmHookWindow)
    {
        const HWND target = reinterpret_cast<HWND>(msg.WParam);
        const int action = static_cast<int>(msg.LParam);
        if (action == daActivated)
        {
            if (Sys().WindowExists(target))
                Sys().ExternalDialogsActivateDelay(target);
        }
        else if (action != daCreated || Sys().WindowExists(target))
            Sys().ExternalDialogsHandle(target, action);
    }
    msg.Result = DefWindowProcW(window, msg.Msg, msg.WParam, msg.LParam);
}

bool TMessageHandler::QuietLongEnough()
{
    // Unsigned: the difference stays right when the tick count wraps between the two.
    return Sys().Now() - LastWindowFoundMessage > WindowFoundQuietMs;
}

void TMessageHandler::WindowFound(const Rtl::WindowMessage &msg)
{
    const unsigned claimed = static_cast<unsigned>(msg.WParam & 0xFF);
    const HWND window = reinterpret_cast<HWND>(msg.LParam);
    // Anyone may post this: it counts only for a window that is really under the cursor and of the kind
    // it claims, so a forged one opens nothing and does not hold back a real click either. The hooks never
    // report a window of no known kind (a browser's middle click stays the browser's): such a report is forged.
    if (claimed == wtUnknown || claimed > wtBrowseFolderInno || claimed == wtMenuItself)
        return;
    if (!Sys().WindowExists(window))
        return;
    const POINT cursor = Sys().Cursor();
    const HWND root = Sys().Root(window);
    const HWND under = Sys().WindowAt(cursor);
    if (!root || !under || Sys().Root(under) != root)
        return;
    const auto type = static_cast<TWindowType>(claimed);
    if (Sys().WindowType(window) != type)
        return;

    if (QuietLongEnough())
    {
        XLog::Info(Tag, L"WM_WINDOW_FOUND");
        bool show = true;
        if (type == wtTaskbar && !CanHandleTaskbarMiddleClick())
            show = false;
        // The folder-browse dialogs of Windows XP and older cannot be set from outside.
        if ((type == wtBrowseFolder || type == wtBrowseFolderInno) && Sys().WindowsMajorVersion() <= 5)
            show = false;
        if (show)
            Sys().ShowFolderMenu(window, type, cursor);
    }
    LastWindowFoundMessage = Sys().Now();
}

void TMessageHandler::WindowFound2(const Rtl::WindowMessage &msg)
{
    if (QuietLongEnough())
    {
        XLog::Info(Tag, L"WM_WINDOW_FOUND_2");
        if ((msg.WParam & 0xFF) == wtMenuItself)
            Sys().CloseFolderMenu();
        else
            Sys().ShowFolderMenuAtCursor();
    }
    LastWindowFoundMessage = Sys().Now();
}

bool CanHandleTaskbarMiddleClick()
{
    if (!Sys().SiblingRuns())
        return true;
    int size = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    const int edge = Sys().TaskbarPosition(size, screenWidth, screenHeight);
    const POINT cursor = Sys().Cursor();
    switch (edge)
    {
    case 1: // top
    case 2: // bottom
        return cursor.x > screenWidth / 2;
    case 3: // left
    case 4: // right
        return cursor.y > screenHeight / 2;
    default:
        return true;
    }
}

namespace
{

struct TWaiting
{
    HWND Box = nullptr;
    HWND Other = nullptr;
};

// A message box of the thread first, else the first shown window the modal loop left enabled.
BOOL CALLBACK FindWaiting(HWND window, LPARAM lParam)
{
    auto &waiting = *reinterpret_cast<TWaiting *>(lParam);
    if (!IsWindowVisible(window) || !IsWindowEnabled(window))
        return TRUE;
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0)
    {
        waiting.Box = window;
        return FALSE;
    }
    if (!waiting.Other)
        waiting.Other = window;
    return TRUE;
}

} // namespace

bool ModalWindowWaits()
{
    if (Ui::Application().ModalLevel() <= 0)
        return false;
    TWaiting waiting;
    EnumThreadWindows(GetCurrentThreadId(), FindWaiting, reinterpret_cast<LPARAM>(&waiting));
    XLog::Info(Tag, L"A modal window waits: no menu");
    if (HWND window = waiting.Box ? waiting.Box : waiting.Other)
        XWindow::MoveWindowToFront(window);
    return true;
}

void SetFolderMenuAtCursorRoutine(std::function<void()> routine)
{
    menuAtCursorRoutine = std::move(routine);
}

void SetFolderMenuRoutines(std::function<void(HWND window, TWindowType type, POINT point)> show,
                           std::function<void()> close)
{
    showMenuRoutine = std::move(show);
    closeMenuRoutine = std::move(close);
}

// ---------------------------------------------------------------------------------------------
// The running system.

DWORD THookMessageSystem::Now()
{
    return GetTickCount();
}

POINT THookMessageSystem::Cursor()
{
    POINT point{};
    if (!GetCursorPos(&point))
        XLog::Error(Tag, L"GetCursorPos fail", {}, GetLastError());
    return point;
}

bool THookMessageSystem::WindowExists(HWND window)
{
    return window && IsWindow(window);
}

HWND THookMessageSystem::Root(HWND window)
{
    return GetAncestor(window, GA_ROOT);
}

HWND THookMessageSystem::WindowAt(POINT point)
{
    return WindowFromPoint(point);
}

TWindowType THookMessageSystem::WindowType(HWND window)
{
    return GetWindowType(window);
}

bool THookMessageSystem::IsDialog(HWND window)
{
    return IsDialogWindow(window, L"");
}

DWORD THookMessageSystem::WindowsMajorVersion()
{
    return FolderDLL::SystemWindowQuery().WindowsMajorVersion();
}

bool THookMessageSystem::SiblingRuns()
{
    HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, SiblingMutexName);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

int THookMessageSystem::TaskbarPosition(int &size, int &screenWidth, int &screenHeight)
{
    return GetTaskbarPosition(size, screenWidth, screenHeight);
}

std::wstring THookMessageSystem::MyComputerName()
{
    return GetMyComputerName();
}

void THookMessageSystem::ShowFolderMenu(HWND window, TWindowType type, POINT point)
{
    if (ModalWindowWaits())
        return;
    if (showMenuRoutine)
        showMenuRoutine(window, type, point);
}

void THookMessageSystem::CloseFolderMenu()
{
    if (closeMenuRoutine)
        closeMenuRoutine();
}

void THookMessageSystem::ShowFolderMenuAtCursor()
{
    if (menuAtCursorRoutine)
        menuAtCursorRoutine();
}

void THookMessageSystem::ExternalDialogsHandle(HWND window, int action)
{
    ::ExternalDialogsHandle(window, action, false);
}

void THookMessageSystem::ExternalDialogsActivateDelay(HWND window)
{
    ::ExternalDialogsActivateDelay(window, false);
}

void THookMessageSystem::ExternalDialogsUpdatePath(HWND window, const std::wstring &path)
{
    ::ExternalDialogsUpdatePath(window, path);
}

namespace FolderTesting
{

void SetHookMessageSystem(THookMessageSystem *system)
{
    currentSystem = system ? system : &realSystem;
}

} // namespace FolderTesting
