/*
 * Writes the requested type to the log as a number, ftContact as "1".
 */
#include "Common/Feedback.h"

#include <string>

#include "Common/Logger.h"

void ShowFeedbackForm(Ui::TForm *, TFeedbackType type)
{
    XLog::Info(L"ShowFeedbackForm", std::to_wstring(static_cast<int>(type)));
}
