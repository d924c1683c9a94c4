/*
 * Sends a question to the installed hook if there is one and to a real message box otherwise;
 * callers get a message-box result either way.
 */
#include "Platform/Ui/AskUser.h"

#include <utility>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Dialogs.h"

namespace Ui
{

namespace
{
TAskUserHook askUserHook;
}

int AskUser(const std::wstring &text, UINT flags)
{
    if (askUserHook)
        return askUserHook(text, flags);
    return MessageDlg(text, flags);
}

int AskUser(const std::wstring &text, UINT flags, const std::wstring &caption)
{
    // The hook receives no caption, only the text and flags.
    if (askUserHook)
        return askUserHook(text, flags);
    return Application().ShowMessageBox(text, caption, flags);
}

void SetAskUserHook(TAskUserHook hook)
{
    askUserHook = std::move(hook);
}

} // namespace Ui
