#pragma once
// Owner of an absolute item ID list allocated by the shell's task allocator.
#include <windows.h>

#include <shlobj.h>

#include <cstring>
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

// Whether two lists name the same item; false when either is missing. The shell's comparison asks
// for the names of both items level by level, a lookup in the registry or on disk for each: lists of
// equal bytes are equal without it, and lists of different depths never name one item.
inline bool IdListsEqual(PCIDLIST_ABSOLUTE a, PCIDLIST_ABSOLUTE b)
{
    if (!a || !b)
        return false;
    const BYTE *p = reinterpret_cast<const BYTE *>(a), *q = reinterpret_cast<const BYTE *>(b);
    bool sameBytes = true;
    for (;;)
    {
        const USHORT cbA = reinterpret_cast<const SHITEMID *>(p)->cb;
        const USHORT cbB = reinterpret_cast<const SHITEMID *>(q)->cb;
        if (!cbA || !cbB)
        {
            if (cbA || cbB)
                return false;
            break;
        }
        if (sameBytes && (cbA != cbB || memcmp(p, q, cbA) != 0))
            sameBytes = false;
        p += cbA;
        q += cbB;
    }
    return sameBytes || ILIsEqual(a, b);
}

} // namespace Shl
