#pragma once
// Owner of an absolute item ID list allocated by the shell's task allocator.
#include <windows.h>

#include <shlobj.h>

#include <utility>

namespace Shl
{

class Pidl
{
  public:
    Pidl() = default;
    // Takes over a list the caller owns.
    explicit Pidl(PIDLIST_ABSOLUTE p) : p_(p)
    {
    }
    Pidl(Pidl &&o) noexcept : p_(std::exchange(o.p_, nullptr))
    {
    }
    Pidl &operator=(Pidl &&o) noexcept
    {
        if (this != &o)
            Reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    Pidl(const Pidl &) = delete;
    Pidl &operator=(const Pidl &) = delete;
    ~Pidl()
    {
        Reset();
    }

    // A copy of a list the caller keeps; empty when the copy fails.
    static Pidl Copy(PCIDLIST_ABSOLUTE p)
    {
        return Pidl(p ? ILCloneFull(p) : nullptr);
    }
    Pidl Clone() const
    {
        return Copy(p_);
    }

    PIDLIST_ABSOLUTE Get() const
    {
        return p_;
    }
    explicit operator bool() const
    {
        return p_ != nullptr;
    }
    // The out-parameter of a creating call; whatever was held is freed first.
    PIDLIST_ABSOLUTE *Put()
    {
        Reset();
        return &p_;
    }
    PIDLIST_ABSOLUTE Release()
    {
        return std::exchange(p_, nullptr);
    }
    void Reset(PIDLIST_ABSOLUTE p = nullptr)
    {
        if (p_ && p_ != p)
            CoTaskMemFree(p_);
        p_ = p;
    }

  private:
    PIDLIST_ABSOLUTE p_ = nullptr;
};

} // namespace Shl
