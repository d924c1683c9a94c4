/*
 * Reads and sets the folder of other programs' dialogs and file-manager windows. For a dialog, the
 * installed tracking and a helper window in the dialog's process come first, with texts passed as
 * global atoms; an open or save dialog can also be typed into. Typing is a chain of steps, from
 * ForegroundCheck through Focus and Type to Poll or Restore, which share one TTyping job and wait
 * through Schedule, so the calling thread is not held meanwhile. Sends into foreign windows are
 * bounded in time, and Stop decides which outcomes end the work.
 */
#include "Folder/Targets/DialogPath.h"

#include <cwchar>
#include <memory>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/XWindow.h"
#include "Folder/Targets/FolderMessages.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/DelayedCall.h"

namespace
{

// Bounds of the calls into other programs' windows: controls, and the hook library's helper windows.
constexpr UINT ControlTimeOut = 200;
constexpr UINT HelperTimeOut = 300;

// Returned by reference so that SetStepScheduler can replace it; while it is empty, Schedule uses
// the delayed calls of the main thread.
DialogPathTesting::StepScheduler &Scheduler()
{
    static DialogPathTesting::StepScheduler scheduler;
    return scheduler;
}

void Schedule(unsigned delayMs, std::function<void()> step)
{
    if (Scheduler())
        Scheduler()(delayMs, std::move(step));
    else
        Ui::CallDelayed(delayMs, std::move(step));
}

bool AtLeastVista()
{
    return Rtl::OsVersionAtLeast(6, 0);
}

// Four outcomes, because the callers treat them differently: Stop ends the work on TimedOut and
// Gone, while after Failed most steps go on.
enum class TSend
{
    Ok,
    Failed,
    TimedOut,
    Gone,
};

// A bounded send. A window that went away meanwhile is no failure worth an error: the caller ends quietly.
TSend Send(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, const wchar_t *tag, const wchar_t *failMessage,
           DWORD_PTR *answer = nullptr, UINT timeOut = ControlTimeOut)
{
    DWORD_PTR result = 0;
    // Cleared first, so that an error left by an earlier call is not taken for this send's, above
    // all a stale ERROR_TIMEOUT.
    SetLastError(0);
    if (SendMessageTimeoutW(wnd, msg, wParam, lParam, SMTO_NORMAL, timeOut, &result))
    {
        if (answer)
            *answer = result;
        return TSend::Ok;
    }
    // Fetched before IsWindow and the logging, which may overwrite it.
    const DWORD err = GetLastError();
    if (!IsWindow(wnd))
    {
        XLog::Info(tag, L"Window closed");
        return TSend::Gone;
    }
    XLog::Error(tag, failMessage, {}, err);
    return err == ERROR_TIMEOUT ? TSend::TimedOut : TSend::Failed;
}

// The whole text of a control of another program, however long.
TSend ReadText(HWND wnd, std::wstring &text, const wchar_t *tag, const wchar_t *failMessage)
{
    // Emptied before the sends, so a failed read leaves an empty text and not the caller's old
    // one.
    text.clear();
    DWORD_PTR length = 0;
    TSend r = Send(wnd, WM_GETTEXTLENGTH, 0, 0, tag, failMessage, &length);
    if (r != TSend::Ok)
        return r;
    // One more than the length for the closing null, which WM_GETTEXT counts in its size: a text
    // of 5 characters asks with 6. If the text grows between the two sends, it arrives cut to this
    // size.
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR got = 0;
    r = Send(wnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), tag, failMessage, &got);
    if (r == TSend::Ok)
        text.assign(buffer.c_str(), wcsnlen(buffer.c_str(), buffer.size()));
    return r;
}

TSend SetText(HWND wnd, const std::wstring &text, const wchar_t *tag, const wchar_t *failMessage)
{
    return Send(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), tag, failMessage);
}

// A window that timed out would cost the full wait again at each further send, and one that is
// gone cannot answer. A plain failure does not stop the sequence.
bool Stop(TSend r)
{
    return r == TSend::TimedOut || r == TSend::Gone;
}

