#pragma once
// A preview handler of our own for the preview host's tests: it records every call in a shared log
// and, once previewing, shows a child window of its own in the host's window at the given rect. A
// registration of a test extension under HKCU\Software\Classes points the host at it.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "Platform/Shell/PreviewHost.h"

namespace TestSupport
{

// {6B0C6C34-2D0E-4F4A-9C5E-3F1E7A2B9D11}: a class no one registers but our tests.
constexpr CLSID FakePreviewClsid = {0x6b0c6c34, 0x2d0e, 0x4f4a, {0x9c, 0x5e, 0x3f, 0x1e, 0x7a, 0x2b, 0x9d, 0x11}};
constexpr wchar_t FakePreviewClsidText[] = L"{6B0C6C34-2D0E-4F4A-9C5E-3F1E7A2B9D11}";
constexpr wchar_t PreviewHandlerKeyName[] = L"{8895b1c6-b41f-4c1c-a562-0d564250836f}";

struct FakePreviewLog
{
    // "<instance>:<call>", e.g. "1:SetWindow".
    std::vector<std::string> Calls;
    int Created = 0;
    int Alive = 0;
    CLSID Clsid{};
    std::wstring Path;
    std::string StreamBytes;
    HWND Parent = nullptr;
    RECT Rect{};
    HWND Window = nullptr;
    // What the next handlers do.
    bool WithFile = true;
    HRESULT DoPreviewResult = S_OK;
};

class FakePreviewHandler final : public IPreviewHandler, public IInitializeWithFile, public IInitializeWithStream
{
  public:
    explicit FakePreviewHandler(FakePreviewLog &log) : log_(log), id_(++log.Created)
    {
        ++log_.Alive;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPreviewHandler)
            *out = static_cast<IPreviewHandler *>(this);
        else if (iid == IID_IInitializeWithFile && log_.WithFile)
            *out = static_cast<IInitializeWithFile *>(this);
        else if (iid == IID_IInitializeWithStream && !log_.WithFile)
            *out = static_cast<IInitializeWithStream *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return static_cast<ULONG>(InterlockedIncrement(&refs_));
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
        {
            if (window_)
                DestroyWindow(window_);
            --log_.Alive;
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR path, DWORD) override
    {
        Note("Initialize");
        log_.Path = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(IStream *stream, DWORD) override
    {
        Note("InitializeStream");
        char buffer[256];
        ULONG read = 0;
        log_.StreamBytes.clear();
        while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0)
            log_.StreamBytes.append(buffer, read);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetWindow(HWND parent, const RECT *rect) override
    {
        Note("SetWindow");
        parent_ = parent;
        log_.Parent = parent;
        log_.Rect = *rect;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRect(const RECT *rect) override
    {
        Note("SetRect");
        log_.Rect = *rect;
        if (window_)
            MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DoPreview() override
    {
        Note("DoPreview");
        if (FAILED(log_.DoPreviewResult))
            return log_.DoPreviewResult;
        const RECT &r = log_.Rect;
        // SS_NOTIFY: the window takes the mouse itself instead of letting it through to the host.
        window_ = CreateWindowExW(0, L"STATIC", L"fake preview", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_CENTER, r.left,
                                  r.top, r.right - r.left, r.bottom - r.top, parent_, nullptr, nullptr, nullptr);
        log_.Window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unload() override
    {
        Note("Unload");
        if (window_)
            DestroyWindow(window_);
        if (log_.Window == window_)
            log_.Window = nullptr;
        window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryFocus(HWND *focus) override
    {
        *focus = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *) override
    {
        return S_FALSE;
    }

  private:
    void Note(const char *call)
    {
        log_.Calls.push_back(std::to_string(id_) + ":" + call);
    }

    FakePreviewLog &log_;
    int id_;
    LONG refs_ = 1;
    HWND parent_ = nullptr;
    HWND window_ = nullptr;
};

// The host makes fake handlers for the test's lifetime, every class recorded in the log.
class FakePreviewFactory
{
  public:
    explicit FakePreviewFactory(FakePreviewLog &log)
    {
        PreviewHostTesting::SetHandlerFactory([&log](const CLSID &clsid, IPreviewHandler **handler) {
            log.Clsid = clsid;
            *handler = new FakePreviewHandler(log);
            return S_OK;
        });
    }
    ~FakePreviewFactory()
    {
        PreviewHostTesting::SetHandlerFactory(nullptr);
    }
    FakePreviewFactory(const FakePreviewFactory &) = delete;
    FakePreviewFactory &operator=(const FakePreviewFactory &) = delete;
};

// Keys below HKCU\Software\Classes (in the test prefix) set for one test and removed with it.
class ClassesTestKeys
{
  public:
    ClassesTestKeys() = default;
    ~ClassesTestKeys()
    {
        for (const std::wstring &key : keys_)
            RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        for (const std::wstring &key : keys_)
            RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    }
    ClassesTestKeys(const ClassesTestKeys &) = delete;
    ClassesTestKeys &operator=(const ClassesTestKeys &) = delete;

    // Sets a string value of Software\Classes\<top>[\<sub>]; top, which only this test may use, is
    // removed at the end.
    void Set(const std::wstring &top, const std::wstring &sub, const wchar_t *name, const std::wstring &value)
    {
        std::wstring topKey = L"Software\\Classes\\" + top;
        bool known = false;
        for (const std::wstring &key : keys_)
            known = known || key == topKey;
        if (!known)
        {
            RegDeleteTreeW(HKEY_CURRENT_USER, topKey.c_str());
            keys_.push_back(topKey);
        }
        std::wstring path = sub.empty() ? topKey : topKey + L"\\" + sub;
        RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    // ext's preview handler is the fake's class.
    void RegisterFakeHandler(const std::wstring &ext)
    {
        Set(ext, std::wstring(L"shellex\\") + PreviewHandlerKeyName, nullptr, FakePreviewClsidText);
    }

  private:
    std::vector<std::wstring> keys_;
};

} // namespace TestSupport
