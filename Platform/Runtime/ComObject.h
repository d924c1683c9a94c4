#pragma once
// Base of the COM objects we implement: reference counted on the heap (made with one reference,
// freed at the last Release) and answering QueryInterface for IUnknown and each interface given.
#include <unknwn.h>

#include <atomic>
#include <utility>

#include "Platform/Runtime/ComPtr.h"

namespace Rtl
{

template <class First, class... Rest> class ComObject : public First, public Rest...
{
  public:
    ComObject() = default;
    ComObject(const ComObject &) = delete;
    ComObject &operator=(const ComObject &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknown *>(static_cast<First *>(this));
        else if (!Find<First, Rest...>(iid, out))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++refs_;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    virtual ~ComObject() = default;

  private:
    template <class I, class... More> bool Find(REFIID iid, void **out)
    {
        if (iid == __uuidof(I))
        {
            *out = static_cast<I *>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0)
            return Find<More...>(iid, out);
        else
            return false;
    }

    std::atomic<ULONG> refs_{1};
};

// A new object of ours, its one reference handed to the caller through interface I.
template <class I, class T, class... Args> ComPtr<I> MakeComObject(Args &&...args)
{
    return ComPtr<I>(static_cast<I *>(new T(std::forward<Args>(args)...)));
}

} // namespace Rtl
