/*
 * Receives the program's own window message and runs the work its code in wParam stands for, such
 * as opening folders, reloading favorites or passing dialog and pin messages on. Requests with
 * text carry it as an atom in lParam, which GetParam turns into a trimmed string. Some codes are
 * only posted back to the same window under another code and do their work on that second pass.
 * Destroying the window starts the shutdown, which runs once.
 */
#include "Zivuvuru/Main.h"

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Folder/Common.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Configuration.h"
#include "Zivuvuru/Requests.h"

namespace
{

constexpr wchar_t Tag[] = L"Zivuvuru.Main.WindowProc";
constexpr int FavoritesHint = 3;

RequestRepeatFilter lastRequest;
bool shutdownStarted = false;

void ErrorBeep(std::wstring_view tag)
{
    MessageBeep(MB_ICONERROR);
    XLog::Info(std::wstring(tag), L"MessageBeep");
}

// Codes 5, 6 and 7: a monitor text from a second instance or the folder menu.
void OpenFromMonitorText(WPARAM code, LPARAM lParam)
{
    std::wstring param;
    // The result is ignored on purpose of the cases below: without text, param is empty, and code
    // 5 then shows the favorites hint.
    GetParam(lParam, param);
    MonitorText mt = SplitMonitorText(param);
    switch (code)
    {
    case 7:
        XLog::Info(L"WindowProc", L"WM_ZIVUVURU_FOLDER_OPEN_WORKSPACE: " + mt.Text);
        ShowWorkspace(mt.Text, mt.Monitor);
        break;
    case 5: {
        std::wstring path = CleanPath(mt.Text);
        // Tries in order, each step only if the one before returned false: the foreground
        // workspace, an existing one, then a newly opened path.
        if (!OpenInForegroundWorkspace(path, false) && !ActivateExistingZivuvuru(path, {}, true, mt.Monitor, true))
            OpenPathInWorkspace(path, {}, true, mt.Monitor, true);
        if (mt.Text.empty())
            HintShow(FavoritesHint);
        else
            DisableHint(FavoritesHint);
        break;
    }
    case 6:
        XLog::Info(L"WindowProc", L"WM_ZIVUVURU_FOLDER_OPEN_NEW_TEMP: " + mt.Text);
        WorkspaceServices().OpenNewTempWorkspace(CleanPath(mt.Text), mt.Monitor, false);
        DisableHint(FavoritesHint);
        break;
    }
}

// Code 9: an open request of the shell, in the file manager's own argument form.
void RunShellRequest(LPARAM lParam)
{
    std::wstring text;
    if (!GetParam(lParam, text))
        return;
    if (lastRequest.IsRepeat(text, Rtl::TickCount32()))
        return;
    ZivuvuruRequest request = ParseZivuvuruRequest(text);
    if (!request.Valid)
        XLog::Error(L"WindowProc", L"WM_ZIVUVURU_FOLDER_HOOK: Wrong parameter", text);
    std::wstring path = CleanPath(request.Path);
    std::wstring file = request.FileToSelect;
    // A path to a file becomes its folder plus the file to select: C:\Docs\a.txt gives C:\Docs and
    // a.txt, replacing any file the request named. The name must be taken before path is
    // overwritten.
    if (XFile::FileExists(path))
    {
        file = Rtl::ExtractFileName(path);
        path = CleanPath(FolderPartOf(path));
    }
    if (!IsFolderPath(path))
    {
        ErrorBeep(L"WindowProc");
        return;
    }
    bool registerPending = file.empty();
    if (!ActivateExistingZivuvuru(path, file, registerPending, -1, false))
        OpenPathInWorkspace(path, file, registerPending, -1, false);
    // Reads the tick count anew, since opening takes time and the value given to IsRepeat is older
    // by now. Requests that ended in the beep don't get here.
    lastRequest.Touch(Rtl::TickCount32());
}

// Posting returns at once, so a sender waiting for its answer is not held up by the work. lParam
// goes on unread, leaving the atom for the second pass.
void Repost(HWND window, WPARAM code, LPARAM lParam)
{
    PostMessageW(window, WM_ZIVUVURU_FOLDER, code, lParam);
}

} // namespace

bool GetParam(LPARAM lParam, std::wstring &param)
{
    param.clear();
    // Only the low 32 bits count, taken as signed: 0 and values from 0x80000000 up are refused.
    if (static_cast<int32_t>(lParam) <= 0)
    {
        XLog::Error(Tag, L"No lParam");
        return false;
    }
    std::wstring raw;
    if (!ReadAndDeleteAtom(lParam, raw, Tag))
        return false;
    // Text of blanks alone ends up empty and counts as a failure.
    param = Rtl::Trim(raw);
    if (param.empty())
        XLog::Error(L"GetParam", L"Empty param");
    return !param.empty();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NULL is 0, so a message id of 0 must not match it.
    if (message == WM_ZIVUVURU_FOLDER && message != 0)
    {
        switch (wParam)
        {
        case 2:
            ReloadFavorites();
            break;
        case 5:
        case 6:
        case 7:
            OpenFromMonitorText(wParam, lParam);
            break;
        case 9:
            RunShellRequest(lParam);
            break;
        case 10:
            Repost(window, 9, lParam);
            break;
        case 11:
            Repost(window, 5, lParam);
            break;
        case 20:
            Repost(window, 6, lParam);
            break;
        case 21:
            Repost(window, 7, lParam);
            break;
        case 22:
            Repost(window, 2, lParam);
            break;
        case 13:
            ReloadCombinedCaptions();
            break;
        case 14:
        case 15:
        case 16:
            ExternalDialogsHandleMessages(wParam, lParam);
            break;
        case 17:
        case 18:
            PinsHandleMessages(wParam, lParam);
            break;
        case 19:
            LoadFolderSettings();
            break;
        default:
            XLog::Error(Tag, L"wParam unknown", Rtl::IntToStr(static_cast<long long>(wParam)));
            break;
        }
    }
    else if (message == WM_DESTROY)
    {
        XLog::Info(Tag, L"ShutDown message receive");
        ShutDownProgram();
    }
    // Handled codes come here too, so the sender's result is that of DefWindowProcW and says
    // nothing about whether the work succeeded.
    return DefWindowProcW(window, message, wParam, lParam);
}

void ShutDownProgram()
{
    if (shutdownStarted)
        return;
    // Set before the steps below, so a call arriving while they run returns at once.
    shutdownStarted = true;
    BeginProgramTermination();
    HideAllWorkspaces();
    SendFolderZivuvuruMessage(1, 0, true);
    // Ends the message loop of the calling thread, so this has to run on the thread that owns that
    // loop.
    PostQuitMessage(0);
}
