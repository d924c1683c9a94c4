#pragma once
// Owner of one COM interface pointer: released when the owner goes, AddRef'd on copy.
#include <unknwn.h>

#include <utility>

namespace Rtl
{

template <class T> class ComPtr
{
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t)
    {
    }
    // Takes over a reference the caller already holds.
    explicit ComPtr(T *p) : p_(p)
    {
    }
    ComPtr(const ComPtr &o) : p_(o.p_)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr &&o) noexcept : p_(std::exchange(o.p_, nullptr))
    {
    }
    ~ComPtr()
    {
        Reset();
    }
    ComPtr &operator=(ComPtr o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }

    T *Get() const
    {
        return p_;
    }
    T *operator->() const
    {
        return p_;
    }
    explicit operator bool() const
    {
        return p_ != nullptr;
    }

    // The out-parameter of a creating call; whatever was held is released first.
    T **Put()
    {
        Reset();
        return &p_;
    }
    void **PutVoid()
    {
        return reinterpret_cast<void **>(Put());
    }
    T *Detach()
    {
        return std::exchange(p_, nullptr);
    }
    void Reset()
    {
        if (T *p = std::exchange(p_, nullptr))
            p->Release();
    }

    // QueryInterface for another interface; an empty pointer when it is not offered.
    template <class U> ComPtr<U> As(HRESULT *hr = nullptr) const
    {
        ComPtr<U> out;
        HRESULT r = p_ ? p_->QueryInterface(__uuidof(U), out.PutVoid()) : E_POINTER;
        if (hr)
            *hr = r;
        if (FAILED(r))
            out.Reset();
        return out;
    }

  private:
    T *p_ = nullptr;
};

} // namespace Rtl
