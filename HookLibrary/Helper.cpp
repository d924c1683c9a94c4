#include "HookLibrary/Helper.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <new>
#include <string>

#include "Folder/Targets/DLL.h"
#include "HookLibrary/HelperRules.h"
#include "HookLibrary/HookText.h"
#include "HookLibrary/Shared.h"

namespace
{

constexpr wchar_t HelperClassPrefix[] = L"QuorvelleFolderHelper";
// The helper's bound on a dialog's thread: the folder-menu program waits 300 ms for the helper.
constexpr UINT DialogWorkTimeOut = 100;
constexpr UINT HelperQuitTimeOut = 200;
// The dialog's shell browser, which old-style open and save dialogs hand out.
constexpr UINT WM_GETISHELLBROWSER = WM_USER + 7;

// The installation this process last tried to make its helper for.
LONG helperGeneration = 0;
// The thread that is making the helper.
DWORD makingThread = 0;

std::wstring HelperClass()
{
    return HelperClassPrefix + std::to_wstring(GetCurrentProcessId());
}

bool ThisProcess(HWND wnd)
{
    DWORD pid = 0;
    return wnd && GetWindowThreadProcessId(wnd, &pid) && pid == GetCurrentProcessId();
}

// The messages the helper sends a dialog mean other things to other windows: BFFM_SETSELECTIONW has the
// number of CDM_GETFOLDERIDLIST, and a progress bar answers WM_GETISHELLBROWSER with its range, which
// would be called as a shell browser. Whoever names the window, each kind of work goes only to the
// kind of dialog it is meant for, told as the folder-menu program tells it.
const TWindowQuery &Query()
{
    static const TUser32WindowQuery query;
    return query;
}

bool IsFolderDialog(HWND wnd)
{
    return IsDialogWindow(wnd, {}, Query());
}

bool IsBrowseDialog(HWND wnd)
{
    const std::wstring className = Query().ClassName(wnd, 259);
    return FolderDLL::IsBrowseFolderDialog(className, wnd, Query()) ||
           FolderDLL::IsInnoBrowseFolderDialog(className, wnd, Query());
}

// ---------------------------------------------------------------------------------------------
// The last folder each dialog was seen in: the answer when the dialog's thread is busy.

struct TKnownFolder
{
    HWND Dialog = nullptr;
    wchar_t Folder[HookText::MaxText + 1] = {};
};

SRWLOCK knownLock = SRWLOCK_INIT;
TKnownFolder known[8];
unsigned knownNext = 0;

void Remember(HWND dialog, const std::wstring &folder)
{
    if (folder.size() > HookText::MaxText)
        return;
    AcquireSRWLockExclusive(&knownLock);
    TKnownFolder *slot = nullptr;
    for (TKnownFolder &k : known)
        if (k.Dialog == dialog)
            slot = &k;
    if (!slot)
    {
        slot = &known[knownNext];
        knownNext = (knownNext + 1) % (sizeof(known) / sizeof(known[0]));
    }
    slot->Dialog = dialog;
    folder.copy(slot->Folder, folder.size());
    slot->Folder[folder.size()] = L'\0';
    ReleaseSRWLockExclusive(&knownLock);
}

std::wstring KnownFolder(HWND dialog)
{
    std::wstring folder;
    AcquireSRWLockShared(&knownLock);
    for (const TKnownFolder &k : known)
        if (k.Dialog == dialog)
            folder = k.Folder;
    ReleaseSRWLockShared(&knownLock);
    return folder;
}

// ---------------------------------------------------------------------------------------------
// Reading and setting a dialog's folder, on the dialog's own thread (its shell objects live there).

// The folder of the dialog's shell view, or 0.
PIDLIST_ABSOLUTE ViewFolder(HWND dialog)
{
    auto *browser = reinterpret_cast<IShellBrowser *>(SendMessageW(dialog, WM_GETISHELLBROWSER, 0, 0));
    if (!browser)
        return nullptr;
    PIDLIST_ABSOLUTE folder = nullptr;
    IShellView *view = nullptr;
    if (SUCCEEDED(browser->QueryActiveShellView(&view)) && view)
    {
        IFolderView *folderView = nullptr;
        if (SUCCEEDED(view->QueryInterface(IID_IFolderView, reinterpret_cast<void **>(&folderView))) && folderView)
        {
            IPersistFolder2 *persist = nullptr;
            if (SUCCEEDED(folderView->GetFolder(IID_IPersistFolder2, reinterpret_cast<void **>(&persist))) && persist)
            {
                if (FAILED(persist->GetCurFolder(&folder)))
                    folder = nullptr;
                persist->Release();
            }
            folderView->Release();
        }
        view->Release();
    }
    return folder;
}

bool IsComputerFolder(PCIDLIST_ABSOLUTE folder)
{
    PIDLIST_ABSOLUTE computer = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)) || !computer)
        return false;
    const bool same = ILIsEqual(computer, folder) != FALSE;
    CoTaskMemFree(computer);
    return same;
}