// This thread's input attached to a window's thread for the object's life (not when it is this thread).
class TInputAttachment
{
  public:
    TInputAttachment(HWND wnd, const wchar_t *tag, const wchar_t *attachFail, const wchar_t *detachFail)
        : tag_(tag), detachFail_(detachFail), self_(GetCurrentThreadId())
    {
        target_ = GetWindowThreadProcessId(wnd, nullptr);
        if (target_ == 0)
        {
            XLog::Error(tag, L"GetWindowThreadProcessId 1 fail", {}, GetLastError());
            return;
        }
        // A thread cannot be attached to itself. attached_ stays false, so the destructor detaches
        // nothing.
        if (target_ == self_)
            return;
        attached_ = AttachThreadInput(target_, self_, TRUE);
        if (!attached_)
            XLog::Error(tag, attachFail, {}, GetLastError());
    }
    // Undoes only an attachment that succeeded; left in place, the two threads would go on sharing
    // focus and key state.
    ~TInputAttachment()
    {
        if (attached_ && !AttachThreadInput(target_, self_, FALSE))
            XLog::Error(tag_, detachFail_, {}, GetLastError());
    }
    // A copy would detach the same pair of threads a second time.
    TInputAttachment(const TInputAttachment &) = delete;
    TInputAttachment &operator=(const TInputAttachment &) = delete;

  private:
    // Plain pointers, so the texts must outlive the object; the callers pass literals and arrays
    // declared before it.
    const wchar_t *tag_;
    const wchar_t *detachFail_;
    DWORD self_;
    DWORD target_ = 0;
    bool attached_ = false;
};

// The helper window that the hook library made in the target's process; one in any other process is a
// stranger: it would get the dialog's handle and our atoms.
HWND FindHelper(HWND target, const wchar_t *tag, const wchar_t *missing)
{
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(target, &pid) || pid == 0)
    {
        XLog::Error(tag, L"GetWindowThreadProcessId fail", {}, GetLastError());
        return nullptr;
    }
    if (HWND helper = XWindow::FindFolderHelper(pid))
        return helper;
    XLog::Info(tag, std::wstring(missing) + L": QuorvelleFolderHelper" + Rtl::IntToStr(static_cast<long long>(pid)));
    return nullptr;
}

// Sends a request whose answer is an atom and reads it; false when nothing arrived.
bool AskHelper(HWND dialog, UINT msg, const wchar_t *tag, const wchar_t *missing, bool logEmpty, std::wstring &text)
{
    HWND helper = FindHelper(dialog, tag, missing);
    if (!helper)
        return false;
    // The answer starts at 0, which stands for no atom. Whether that is logged as information or
    // as an error is the caller's choice through logEmpty.
    DWORD_PTR answer = 0;
    if (Send(helper, msg, reinterpret_cast<WPARAM>(dialog), 0, tag, L"SendMessageTimeout fail", &answer,
             HelperTimeOut) != TSend::Ok)
        return false;
    if (answer == 0)
    {
        if (logEmpty)
            XLog::Info(tag, L"Result atom empty");
        else
            XLog::Error(tag, L"GlobalGetAtomName fail");
        return false;
    }
    return ReadAndDeleteAtom(static_cast<LPARAM>(answer), text, tag);
}

// A null parent must end the search here: FindWindowExW would take it for the desktop and return
// some unrelated top-level window. It also lets calls be nested without checks between them, as a
// missing level gives null all the way out.
HWND Child(HWND parent, const wchar_t *className, HWND after = nullptr)
{
    return parent ? FindWindowExW(parent, after, className, nullptr) : nullptr;
}

HWND EditOfComboBox(HWND owner)
{
    return Child(Child(owner, L"ComboBox"), L"Edit");
}

// Pads to at least six digits and does not cut longer handles: 0x1A2B becomes 001A2B.
std::wstring Hex6(HWND wnd)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%06llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(wnd)));
    return buffer;
}

// Builds the lParam that a real key press would carry, with a repeat count of 1. Enter down (0x1C)
// gives 0x001C0001, and Enter up sets the two top bits as well, 0xC01C0001; Delete down (0x53,
// extended) gives 0x01530001.
LPARAM KeyData(WORD scanCode, bool up, bool extended)
{
    LPARAM data = 1 | (static_cast<LPARAM>(scanCode) << 16);
    if (extended)
        data |= LPARAM(1) << 24;
    if (up)
        data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    return data;
}

