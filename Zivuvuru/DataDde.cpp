#include "Zivuvuru/Data.h"

void TfrmData::DdeServerExecuteMacro(TDDEHandler *, const std::vector<std::wstring> &)
{
}