// The dialog's folder; the computer folder, which has no path, by its display name when withComputer.
std::wstring ReadFolder(HWND dialog, bool withComputer)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(buffer));
    if (length > 1 && length <= MAX_PATH && buffer[0])
        return buffer;
    PIDLIST_ABSOLUTE folder = ViewFolder(dialog);
    if (!folder)
        return {};
    std::wstring text;
    if (SHGetPathFromIDListW(folder, buffer) && buffer[0])
        text = buffer;
    else if (withComputer && IsComputerFolder(folder))
    {
        PWSTR name = nullptr;
        if (SUCCEEDED(SHGetNameFromIDList(folder, SIGDN_NORMALDISPLAY, &name)) && name)
        {
            text = name;
            CoTaskMemFree(name);
        }
    }
    CoTaskMemFree(folder);
    return text;
}

bool BrowseTo(HWND dialog, const std::wstring &path)
{
    auto *browser = reinterpret_cast<IShellBrowser *>(SendMessageW(dialog, WM_GETISHELLBROWSER, 0, 0));
    if (!browser)
        return false;
    PIDLIST_ABSOLUTE folder = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &folder, 0, nullptr)) || !folder)
        return false;
    const bool done = SUCCEEDED(browser->BrowseObject(folder, SBSP_ABSOLUTE));
    CoTaskMemFree(folder);
    return done;
}

// Work handed from the helper to a dialog's thread. Counted: when the helper stops waiting, the
// dialog's thread may still come to it later.
struct TDialogWork
{
    enum TKind
    {
        Read,
        ReadWithComputer,
        Set,
        BrowseSet,
    };
    LONG References = 2; // the helper's, and the list's of work handed out (then the dialog thread's)
    TKind Kind = Read;
    HWND Dialog = nullptr;
    std::wstring Path;   // in: the folder to set
    std::wstring Folder; // out: the folder read
    LONG Done = 0;
    bool Succeeded = false;
    HANDLE Finished = nullptr; // set by the dialog's thread once the work is done

    TDialogWork() = default;
    TDialogWork(const TDialogWork &) = delete;
    TDialogWork &operator=(const TDialogWork &) = delete;
    ~TDialogWork()
    {
        if (Finished)
            CloseHandle(Finished);
    }
    void Release()
    {
        if (InterlockedDecrement(&References) == 0)
            delete this;
    }
};

// The work handed out and not yet taken. The private message's lParam is taken for work only when it
// is in this list: any program can send the message, with any value.
SRWLOCK handedLock = SRWLOCK_INIT;
TDialogWork *handed[16] = {};

bool HandOut(TDialogWork *work)
{
    AcquireSRWLockExclusive(&handedLock);
    bool placed = false;
    for (TDialogWork *&slot : handed)
        if (!slot)
        {
            slot = work;
            placed = true;
            break;
        }
    ReleaseSRWLockExclusive(&handedLock);
    return placed;
}

// Takes work out of the list; false when it is not (or no longer) there. A dialog takes only its own:
// a late message may carry the address of work since given to another dialog.
bool TakeBack(const void *work, HWND dialog)
{
    AcquireSRWLockExclusive(&handedLock);
    bool found = false;
    for (TDialogWork *&slot : handed)
        if (slot && slot == work && slot->Dialog == dialog)
        {
            slot = nullptr;
            found = true;
            break;
        }
    ReleaseSRWLockExclusive(&handedLock);
    return found;
}