// One typing of a folder into a dialog's file-name box, carried from step to step by the timer.
struct TTyping
{
    // Each scheduled step holds the job through its shared pointer, so it lives until the last
    // step is done. Either window may close between two steps, hence Alive at the start of each.
    HWND Dialog = nullptr;
    HWND Edit = nullptr;
    std::wstring Path;     // what is typed
    std::wstring Previous; // the box's text before the first attempt
    // When set, Poll puts the old text back where it would otherwise type again.
    bool NoRetry = false;
    // 0 for the first typing; Poll raises it by one for each retry, and SetDataToDialog refuses
    // anything above 3.
    int Attempt = 0;
};
using TTypingPtr = std::shared_ptr<TTyping>;

const wchar_t TypingInfo[] = L"SetDataToDialog";
const wchar_t TypingTag[] = L"Folder.SetDataToDialog";

bool Alive(const TTyping &job)
{
    if (IsWindow(job.Dialog) && IsWindow(job.Edit))
        return true;
    XLog::Info(TypingInfo, L"Window closed, Hwnd=" + Hex6(job.Dialog));
    return false;
}

void Restore(const TTypingPtr &job);
void Poll(const TTypingPtr &job, int poll);

void Type(const TTypingPtr &job)
{
    if (!Alive(*job))
        return;
    const HWND e = job->Edit;
    // Only the first attempt reads the box: later ones could find leftovers of the typing there
    // and would restore those.
    if (job->Attempt == 0 && Stop(ReadText(e, job->Previous, TypingTag, L"SendMessageTimeout 4 fail")))
        return;
    XLog::Info(TypingInfo, L"GetText=" + job->Previous);

    std::wstring text;
    // Emptied by message and then by a Delete key press, sent so that each is done before the next
    // begins. Text that still remains is logged and does not stop the typing.
    if (Stop(SetText(e, L"", TypingTag, L"SendMessageTimeout 5 fail")) ||
        Stop(Send(e, WM_KEYDOWN, VK_DELETE, KeyData(0x53, false, true), TypingTag, L"SendMessageTimeout 6 fail")) ||
        Stop(Send(e, WM_KEYUP, VK_DELETE, KeyData(0x53, true, true), TypingTag, L"SendMessageTimeout 7 fail")))
        return;
    TSend r = ReadText(e, text, TypingTag, L"SendMessageTimeout 8 fail");
    if (Stop(r))
        return;
    if (r == TSend::Ok && !text.empty())
        XLog::Info(TypingInfo, L"Can't delete=" + text);

    // The space reaches the box as typed input; the WM_SETTEXT after it replaces the whole text,
    // so the space does not stay in the path.
    if (Stop(Send(e, WM_CHAR, L' ', KeyData(0x39, false, false), TypingTag, L"SendMessageTimeout 10 fail")) ||
        Stop(SetText(e, job->Path, TypingTag, L"SendMessageTimeout 11 fail")))
        return;
    r = ReadText(e, text, TypingTag, L"SendMessageTimeout 12 fail");
    if (Stop(r))
        return;
    if (r == TSend::Ok && text != job->Path)
        XLog::Info(TypingInfo, L"Can't set data=" + text + L", Path=" + job->Path);
    // A start of -1 removes any selection. Poll relies on this: a fully selected path found later
    // was selected after this point.
    if (Stop(Send(e, EM_SETSEL, static_cast<WPARAM>(-1), -1, TypingTag, L"SendMessageTimeout 13.1 fail")))
        return;

    {
        TInputAttachment input(job->Dialog, TypingTag, L"AttachThreadInput 3 fail", L"AttachThreadInput 4 fail");
        // The posted pair passes through the dialog's message loop, the sent pair goes straight to
        // the box's window procedure. The attachment ends with this block, before the watching
        // starts.
        PostMessageW(e, WM_KEYDOWN, VK_RETURN, KeyData(0x1C, false, false));
        PostMessageW(e, WM_KEYUP, VK_RETURN, KeyData(0x1C, true, false));
        if (Stop(Send(e, WM_KEYDOWN, VK_RETURN, KeyData(0x1C, false, false), TypingTag,
                      L"SendMessageTimeout Enter 1 fail")) ||
            Stop(Send(e, WM_KEYUP, VK_RETURN, KeyData(0x1C, true, false), TypingTag,
                      L"SendMessageTimeout Enter 2 fail")))
            return;
    }
    // From Vista on the result is watched, with the first look at once; on older systems the old
    // text is put back after 200 ms without looking.
    if (AtLeastVista())
        Poll(job, 1);
    else
        Schedule(200, [job] { Restore(job); });
}

