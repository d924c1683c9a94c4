/*
 * Creates a COM object that keeps a window handle, hands out its interfaces and refuses late-bound
 * calls. Its life is ruled by its reference count alone: Create returns it holding one reference,
 * and the Release that drops the last one deletes it.
 */
#include "Zivuvuru/SelectFile.h"

#include <atomic>

namespace
{

// Until the real object lands: an object that answers IUnknown and IDispatch and nothing else.
class TSelectFileStub final : public TTZivuvuruSelectFile, public ITZivuvuruSelectFile
{
  public:
    explicit TSelectFileStub(HWND handle) : handle_(handle)
    {
    }
    IDispatch *Dispatch() override
    {
        return this;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++refs_;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    void Detach() override
    {
    }
    HWND Handle() const override
    {
        return handle_;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ITZivuvuruSelectFile)
            return E_NOINTERFACE;
        *object = static_cast<ITZivuvuruSelectFile *>(this);
        // The pointer handed out carries its own reference, which the receiver must release.
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    HWND handle_;
    // Starts at one, the reference that belongs to the caller of Create.
    std::atomic<ULONG> refs_{1};
};

} // namespace

TTZivuvuruSelectFile *TTZivuvuruSelectFile::Create(HWND handle, IShellView *, TJamSystemShellView *)
{
    return new TSelectFileStub(handle);
}

HRESULT InitVariantFromBuffer(const void *, int, VARIANT &value)
{
    // Makes value a valid empty VARIANT although the call fails, so the caller may clear it.
    VariantInit(&value);
    return E_NOTIMPL;
}