void DoWork(HWND dialog, TDialogWork &work)
{
    switch (work.Kind)
    {
    case TDialogWork::Read:
    case TDialogWork::ReadWithComputer:
        work.Folder = ReadFolder(dialog, work.Kind == TDialogWork::ReadWithComputer);
        work.Succeeded = !work.Folder.empty();
        break;
    case TDialogWork::Set:
        work.Succeeded = BrowseTo(dialog, work.Path);
        if (work.Succeeded)
            work.Folder = ReadFolder(dialog, true);
        break;
    case TDialogWork::BrowseSet:
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(work.Path.c_str()));
        work.Succeeded = true;
        break;
    }
    if (!work.Folder.empty())
        Remember(dialog, work.Folder);
}

// Waits for event at most timeOut ms; messages sent to this thread meanwhile are answered.
void WaitAnswering(HANDLE event, DWORD timeOut)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        const DWORD passed = GetTickCount() - start;
        if (passed >= timeOut ||
            MsgWaitForMultipleObjectsEx(1, &event, timeOut - passed, QS_SENDMESSAGE, 0) != WAIT_OBJECT_0 + 1)
            return;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Runs work on dialog's thread within the bound. False when the thread did not come to it in time.
// The work is posted: the message hook takes it off the dialog's queue on its own thread. (Sent, it
// would need a hook on every message sent in every hooked program.)
bool Hand(HWND dialog, TDialogWork::TKind kind, const std::wstring &path, std::wstring &folder)
{
    if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId())
    {
        TDialogWork work;
        work.Kind = kind;
        work.Dialog = dialog;
        work.Path = path;
        DoWork(dialog, work);
        folder = work.Folder;
        return work.Succeeded;
    }
    auto *work = new (std::nothrow) TDialogWork;
    if (!work)
        return false;
    work->Kind = kind;
    work->Dialog = dialog;
    work->Path = path;
    work->Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!work->Finished || !HandOut(work))
    {
        delete work;
        return false;
    }
    if (PostMessageW(dialog, Hook::Messages().DialogWork, reinterpret_cast<WPARAM>(Hook::Module()),
                     reinterpret_cast<LPARAM>(work)))
        WaitAnswering(work->Finished, DialogWorkTimeOut);
    // Not taken in time: a later arrival finds it gone and leaves it alone.
    if (TakeBack(work, dialog))
        work->Release();
    bool succeeded = false;
    if (InterlockedCompareExchange(&work->Done, 0, 0))
    {
        succeeded = work->Succeeded;
        folder = work->Folder;
    }
    work->Release();
    return succeeded;
}

// ---------------------------------------------------------------------------------------------
// The helper window.

bool ReadAtom(LPARAM lParam, std::wstring &text)
{
    if (lParam < 0xC000 || lParam > 0xFFFF)
        return false;
    const ATOM atom = static_cast<ATOM>(lParam);
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GlobalGetAtomNameW(atom, buffer, MAX_PATH);
    // Deleted whatever happens next: nobody else will.
    GlobalDeleteAtom(atom);
    text.assign(buffer, length);
    return length > 0;
}

LRESULT AnswerFolder(HWND dialog, bool yps)
{
    std::wstring folder;
    if (!ThisProcess(dialog) || !IsWindow(dialog) || !IsFolderDialog(dialog))
        return yps ? GlobalAddAtomW(L"error") : 0;
    if (!Hand(dialog, yps ? TDialogWork::ReadWithComputer : TDialogWork::Read, {}, folder))
        folder = KnownFolder(dialog);
    folder = HookText::Folder(folder);
    if (folder.empty())
        return yps ? GlobalAddAtomW(L"error") : 0;
    return GlobalAddAtomW(folder.c_str());
}

bool CanBrowseTo(HWND dialog, const std::wstring &path)
{
    if (!SendMessageW(dialog, WM_GETISHELLBROWSER, 0, 0))
        return false;
    PIDLIST_ABSOLUTE folder = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &folder, 0, nullptr)) || !folder)
        return false;
    CoTaskMemFree(folder);
    return true;
}