// Watches whether the dialog took the folder: it empties the box or shows its text of before.
void Poll(const TTypingPtr &job, int poll)
{
    if (!Alive(*job))
        return;
    const HWND e = job->Edit;
    std::wstring text;
    if (ReadText(e, text, TypingTag, L"SendMessageTimeout 14 fail") != TSend::Ok)
        return;
    // Nothing is left to put back: the box is empty or already shows its old text.
    if (text.empty() || text == job->Previous)
        return;
    // The first poll runs at once and the others 500 ms apart, so the tenth comes about 4.5
    // seconds after Enter.
    if (poll >= 10)
    {
        // The box holds neither the old text nor the typed path, so the typing went wrong and is
        // started again from the old text. Attempts 0 to 3 are allowed, four in all; after the
        // last one the box keeps the old text set here.
        if (text != job->Path && !job->NoRetry)
        {
            XLog::Info(TypingInfo,
                       L"Can't enter Exist=" + text + L", Expected=" + job->Previous + L", Path=" + job->Path);
            if (Stop(SetText(e, job->Previous, TypingTag, L"SendMessageTimeout 15 fail")))
                return;
            SetDataToDialog(job->Dialog, job->Path, false, job->Previous, job->Attempt + 1);
            return;
        }
        // Reached when the typed path still stands in the box, or when retries are switched off.
        Restore(job);
        return;
    }
    DWORD_PTR selection = 0;
    TSend r = Send(e, EM_GETSEL, 0, 0, TypingTag, L"SendMessageTimeout 15.1 fail", &selection);
    if (Stop(r))
        return;
    // The answer packs the start in the low word and the end in the high word. For the 9
    // characters of "C:\Music\" wholly selected it is 0x00090000, so 9 - 0 equals the path's size.
    // An end below the start would wrap around here, which the comparison of the two words in the
    // next test rules out.
    const size_t selected = static_cast<size_t>(HIWORD(selection)) - LOWORD(selection);
    if (r == TSend::Ok && HIWORD(selection) >= LOWORD(selection) && selected == job->Path.size() && text == job->Path)
    {
        // The whole path is selected although Type had removed the selection, which counts as the
        // dialog's reaction: the old text goes back and the watching ends.
        if (text != job->Previous)
            SetText(e, job->Previous, TypingTag, L"SendMessageTimeout 15.2 fail");
        return;
    }
    Schedule(500, [job, poll] { Poll(job, poll + 1); });
}

// The dialog kept the typed folder: the box gets its text of before back.
void Restore(const TTypingPtr &job)
{
    if (!Alive(*job))
        return;
    const HWND e = job->Edit;
    // Sent, not posted: a posted Delete would reach the box after its text of before was put back, and
    // take that text's first character.
    if (Stop(Send(e, WM_KEYDOWN, VK_DELETE, KeyData(0x53, false, true), TypingTag,
                  L"SendMessageTimeout Delete 1 fail")) ||
        Stop(Send(e, WM_KEYUP, VK_DELETE, KeyData(0x53, true, true), TypingTag, L"SendMessageTimeout Delete 2 fail")) ||
        Stop(SetText(e, L"", TypingTag, L"SendMessageTimeout 16 fail")))
        return;
    std::wstring text;
    TSend r = ReadText(e, text, TypingTag, L"SendMessageTimeout 17 fail");
    if (Stop(r))
        return;
    if (r == TSend::Ok && !text.empty())
        XLog::Info(TypingInfo, L"Can't delete 2=" + text);
    // Previous is empty if the box was empty or its first read failed; the box then simply stays
    // cleared.
    if (Stop(SetText(e, job->Previous, TypingTag, L"SendMessageTimeout 18 fail")))
        return;
    r = ReadText(e, text, TypingTag, L"SendMessageTimeout 19 fail");
    if (r == TSend::Ok && text != job->Previous)
        XLog::Info(TypingInfo, L"Can't set data 2=" + text + L", c=" + job->Previous);
}

