#include "Zivuvuru/Data.h"

#include "Platform/Ui/Application.h"
#include "Zivuvuru/DdeServer.h"
#include "Zivuvuru/SelectFile.h"

TfrmData *frmData = nullptr;

TfrmData::TfrmData(Ui::TComponent *owner) : Ui::TForm(owner)
{
    ZivuvuruSelectFile = TTZivuvuruSelectFile::Create(Ui::Application().Handle(), nullptr, nullptr);
    DDEInit(
        [this](TDDEHandler *sender, const std::vector<std::wstring> &lines) { DdeServerExecuteMacro(sender, lines); });
}

TfrmData::~TfrmData()
{
    if (frmData == this)
        frmData = nullptr;
    if (ZivuvuruSelectFile)
        ZivuvuruSelectFile->Dispatch()->Release();
    ZivuvuruSelectFile = nullptr;
}
