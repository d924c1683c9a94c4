#pragma once
// The pane's search: handed to the Everything tool when the user chose it and it is installed, else
// the program's own "File Search" window, a new one for every request.
#include <functional>
#include <string>
#include <vector>

namespace Ui
{
class TForm;
}

// Starts a search for query under folder, in a window placed over form (or none) that joins the
// taskbar group windowId.
void ShowSearchFiles(Ui::TForm *form, const std::wstring &folder, const std::wstring &windowId,
                     const std::wstring &query);

// --- the Everything tool (SearchEverything.cpp)

// The full path of "Everything.exe", empty when it is not installed; looked for once per process.
std::wstring FindEverythingExecutable();
// Its parameters: "-matchpath -search \"<folder>\\ <query>\"" with a folder, "-search \"<query>\""
// without; double quotes in the query are dropped so the text stays one argument, and trailing
// backslashes are doubled so they do not escape the closing quote.
std::wstring EverythingParameters(const std::wstring &folder, const std::wstring &query);
// The folder part of an uninstall command ("\"C:\\x\\Uninstall.exe\" /S" gives "C:\\x\\"), quotes
// and arguments removed; empty when there is none.
std::wstring UninstallFolder(const std::wstring &uninstallString);

namespace SearchFilesTesting
{
struct TRequest
{
    Ui::TForm *Form = nullptr;
    std::wstring Folder;
    std::wstring WindowId;
    std::wstring Query;
};
// The requests since the last Reset (every ShowSearchFiles call is recorded).
const std::vector<TRequest> &Requests();
void Reset();
// While set, requests are only recorded: no tool is started and no window opens (tests of the
// commands that ask for a search).
void SetWindowsSuppressed(bool suppressed);
// Where the lookup of Everything looks: the program-files folder, the uninstall key under
// HKEY_LOCAL_MACHINE, and the fixed fallback path; empty strings restore the system's. Also forgets
// the cached answer.
void SetEverythingProbe(const std::wstring &programFiles, const std::wstring &uninstallKey,
                        const std::wstring &fallbackPath);
void ForgetEverything();
} // namespace SearchFilesTesting