void Focus(const TTypingPtr &job)
{
    if (!Alive(*job))
        return;
    const HWND e = job->Edit;
    // A click far right in the box puts the caret after any text, as a user's click would.
    const LPARAM farRight = MAKELPARAM(20002, 0);
    if (Stop(Send(e, WM_LBUTTONDOWN, MK_LBUTTON, farRight, TypingTag, L"SendMessageTimeout 1 fail")) ||
        Stop(Send(e, WM_LBUTTONUP, MK_LBUTTON, farRight, TypingTag, L"SendMessageTimeout 2 fail")) ||
        Stop(Send(e, WM_SETFOCUS, 0, 0, TypingTag, L"SendMessageTimeout 3 fail")))
        return;
    {
        // SetFocus works on a window of another thread only while the input of both threads is
        // attached.
        TInputAttachment input(job->Dialog, TypingTag, L"AttachThreadInput 1 fail", L"AttachThreadInput 2 fail");
        // SetFocus also returns null when no window had the focus before, so null counts as a
        // failure only together with an error code.
        SetLastError(0);
        if (!SetFocus(e) && GetLastError() != 0)
            XLog::Error(TypingTag, L"SetFocus fail", {}, GetLastError());
        // Typing goes on without the focus, since its messages are addressed to the box itself.
        if (GetFocus() != e)
            XLog::Info(TypingInfo, L"Can't get focus");
    }
    Schedule(50, [job] { Type(job); });
}

// Looks up to ten times, 10 ms apart, asking for the foreground after each failed look. After
// about 90 ms the typing starts anyway.
void ForegroundCheck(const TTypingPtr &job, int check)
{
    if (!Alive(*job))
        return;
    if (GetForegroundWindow() == job->Dialog)
    {
        Focus(job);
        return;
    }
    if (check >= 10)
    {
        XLog::Info(TypingInfo, L"Can't get foreground");
        Focus(job);
        return;
    }
    XWindow::MoveWindowToFront(job->Dialog);
    Schedule(10, [job, check] { ForegroundCheck(job, check + 1); });
}

} // namespace

namespace
{
// Borrowed, not owned: the tracking has to stay alive until SetDialogTracking replaces it or sets
// it to null.
IDialogTracking *dialogTracking = nullptr;
} // namespace

void SetDialogTracking(IDialogTracking *tracking)
{
    dialogTracking = tracking;
}

// Before Vista the answer is NoPathEntered without asking anyone. Otherwise a folder recorded by
// the tracking wins, and the helper is asked only when there is none.
void GetDialogPath(HWND dialog, std::wstring &path)
{
    const wchar_t tag[] = L"GetDialogPath";
    path = NoPathEntered;
    if (!AtLeastVista())
        return;
    path = dialogTracking ? dialogTracking->RecordedPath(dialog) : std::wstring();
    if (!path.empty())
        return;
    XLog::Info(tag, L"ExternalDialogsGetPath fail");
    // Set again, because the tracking's empty answer has overwritten the first value; it stays if
    // the helper gives nothing.
    path = NoPathEntered;
    std::wstring text;
    if (AskHelper(dialog, WmPathDialogGet, tag, L"FindWindow not found", true, text))
        path = CleanPath(text);
}

// Reads the folder in spite of its name: path is only an output, and keeps NoPathEntered on each
// failure.
void SetDialogYps(HWND dialog, std::wstring &path)
{
    const wchar_t tag[] = L"SetDialogYps";
    path = NoPathEntered;
    std::wstring text;
    if (!AskHelper(dialog, WmDialogYps, tag, L"FindWindow fail", false, text))
        return;
    // The helper reports its own failure as this word, which must not pass for a folder.
    if (text == L"error")
    {
        XLog::Info(tag, L"Received error as result");
        return;
    }
    // The computer folder has no path; its display name is what the dialog tracking shows.
    path = text == GetMyComputerName() ? text : CleanPath(text);
}

