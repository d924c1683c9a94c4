#include "Folder/CommandEditor.h"

namespace
{
CommandEditorTesting::THook &Hook()
{
    static CommandEditorTesting::THook hook;
    return hook;
}
} // namespace

bool ShowIndividualCommandEditor(TEditedCommand &command, POINT, const std::wstring &caption, HWND)
{
    if (Hook())
        return Hook()(command, caption);
    return false;
}

namespace CommandEditorTesting
{
void SetHook(THook hook)
{
    Hook() = std::move(hook);
}
} // namespace CommandEditorTesting
