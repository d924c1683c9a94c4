#pragma once
// RAII owner of an opened or created registry key.
#include <windows.h>

#include <utility>

namespace Rtl
{

class UniqueRegKey
{
  public:
    UniqueRegKey() = default;
    explicit UniqueRegKey(HKEY key) : key_(key)
    {
    }
    ~UniqueRegKey()
    {
        Reset();
    }
    UniqueRegKey(UniqueRegKey &&o) noexcept : key_(std::exchange(o.key_, nullptr))
    {
    }
    UniqueRegKey &operator=(UniqueRegKey &&o) noexcept
    {
        if (this != &o)
        {
            Reset();
            key_ = std::exchange(o.key_, nullptr);
        }
        return *this;
    }
    UniqueRegKey(const UniqueRegKey &) = delete;
    UniqueRegKey &operator=(const UniqueRegKey &) = delete;

    HKEY Get() const
    {
        return key_;
    }
    explicit operator bool() const
    {
        return key_ != nullptr;
    }
    // For the out parameter of RegOpenKeyEx and RegCreateKeyEx: closes a key held before.
    HKEY *Put()
    {
        Reset();
        return &key_;
    }
    HKEY Release()
    {
        return std::exchange(key_, nullptr);
    }
    void Reset(HKEY key = nullptr)
    {
        if (key_)
            RegCloseKey(key_);
        key_ = key;
    }

  private:
    HKEY key_ = nullptr;
};

} // namespace Rtl
