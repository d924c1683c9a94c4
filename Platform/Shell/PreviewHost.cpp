#include "Platform/Shell/PreviewHost.h"

namespace Shl
{

bool FindPreviewHandler(const std::wstring &, CLSID &)
{
    return false;
}

TPreviewHost::~TPreviewHost()
{
    Unload();
}

bool TPreviewHost::Show(HWND, const RECT &, const std::wstring &)
{
    Unload();
    lastResult_ = E_NOTIMPL;
    return false;
}

void TPreviewHost::SetRect(const RECT &)
{
}

void TPreviewHost::Unload()
{
    handler_.Reset();
}

} // namespace Shl

namespace PreviewHostTesting
{
void SetHandlerFactory(std::function<HRESULT(const CLSID &, IPreviewHandler **)>)
{
}
} // namespace PreviewHostTesting
