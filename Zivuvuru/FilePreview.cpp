/*
 * Answers each preview request with the empty result: the default decision is kind Nothing, and
 * ShowFilePreview logs and returns false, so callers stay in the list.
 */
#include "Zivuvuru/FilePreview.h"

#include "Common/Logger.h"

TPreviewDecision DecidePreview(const std::wstring &, bool, bool, uint64_t, const std::map<std::wstring, Text::Language> &)
{
    return {};
}

bool PathLabelOpens(const std::wstring &, const std::wstring &)
{
    return false;
}

bool ShowFilePreview(TZivuvuruInstance *)
{
    XLog::Info(L"ShowFilePreview: the file preview is not available yet");
    return false;
}

void HideFilePreview(TZivuvuruInstance *)
{
}

void PrecreateFilePreview()
{
}
