#include "Zivuvuru/Data.h"

TfrmData *frmData = nullptr;

TfrmData::TfrmData(Ui::TComponent *owner) : Ui::TForm(owner)
{
}

TfrmData::~TfrmData() = default;
