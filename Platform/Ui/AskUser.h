#pragma once
// A question put to the user in a message box, which a test can answer in its place.
#include <windows.h>

#include <functional>
#include <string>

namespace Ui
{

// Answers a question with a message-box result (IDYES, IDNO, ...).
using TAskUserHook = std::function<int(const std::wstring &text, UINT flags)>;

// MessageDlg(text, flags), or the installed hook's answer.
int AskUser(const std::wstring &text, UINT flags);
// The same with its own caption in place of the application's title.
int AskUser(const std::wstring &text, UINT flags, const std::wstring &caption);
// Installs an answerer; null puts the message box back.
void SetAskUserHook(TAskUserHook hook);

} // namespace Ui
