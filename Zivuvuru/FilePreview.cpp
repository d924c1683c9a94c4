#include "Zivuvuru/FilePreview.h"

#include "Common/Logger.h"

bool ShowFilePreview(TZivuvuruInstance *)
{
    XLog::Info(L"ShowFilePreview: the file preview is not available yet");
    return false;
}
