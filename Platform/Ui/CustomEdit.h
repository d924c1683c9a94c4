#pragma once
// The common part of the single-line and the multi-line edit box: both wrap the system's edit
// class, whose text is the caption once the window exists.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TCustomEdit : public TControl
{
  public:
    std::wstring Caption() const override;
    bool ReadOnly() const
    {
        return readOnly_;
    }
    void SetReadOnly(bool v);

  protected:
    explicit TCustomEdit(TComponent *owner);

    bool readOnly_ = false;
};

} // namespace Ui
