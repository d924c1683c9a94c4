#include "Platform/ShellView/FilePreviewControl.h"

#include "Platform/Shell/PreviewHost.h"

namespace Shl
{

struct TFilePreviewControl::Impl
{
    TPreviewHost host;
};

TFilePreviewControl::TFilePreviewControl(Ui::TComponent *owner) : Ui::TControl(owner), impl_(std::make_unique<Impl>())
{
}

TFilePreviewControl::~TFilePreviewControl() = default;

void TFilePreviewControl::SetPath(const std::wstring &path)
{
    path_ = path;
}

bool TFilePreviewControl::ShowsHandler() const
{
    return impl_->host.Loaded();
}

void TFilePreviewControl::Paint(Ui::TCanvas &canvas)
{
    Ui::TControl::Paint(canvas);
}

void TFilePreviewControl::Resize()
{
    Ui::TControl::Resize();
}

void TFilePreviewControl::WndProc(Rtl::WindowMessage &msg)
{
    Ui::TControl::WndProc(msg);
}

void TFilePreviewControl::DestroyWnd()
{
    impl_->host.Unload();
    Ui::TControl::DestroyWnd();
}

} // namespace Shl
