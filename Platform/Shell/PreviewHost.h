#pragma once
// Hosts the shell's preview handler of a file in a window of ours: the handler registered under the
// file type's shellex key {8895b1c6-b41f-4c1c-a562-0d564250836f}, created, initialised with the file
// (IInitializeWithFile) or a stream over it (IInitializeWithStream), then SetWindow, SetRect and
// DoPreview; Unload before the next file and at the end.
#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <string>

#include "Platform/Runtime/ComPtr.h"

namespace Shl
{

// The preview handler's class for path's file type; false when none is registered.
bool FindPreviewHandler(const std::wstring &path, CLSID &clsid);

class TPreviewHost
{
  public:
    TPreviewHost() = default;
    ~TPreviewHost();
    TPreviewHost(const TPreviewHost &) = delete;
    TPreviewHost &operator=(const TPreviewHost &) = delete;

    // Unloads the previous file, then shows path's preview in parent within rect. False, with nothing
    // shown, when no handler is registered or one of the steps fails (LastResult tells which code).
    bool Show(HWND parent, const RECT &rect, const std::wstring &path);
    void SetRect(const RECT &rect);
    void Unload();
    bool Loaded() const
    {
        return static_cast<bool>(handler_);
    }
    HRESULT LastResult() const
    {
        return lastResult_;
    }

  private:
    Rtl::ComPtr<IPreviewHandler> handler_;
    HRESULT lastResult_ = S_OK;
};

} // namespace Shl

namespace PreviewHostTesting
{
// Creates the handler object of a class instead of CoCreateInstance (null: the system's).
void SetHandlerFactory(std::function<HRESULT(const CLSID &clsid, IPreviewHandler **handler)> factory);
} // namespace PreviewHostTesting
