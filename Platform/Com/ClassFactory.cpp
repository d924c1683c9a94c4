/*
 * Refuses unusable creation requests before the stored function runs, and passes server locks on
 * to the lifetime that decides when the server is idle.
 */
#include "Platform/Com/ClassFactory.h"

#include "Platform/Runtime/ComBoundary.h"

namespace Com
{

TClassFactory::TClassFactory(TServerLifetime *lifetime, TCreateFunction create)
    : FLifetime(lifetime), FCreate(std::move(create))
{
}

HRESULT STDMETHODCALLTYPE TClassFactory::CreateInstance(IUnknown *outer, REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The result is already null here, so both refusals below leave the caller no stale pointer.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!FCreate)
        return E_UNEXPECTED;
    return Rtl::ComBoundary("IClassFactory.CreateInstance", [&] { return FCreate(FLifetime, iid, object); });
}

HRESULT STDMETHODCALLTYPE TClassFactory::LockServer(BOOL lock)
{
    if (FLifetime)
        FLifetime->Lock(lock != FALSE);
    return S_OK;
}

} // namespace Com
