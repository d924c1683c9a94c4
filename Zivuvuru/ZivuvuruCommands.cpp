// The pane's fixed commands: clipboard texts, new items, edit, preview, search, command prompt,
// network drives, properties and opening the selection in tabs.
#include "Zivuvuru/Zivuvuru.h"

void TZivuvuruInstance::ConnectCommands()
{
}

void TZivuvuruInstance::actSearchFilesExecute()
{
}

void TZivuvuruInstance::lblFileSizeClick()
{
}

void TZivuvuruInstance::RegisterFileOperationThread(TInvokeFileOperationAsync *thread)
{
    FileOperationThread = thread;
}

void TZivuvuruInstance::HideFilePreview()
{
    if (ViewMode == emPreview)
        ViewMode = emZivuvuru;
}
