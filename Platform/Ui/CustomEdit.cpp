/*
 * Keeps the read-only state in a field and sends it on only to an existing window; the text is
 * read from the window once allocated.
 */
#include "Platform/Ui/CustomEdit.h"

#include "Platform/Ui/SysControl.h"

namespace Ui
{

TCustomEdit::TCustomEdit(TComponent *owner) : TControl(owner)
{
    SetColor(clWindow);
    SetTabStop(true);
}

std::wstring TCustomEdit::Caption() const
{
    auto *self = const_cast<TCustomEdit *>(this);
    if (!self->HandleAllocated())
        return caption_;
    return WindowText(self->Handle());
}

void TCustomEdit::SetReadOnly(bool v)
{
    readOnly_ = v;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETREADONLY, v, 0);
}

} // namespace Ui
