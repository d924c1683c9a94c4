#pragma once
// A class factory that creates its objects through a function, for servers that register class
// objects themselves. The objects and the callers' server locks are counted by the server's
// lifetime, so a local server knows when it is idle.
#include <objbase.h>
#include <unknwn.h>

#include <functional>

#include "Platform/Com/ServerLifetime.h"
#include "Platform/Runtime/ComObject.h"

namespace Com
{

// Held by every object a server hands out: counts it alive from its construction to its
// destruction. A null lifetime counts nothing (an object made in process, outside any server).
class TServerObjectRef
{
  public:
    explicit TServerObjectRef(TServerLifetime *lifetime) : FLifetime(lifetime)
    {
        if (FLifetime)
            FLifetime->ObjectCreated();
    }
    ~TServerObjectRef()
    {
        if (FLifetime)
            FLifetime->ObjectReleased();
    }
    TServerObjectRef(const TServerObjectRef &) = delete;
    TServerObjectRef &operator=(const TServerObjectRef &) = delete;

  private:
    TServerLifetime *FLifetime;
};

class TClassFactory final : public Rtl::ComObject<IClassFactory>
{
  public:
    // Creates one object, counted by the given lifetime (which may be null), and asks it for the
    // interface; its answer is CreateInstance's.
    using TCreateFunction = std::function<HRESULT(TServerLifetime *lifetime, REFIID iid, void **object)>;

    // Made with one reference, the caller's. The lifetime, when given, outlives the factory.
    TClassFactory(TServerLifetime *lifetime, TCreateFunction create);

    // No aggregation.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    TServerLifetime *FLifetime;
    TCreateFunction FCreate;
};

} // namespace Com
