/*
 * Finds the COM class registered to preview a file's type, creates its handler and drives it
 * through initialisation and drawing inside a window the caller supplies. The lookup asks the
 * shell's association API first and falls back to reading the registry itself. Showing a file
 * unloads the old handler, creates and initialises the new one, then calls SetWindow, SetRect and
 * DoPreview in that order, stopping at the first failure. The handler is held as a member from its
 * creation until Unload, so one that fails halfway is unloaded too. A process-wide factory can
 * take the place of CoCreateInstance.
 */
#include "Platform/Shell/PreviewHost.h"

#include <shlwapi.h>

#include <utility>

namespace
{

constexpr wchar_t PreviewHandlerKey[] = L"{8895b1c6-b41f-4c1c-a562-0d564250836f}";

// Held in a function-local static, so it exists from the first call on, whoever makes it. While it
// is empty, Show creates handlers with CoCreateInstance.
std::function<HRESULT(const CLSID &, IPreviewHandler **)> &HandlerFactory()
{
    static std::function<HRESULT(const CLSID &, IPreviewHandler **)> factory;
    return factory;
}

// A null value name reads the key's default value. Text that does not fit the buffer makes
// RegGetValueW fail and so counts as missing; an empty string returns false too, which sends the
// caller on to the next place.
bool ReadString(HKEY root, const std::wstring &subKey, const wchar_t *value, std::wstring &text)
{
    wchar_t buffer[260] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, subKey.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    text = buffer;
    return !text.empty();
}

// The classes root is the user's classes over the machine's; not every system merges the user's part
// into HKEY_CLASSES_ROOT, so it is read first on its own.
bool ReadClassesString(const std::wstring &subKey, const wchar_t *value, std::wstring &text)
{
    return ReadString(HKEY_CURRENT_USER, L"Software\\Classes\\" + subKey, value, text) ||
           ReadString(HKEY_CLASSES_ROOT, subKey, value, text);
}

bool ParseClsid(const std::wstring &text, CLSID &clsid)
{
    return !text.empty() && SUCCEEDED(CLSIDFromString(text.c_str(), &clsid));
}

// The registry places the shell looks in for a handler of an extension, in its order: the extension,
// its ProgID, the extension's and then the perceived type's system associations.
bool FindInRegistry(const std::wstring &ext, CLSID &clsid)
{
    const std::wstring shellex = std::wstring(L"\\shellex\\") + PreviewHandlerKey;
    std::wstring text;
    if (ReadClassesString(ext + shellex, nullptr, text) && ParseClsid(text, clsid))
        return true;
    std::wstring progId;
    if (ReadClassesString(ext, nullptr, progId) && ReadClassesString(progId + shellex, nullptr, text) &&
        ParseClsid(text, clsid))
        return true;
    if (ReadClassesString(L"SystemFileAssociations\\" + ext + shellex, nullptr, text) && ParseClsid(text, clsid))
        return true;
    std::wstring perceived;
    return ReadClassesString(ext, L"PerceivedType", perceived) &&
           ReadClassesString(L"SystemFileAssociations\\" + perceived + shellex, nullptr, text) &&
           ParseClsid(text, clsid);
}

} // namespace

namespace Shl
{

bool FindPreviewHandler(const std::wstring &path, CLSID &clsid)
{
    // Without an extension PathFindExtensionW points at the terminating null, so the test for a
    // dot refuses that case, and the test after it refuses a name that ends in a bare dot.
    const wchar_t *ext = PathFindExtensionW(path.c_str());
    if (!ext || ext[0] != L'.' || ext[1] == L'\0')
        return false;
    // A class ID in braces takes 38 characters and a null. The size here counts characters, where
    // RegGetValueW in ReadString counts bytes.
    wchar_t text[64] = {};
    DWORD size = ARRAYSIZE(text);
    if (SUCCEEDED(AssocQueryStringW(ASSOCF_INIT_DEFAULTTOSTAR, ASSOCSTR_SHELLEXTENSION, ext, PreviewHandlerKey, text,
                                    &size)) &&
        ParseClsid(text, clsid))
        return true;
    return FindInRegistry(ext, clsid);
}

TPreviewHost::~TPreviewHost()
{
    Unload();
}

bool TPreviewHost::Show(HWND parent, const RECT &rect, const std::wstring &path)
{
    Unload();
    CLSID clsid;
    if (!FindPreviewHandler(path, clsid))
    {
        lastResult_ = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        return false;
    }
    Rtl::ComPtr<IPreviewHandler> handler;
    HRESULT hr;
    if (const auto &factory = HandlerFactory())
        hr = factory(clsid, handler.Put());
    else
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IPreviewHandler,
                              handler.PutVoid());
    // A factory or class may report success and still hand back no object; the calls below need
    // one.
    if (SUCCEEDED(hr) && !handler)
        hr = E_NOINTERFACE;
    if (FAILED(hr))
    {
        lastResult_ = hr;
        return false;
    }
    // From here a failure still owes the handler its Unload.
    handler_ = std::move(handler);
    if (auto withFile = handler_.As<IInitializeWithFile>())
        hr = withFile->Initialize(path.c_str(), STGM_READ);
    else if (auto withStream = handler_.As<IInitializeWithStream>())
    {
        Rtl::ComPtr<IStream> stream;
        hr = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                    nullptr, stream.Put());
        // The stream is a local reference: a handler that reads it later has to hold a reference
        // of its own.
        if (SUCCEEDED(hr))
            hr = withStream->Initialize(stream.Get(), STGM_READ);
    }
    else
        hr = E_NOINTERFACE;
    if (SUCCEEDED(hr))
        hr = handler_->SetWindow(parent, &rect);
    if (SUCCEEDED(hr))
        hr = handler_->SetRect(&rect);
    if (SUCCEEDED(hr))
        hr = handler_->DoPreview();
    // Stored before the Unload below, so LastResult gives the code of the step that failed, or the
    // success code of DoPreview.
    lastResult_ = hr;
    if (FAILED(hr))
    {
        Unload();
        return false;
    }
    return true;
}

void TPreviewHost::SetRect(const RECT &rect)
{
    if (handler_)
        handler_->SetRect(&rect);
}

void TPreviewHost::Unload()
{
    // Taken out first: a handler that calls back into us while unloading finds nothing loaded.
    Rtl::ComPtr<IPreviewHandler> handler = std::move(handler_);
    if (handler)
        handler->Unload();
}

} // namespace Shl

namespace PreviewHostTesting
{
void SetHandlerFactory(std::function<HRESULT(const CLSID &, IPreviewHandler **)> factory)
{
    HandlerFactory() = std::move(factory);
}
} // namespace PreviewHostTesting
