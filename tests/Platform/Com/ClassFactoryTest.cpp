/*
 * Runs a class factory against a real server lifetime under a clock the test sets by hand. The
 * fixture gives the factory a callback that builds a minimal IPersist object, and each such object
 * is counted in the lifetime through its FRef member. The tests create, lock and release through
 * the factory, move Now forward, and read the result from the lifetime's counters and from Step.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <optional>

#include "Platform/Com/ClassFactory.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ComObject.h"

namespace
{

using Com::TClassFactory;
using Com::TServerLifetime;
using Com::TServerStep;

// The smallest object a server hands out: alive in the lifetime's count while it exists.
class TPersistObject final : public Rtl::ComObject<IPersist>
{
  public:
    explicit TPersistObject(TServerLifetime *lifetime) : FRef(lifetime)
    {
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *id) override
    {
        *id = CLSID_NULL;
        return S_OK;
    }

  private:
    Com::TServerObjectRef FRef;
};

HRESULT CreatePersist(TServerLifetime *lifetime, REFIID iid, void **object)
{
    // QueryInterface takes the caller's reference and Release then drops the one held here. On
    // success the caller is the sole owner; when the interface is refused, Release destroys the
    // object and its count in the lifetime goes with it.
    auto *o = new TPersistObject(lifetime);
    HRESULT hr = o->QueryInterface(iid, object);
    o->Release();
    return hr;
}

class ClassFactoryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Set before the lifetime is built, so that its idle time starts from Now and not from the
        // real clock.
        Rtl::SetTickSource([this] { return Now; });
        lifetime.emplace();
        factory = new TClassFactory(&*lifetime, &CreatePersist);
    }
    void TearDown() override
    {
        // The factory goes first because it was given a bare pointer to the lifetime. The tick
        // source goes last, since it reads Now through this fixture.
        factory->Release();
        lifetime.reset();
        Rtl::SetTickSource(nullptr);
    }

    uint64_t Now = 7'000'000'000;
    std::optional<TServerLifetime> lifetime;
    TClassFactory *factory = nullptr;
};

TEST_F(ClassFactoryTest, ObjectsAndLocksKeepTheServerAliveAndTheLastReleaseRestartsItsIdleTime)
{
    const uint64_t minute = TServerLifetime::IdleTimeoutMs;
    IPersist *persist = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void **>(&persist)), S_OK);
    ASSERT_NE(persist, nullptr);
    EXPECT_EQ(lifetime->Objects(), 1);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);

    Now += 2 * minute;
    EXPECT_EQ(lifetime->Step(), TServerStep::Serve) << "an object is alive";
    persist->Release();
    EXPECT_EQ(lifetime->Objects(), 0);
    EXPECT_EQ(lifetime->Locks(), 1);
    Now += 2 * minute;
    EXPECT_EQ(lifetime->Step(), TServerStep::Serve) << "a lock is held";

    // Four minutes after the start the last hold goes, so idle time counts from here: one
    // millisecond short of five minutes still serves, and five minutes suspends. The next Step
    // quits without the clock moving.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    Now += minute - 1;
    EXPECT_EQ(lifetime->Step(), TServerStep::Serve) << "idle for less than its time since the unlock";
    Now += 1;
    EXPECT_EQ(lifetime->Step(), TServerStep::SuspendClassObjects);
    EXPECT_EQ(lifetime->Step(), TServerStep::Quit);
}

TEST_F(ClassFactoryTest, RefusedRequestsLeaveNoObjectAlive)
{
    struct Case
    {
        const char *Name;
        bool Aggregate;
        IID Iid;
        HRESULT Expect;
    };
    IUnknown *outer = factory; // any object will do as the would-be outer one
    for (const Case &c : {Case{"aggregation", true, IID_IUnknown, CLASS_E_NOAGGREGATION},
                          Case{"an interface it lacks", false, IID_IStream, E_NOINTERFACE}})
    {
        // Starts as a non-null junk value, so the null check below proves that the refused call
        // cleared it.
        void *object = reinterpret_cast<void *>(1);
        EXPECT_EQ(factory->CreateInstance(c.Aggregate ? outer : nullptr, c.Iid, &object), c.Expect) << c.Name;
        EXPECT_EQ(object, nullptr) << c.Name;
        EXPECT_EQ(lifetime->Objects(), 0) << c.Name;
    }
}

} // namespace