LRESULT SetFolder(HWND dialog, LPARAM atom, TDialogWork::TKind kind)
{
    std::wstring path;
    if (!ReadAtom(atom, path) || !ThisProcess(dialog) || !IsWindow(dialog))
        return 0;
    if (!(kind == TDialogWork::BrowseSet ? IsBrowseDialog(dialog) : IsFolderDialog(dialog)))
        return 0;
    // The text goes to the shell's parser in this program, whoever sent it.
    if (!HelperRules::IsFolderToSet(path))
        return 0;
    // In a program with one window thread the helper shares the dialog's thread, where no bound can hold
    // the navigation (slow on a busy machine): the caller is answered once the folder is known to be
    // reachable, and the dialog moves after.
    if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId())
    {
        if (kind == TDialogWork::Set && !CanBrowseTo(dialog, path))
            return 0;
        if (InSendMessage())
            ReplyMessage(1);
        TDialogWork work;
        work.Kind = kind;
        work.Dialog = dialog;
        work.Path = path;
        DoWork(dialog, work);
        return 1;
    }
    std::wstring folder;
    return Hand(dialog, kind, path, folder) ? 1 : 0;
}

void SetForeground(HWND window)
{
    HWND notify = Hook::NotifyWindow();
    if (!window || !notify || !IsWindow(window))
        return;
    DWORD windowProcess = 0;
    DWORD notifyProcess = 0;
    GetWindowThreadProcessId(window, &windowProcess);
    GetWindowThreadProcessId(notify, &notifyProcess);
    // Only the folder-menu program's own windows: anybody can post this message.
    if (windowProcess == 0 || windowProcess != notifyProcess)
        return;
    SetForegroundWindow(window);
}

LRESULT CALLBACK HelperProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try
    {
        const Hook::TMessages &m = Hook::Messages();
        HWND dialog = reinterpret_cast<HWND>(wParam);
        if (msg == m.PathDialogGet)
            return AnswerFolder(dialog, false);
        if (msg == m.DialogYps)
            return AnswerFolder(dialog, true);
        if (msg == m.PathDialogSet)
            return SetFolder(dialog, lParam, TDialogWork::Set);
        if (msg == m.PathBrowseSet)
            return SetFolder(dialog, lParam, TDialogWork::BrowseSet);
        if (msg == m.SetForeground)
        {
            SetForeground(reinterpret_cast<HWND>(wParam));
            return 0;
        }
        if (msg == m.HelperQuit)
        {
            DestroyWindow(wnd);
            return 1;
        }
    }
    catch (...)
    {
        // A window of ours inside another program: 0 tells the asking program nothing was done.
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

BOOL CALLBACK AnyWindow(HWND, LPARAM lParam)
{
    *reinterpret_cast<bool *>(lParam) = true;
    return FALSE;
}

HWND FindHelper(const std::wstring &className)
{
    HWND helper = nullptr;
    while ((helper = FindWindowExW(nullptr, helper, className.c_str(), nullptr)) != nullptr)
        if (ThisProcess(helper))
            return helper;
    return nullptr;
}

void Make()
{
    const std::wstring className = HelperClass();
    // Folder.dll and Folder64.dll can both be loaded here: one helper for the process.
    HANDLE lock = CreateMutexW(nullptr, FALSE, (L"Local\\" + className).c_str());
    if (lock)
        WaitForSingleObject(lock, 1000);
    if (!FindHelper(className))
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HelperProc;
        wc.hInstance = Hook::Module();
        wc.lpszClassName = className.c_str();
        RegisterClassExW(&wc); // a class left from an earlier installation serves again
        makingThread = GetCurrentThreadId();
        HWND helper = CreateWindowExW(WS_EX_TOOLWINDOW, className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      Hook::Module(), nullptr);
        const DWORD error = GetLastError();
        makingThread = 0;
        if (!helper)
            Hook::Log(L"Helper window not made in process " + std::to_wstring(GetCurrentProcessId()) + L", error " +
                      std::to_wstring(error));
    }
    if (lock)
    {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
}

BOOL CALLBACK QuitHelper(HWND wnd, LPARAM)
{
    wchar_t name[64] = {};
    const int length = GetClassNameW(wnd, name, 64);
    constexpr int prefixLength = static_cast<int>(sizeof(HelperClassPrefix) / sizeof(wchar_t)) - 1;
    if (length > prefixLength && wcsncmp(name, HelperClassPrefix, prefixLength) == 0)
    {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(wnd, Hook::Messages().HelperQuit, 0, 0, SMTO_NORMAL, HelperQuitTimeOut, &answer);
    }
    return TRUE;
}

} // namespace