bool SetCustomDialogPath(HWND dialog, const std::wstring &path, UINT msg)
{
    const wchar_t tag[] = L"SetCustomDialogPath";
    HWND helper = FindHelper(dialog, tag, L"FindWindow fail");
    if (!helper)
        return false;
    // An atom holds 255 characters: a longer folder would arrive cut, so it is not sent at all.
    const ATOM atom = AddTextAtom(path, tag);
    if (!atom)
        return false;
    DWORD_PTR answer = 0;
    SetLastError(0);
    if (SendMessageTimeoutW(helper, msg, reinterpret_cast<WPARAM>(dialog), atom, SMTO_NORMAL, HelperTimeOut, &answer))
        return answer == 1;
    const DWORD err = GetLastError();
    if (err == ERROR_TIMEOUT)
    {
        // The helper may still read it when it wakes: deleting it now could hand it someone else's text.
        XLog::Error(tag, L"SendMessageTimeout timed out, the atom is left to the helper", path, err);
        return false;
    }
    XLog::Error(tag, L"SendMessageTimeout fail", path, err);
    // Not a time-out, so the atom is taken back here; a global atom would otherwise stay in the
    // system's table after this program ends. Once the send is answered, this function leaves the
    // atom alone, whatever the answer.
    GlobalDeleteAtom(atom);
    return false;
}

namespace
{

// No path stands for the computer, which a dialog's file-name box cannot take: typed, it would be "\",
// the root of the dialog's drive. The menu offers no such entry over a dialog.
bool RefuseEmptyPath(const std::wstring &path, const wchar_t *tag)
{
    if (!path.empty())
        return false;
    XLog::Error(tag, L"Empty path");
    return true;
}

} // namespace

bool SetDialogPath(HWND dialog, const std::wstring &path)
{
    if (RefuseEmptyPath(path, L"SetDialogPath"))
        return false;
    // Needs a path that fits an atom and a tracking that allows the inside way. If one is missing,
    // or the helper does not answer 1, the folder is typed.
    if (path.size() <= MaxAtomText && dialogTracking && dialogTracking->AllowsInternalSet(dialog) &&
        SetCustomDialogPath(dialog, path, WmPathDialogSet))
        return true;
    // Only the typed form gets the closing backslash: "C:\Music" becomes "C:\Music\", while "C:\"
    // stays as it is. Calling back() needs the empty path refused above.
    std::wstring typed = path;
    if (typed.back() != L'\\')
        typed += L'\\';
    return SetDataToDialog(dialog, typed, false, {}, 0);
}

bool SetBrowseDialogPath(HWND dialog, const std::wstring &path)
{
    if (RefuseEmptyPath(path, L"SetBrowseDialogPath"))
        return false;
    // Typing is no fallback here, so a missing helper or any answer but 1 gives false.
    return SetCustomDialogPath(dialog, path, WmPathBrowseSet);
}

HWND GetZivuvuruComponent(HWND window)
{
    const wchar_t tag[] = L"Folder.GetZivuvuruComponent";
    HWND rebar = Child(Child(window, L"WorkerW"), L"ReBarWindow32");
    if (!rebar)
        return nullptr;
    // Two layouts are known: the combo box directly in the rebar, or below the progress bar inside
    // the address band.
    HWND box = Child(rebar, L"ComboBoxEx32");
    if (!box)
    {
        HWND progress = Child(Child(rebar, L"Address Band Root"), L"msctls_progress32");
        if (!progress)
            return nullptr;
        box = Child(progress, L"ComboBoxEx32");
        if (!box)
        {
            // The address bar shows its breadcrumb: a click far right in it turns it into the edit box.
            TInputAttachment input(window, tag, L"AttachThreadInput 1 fail", L"AttachThreadInput 2 fail");
            if (HWND crumbs = Child(Child(progress, L"Breadcrumb Parent"), L"ToolbarWindow32"))
            {
                const LPARAM farRight = MAKELPARAM(20002, 0);
                if (!Stop(Send(crumbs, WM_SETFOCUS, 0, 0, tag, L"SendMessageTimeout 1 fail")) &&
                    !Stop(Send(crumbs, WM_LBUTTONDOWN, MK_LBUTTON, farRight, tag, L"SendMessageTimeout 2 fail")))
                    Send(crumbs, WM_LBUTTONUP, MK_LBUTTON, farRight, tag, L"SendMessageTimeout 3 fail");
            }
            // The clicks were sent, not posted, so the window has handled them by now and the box
            // is looked up again. If it is still missing, EditOfComboBox passes the null on.
            box = Child(progress, L"ComboBoxEx32");
        }
    }
    return EditOfComboBox(box);
}

