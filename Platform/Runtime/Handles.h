/*
 * Ties a kernel handle or a loaded module to an object that releases it on destruction. Both types
 * can be moved but not copied, and a move empties the source, so that the resource is released
 * once.
 */
#pragma once
// RAII owners of system handles.
#include <windows.h>

#include <utility>

namespace Rtl
{

// Owns a kernel handle closed with CloseHandle; null and INVALID_HANDLE_VALUE both mean "none".
class UniqueHandle
{
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : h_(h)
    {
    }
    ~UniqueHandle()
    {
        Reset();
    }
    UniqueHandle(UniqueHandle &&o) noexcept : h_(std::exchange(o.h_, nullptr))
    {
    }
    UniqueHandle &operator=(UniqueHandle &&o) noexcept
    {
        // Without this check a self-move would close the handle and leave the object empty.
        if (this != &o)
        {
            Reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;

    HANDLE Get() const
    {
        return h_;
    }
    bool Valid() const
    {
        return h_ != nullptr && h_ != INVALID_HANDLE_VALUE;
    }
    explicit operator bool() const
    {
        return Valid();
    }
    // From here on the caller must close the handle; the destructor finds null and does nothing.
    HANDLE Release()
    {
        return std::exchange(h_, nullptr);
    }
    void Reset(HANDLE h = nullptr)
    {
        if (Valid())
            CloseHandle(h_);
        h_ = h;
    }

  private:
    HANDLE h_ = nullptr;
};

// Owns a module loaded with LoadLibrary.
class UniqueModule
{
  public:
    UniqueModule() = default;
    explicit UniqueModule(HMODULE m) : m_(m)
    {
    }
    ~UniqueModule()
    {
        if (m_)
            FreeLibrary(m_);
    }
    UniqueModule(UniqueModule &&o) noexcept : m_(std::exchange(o.m_, nullptr))
    {
    }
    UniqueModule(const UniqueModule &) = delete;
    // With no move assignment either, a module can be handed over only while a new owner is
    // constructed.
    UniqueModule &operator=(const UniqueModule &) = delete;
    HMODULE Get() const
    {
        return m_;
    }
    explicit operator bool() const
    {
        return m_ != nullptr;
    }

  private:
    HMODULE m_ = nullptr;
};

} // namespace Rtl