namespace Helper
{

bool Making()
{
    return makingThread != 0 && makingThread == GetCurrentThreadId();
}

void MakeOnce()
{
    const LONG current = Hook::Generation();
    if (InterlockedCompareExchange(&helperGeneration, 0, 0) == current)
        return;
    // A thread without a window of its own may be a passing worker: the helper would end with it.
    bool hasWindow = false;
    EnumThreadWindows(GetCurrentThreadId(), AnyWindow, reinterpret_cast<LPARAM>(&hasWindow));
    if (!hasWindow)
        return;
    // One attempt per installation: a thread that cannot make windows would otherwise try on every
    // message it gets.
    if (InterlockedExchange(&helperGeneration, current) == current)
        return;
    Make();
}

bool RunDialogWork(const MSG &msg)
{
    if (msg.message != Hook::Messages().DialogWork || msg.wParam != reinterpret_cast<WPARAM>(Hook::Module()) ||
        !msg.lParam)
        return false;
    if (!TakeBack(reinterpret_cast<const void *>(msg.lParam), msg.hwnd))
        return true;
    auto *work = reinterpret_cast<TDialogWork *>(msg.lParam);
    if (ThisProcess(msg.hwnd) && IsWindow(msg.hwnd))
        DoWork(msg.hwnd, *work);
    InterlockedExchange(&work->Done, 1);
    SetEvent(work->Finished);
    work->Release();
    return true;
}

// Dialogs made since the hooks came that have not shown their first view yet.
SRWLOCK freshLock = SRWLOCK_INIT;
HWND freshDialogs[16] = {};
unsigned freshNext = 0;

// Removes dialog from the fresh dialogs; true when it was there.
bool TakeFresh(HWND dialog)
{
    bool found = false;
    AcquireSRWLockExclusive(&freshLock);
    for (HWND &d : freshDialogs)
        if (d == dialog)
        {
            d = nullptr;
            found = true;
        }
    ReleaseSRWLockExclusive(&freshLock);
    return found;
}

void NoteWindowCreated(HWND wnd)
{
    wchar_t name[32] = {};
    if (!GetClassNameW(wnd, name, 32) || lstrcmpW(name, L"#32770") != 0)
        return;
    AcquireSRWLockExclusive(&freshLock);
    freshDialogs[freshNext] = wnd;
    freshNext = (freshNext + 1) % (sizeof(freshDialogs) / sizeof(freshDialogs[0]));
    ReleaseSRWLockExclusive(&freshLock);
}

void NoteWindowDestroyed(HWND wnd)
{
    TakeFresh(wnd);
}

void NoteShellView(HWND view, HWND parent)
{
    if (!parent)
        return;
    wchar_t name[32] = {};
    if (!GetClassNameW(view, name, 32) || lstrcmpiW(name, L"SHELLDLL_DefView") != 0)
        return;
    HWND dialog = GetAncestor(parent, GA_ROOT);
    if (!dialog || !GetClassNameW(dialog, name, 32) || lstrcmpW(name, L"#32770") != 0 || TakeFresh(dialog))
        return;
    // The view is made before the dialog takes its new folder: the folder is read when the dialog's
    // thread comes to the posted report, after the navigation.
    PostMessageW(dialog, Hook::Messages().ReportFolder, reinterpret_cast<WPARAM>(Hook::Module()), 0);
}

void ReportFolder(HWND dialog)
{
    if (!IsWindow(dialog) || !Hook::NotifyWindow())
        return;
    const std::wstring folder = HookText::Folder(ReadFolder(dialog, true));
    if (folder.empty())
        return;
    Remember(dialog, folder);
    Hook::PostAtom(Hook::Messages().DialogYps, reinterpret_cast<WPARAM>(dialog), folder);
}

void EndAll()
{
    EnumWindows(QuitHelper, 0);
}

} // namespace Helper
