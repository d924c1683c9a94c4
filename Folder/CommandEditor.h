#pragma once
// The editor of a pinned command: its caption, program or file, parameters and whether it runs as
// administrator.
#include <windows.h>

#include <functional>
#include <string>

struct TEditedCommand
{
    std::wstring Caption;
    std::wstring Command;
    std::wstring Parameters;
    bool AsAdmin = false;
};

// Shows the editor at point with caption as its title, filled from command. On OK writes the fields
// back (parameters only for an ".exe") and answers true; otherwise leaves command alone.
bool ShowIndividualCommandEditor(TEditedCommand &command, POINT point, const std::wstring &caption, HWND owner);

namespace CommandEditorTesting
{
// Answers in place of the dialog; null puts the dialog back.
using THook = std::function<bool(TEditedCommand &command, const std::wstring &caption)>;
void SetHook(THook hook);
} // namespace CommandEditorTesting
