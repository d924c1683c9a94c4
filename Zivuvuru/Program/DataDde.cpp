/*
 * Opens the folders named by DDE macros, taking the lines of a transaction in order on the calling
 * thread. Each path is first judged to be a folder or not; a UNC path is judged on a worker
 * thread, so that the wait for a server is limited. All lines draw on one deadline, and a line
 * that fails is logged without stopping those after it.
 */
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/DdeRules.h"
#include "Zivuvuru/Shell/DdeServer.h"

namespace
{

// While this is empty, DdeIsFolderPath falls back to IsFolderPath.
std::function<bool(const std::wstring &)> folderJudge;

std::wstring MessageText(const std::vector<std::wstring> &lines)
{
    std::wstring text;
    for (const auto &line : lines)
        text += line + L"\r\n";
    return text;
}

} // namespace

bool DdeIsFolderPath(const std::wstring &path, unsigned timeoutMs, std::function<bool(const std::wstring &)> isFolder)
{
    if (!isFolder)
        isFolder = [](const std::wstring &p) { return IsFolderPath(p); };
    // Other paths are judged on the calling thread with no time limit, so they still get an answer
    // when timeoutMs is 0.
    if (!Rtl::IsDoubleBackslashPath(path))
        return isFolder(path);
    if (timeoutMs == 0)
    {
        XLog::Error(L"DdeIsFolderPath", L"No answer in time", path);
        return false;
    }
    // The worker may outlive the wait (a dead server answers after minutes): it owns what it uses.
    struct Answer
    {
        std::atomic<bool> IsFolder{false};
        // Manual reset and unset at first: once signalled it stays so, and a wait begun after the
        // worker finished returns at once.
        Rtl::UniqueHandle Done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };
    auto answer = std::make_shared<Answer>();
    if (!answer->Done.Valid())
        return false;
    // Everything is captured by value, so after a timeout the detached thread works on its own
    // copies and its late answer is read by nobody.
    std::thread([answer, path, isFolder] {
        try
        {
            answer->IsFolder = isFolder(path);
        }
        catch (...)
        {
            XLog::Error(L"DdeIsFolderPath", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
        }
        // Reached after an exception too: the wait then ends at once with IsFolder still false,
        // instead of using up the time.
        SetEvent(answer->Done.Get());
    }).detach();
    if (WaitForSingleObject(answer->Done.Get(), timeoutMs) != WAIT_OBJECT_0)
    {
        XLog::Error(L"DdeIsFolderPath", L"No answer in time", path);
        return false;
    }
    return answer->IsFolder;
}

void TfrmData::DdeServerExecuteMacro(TDDEHandler *, const std::vector<std::wstring> &lines)
{
    // Every UNC path of the transaction shares one wait: ten dead servers must not hold the main
    // thread ten times as long.
    const ULONGLONG deadline = GetTickCount64() + DdeUncTimeoutMs;
    for (const auto &line : lines)
    {
        try
        {
            std::optional<std::wstring> path = DdeOpenMacroPath(line);
            if (!path)
                continue;
            const ULONGLONG now = GetTickCount64();
            // The comparison comes first because the unsigned subtraction would wrap to a huge
            // wait past the deadline. With 500 ms left the next UNC path may take 500; with none
            // left it gets 0 and is refused without a thread.
            const unsigned left = now < deadline ? static_cast<unsigned>(deadline - now) : 0;
            if (!DdeIsFolderPath(*path, left, folderJudge))
            {
                XLog::Error(L"TfrmData.DdeServerExecuteMacro", L"Wrong path", MessageText(lines));
                continue;
            }
            // A path is opened anew only when no existing pane could be activated for it.
            if (!ActivateExistingZivuvuru(*path, {}, true, -1, false))
                OpenPathInWorkspace(*path, {}, true, -1, false);
        }
        catch (...)
        {
            XLog::Error(L"TfrmData.DdeServerExecuteMacro", L"Common error",
                        Rtl::ExceptionMessage(std::current_exception()));
        }
    }
}

namespace DdeTesting
{

void SetFolderJudge(std::function<bool(const std::wstring &)> isFolder)
{
    folderJudge = std::move(isFolder);
}

} // namespace DdeTesting
