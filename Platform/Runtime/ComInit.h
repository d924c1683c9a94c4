#pragma once
// RAII owners of a thread's COM and OLE start-up: each balances its own successful call and nothing
// else, so a thread that had COM already keeps it.
#include <objbase.h>
#include <ole2.h>

namespace Rtl
{

// CoInitializeEx on this thread (apartment-threaded by default) for the owner's life.
class ComApartment
{
  public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED) : result_(CoInitializeEx(nullptr, model))
    {
    }
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    // S_OK, S_FALSE when COM was already started on this thread, or the failure (for instance
    // RPC_E_CHANGED_MODE when the thread runs another model).
    HRESULT Result() const
    {
        return result_;
    }

  private:
    HRESULT result_;
};

// OleInitialize on this thread (clipboard, drag and drop, in-place objects) for the owner's life.
class OleApartment
{
  public:
    OleApartment() : result_(OleInitialize(nullptr))
    {
    }
    ~OleApartment()
    {
        if (SUCCEEDED(result_))
            OleUninitialize();
    }
    OleApartment(const OleApartment &) = delete;
    OleApartment &operator=(const OleApartment &) = delete;

    HRESULT Result() const
    {
        return result_;
    }

  private:
    HRESULT result_;
};

} // namespace Rtl