// Tries three layouts in turn: an extended combo box directly in the dialog, a combo box in one of
// the first two FloatNotifySink windows, and a plain edit box.
HWND GetDialogFileNameEdit(HWND dialog)
{
    if (HWND box = Child(dialog, L"ComboBoxEx32"))
        if (HWND edit = EditOfComboBox(box))
            return edit;
    HWND ui = Child(Child(dialog, L"DUIViewWndClassName"), L"DirectUIHWND");
    if (HWND sink = Child(ui, L"FloatNotifySink"))
    {
        if (HWND edit = EditOfComboBox(sink))
            return edit;
        if (HWND edit = EditOfComboBox(Child(ui, L"FloatNotifySink", sink)))
            return edit;
    }
    // A plain edit box counts only when it is the dialog's sole direct one; with two, nothing
    // tells which takes the file name.
    HWND first = Child(dialog, L"Edit");
    if (first && !Child(dialog, L"Edit", first))
        return first;
    return nullptr;
}

bool SetDataToDialog(HWND dialog, const std::wstring &path, bool noRetry, const std::wstring &previousText, int attempt)
{
    if (attempt > 3)
        return false;
    HWND edit = GetDialogFileNameEdit(dialog);
    if (!edit)
        return false;
    XLog::Info(TypingInfo, L"Hwnd=" + Hex6(dialog) + L", Ctr=" + Hex6(edit) + L", Path=" + path);
    // A dialog that does not answer is left alone: every further step would wait for it again.
    if (Send(dialog, WM_NULL, 0, 0, TypingTag, L"SendMessageTimeout 0 fail") != TSend::Ok)
        return false;
    auto job = std::make_shared<TTyping>();
    job->Dialog = dialog;
    job->Edit = edit;
    job->Path = path;
    // The first attempt starts empty whatever the caller passed, as Type then reads the box
    // itself.
    job->Previous = attempt > 0 ? previousText : std::wstring();
    job->NoRetry = noRetry;
    job->Attempt = attempt;
    XWindow::MoveWindowToFront(dialog);
    // Runs the first look within this call, so if the dialog is already in front, the focus clicks
    // are sent before it returns.
    ForegroundCheck(job, 1);
    return true;
}

namespace XFolderNavigate
{
void SetPath(HWND window, HWND edit, const std::wstring &path, bool pressEnter)
{
    const wchar_t tag[] = L"Folder.SetPath";
    if (!edit)
        return;
    if (Send(window, WM_NULL, 0, 0, tag, L"SendMessageTimeout 0 fail") != TSend::Ok)
        return;
    // Held to the end of the function: activating the window and focusing its edit box both depend
    // on the shared input.
    TInputAttachment input(window, tag, L"AttachThreadInput 1 fail", L"AttachThreadInput 2 fail");
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(edit);
    if (Stop(SetText(edit, path, tag, L"SendMessageTimeout fail")))
        return;
    if (pressEnter)
    {
        // Posted after the sent WM_SETTEXT has returned, so Enter finds the new path in the box.
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, KeyData(0x1C, false, false));
        PostMessageW(edit, WM_KEYUP, VK_RETURN, KeyData(0x1C, true, false));
    }
}
} // namespace XFolderNavigate

namespace DialogPathTesting
{
void SetStepScheduler(StepScheduler scheduler)
{
    Scheduler() = std::move(scheduler);
}
} // namespace DialogPathTesting
