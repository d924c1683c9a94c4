#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/Component.h"

using namespace Ui;

namespace
{

std::vector<std::wstring> freed;

class Probe : public TComponent
{
  public:
    Probe(TComponent *owner, std::wstring name) : TComponent(owner)
    {
        SetName(std::move(name));
    }
    ~Probe() override
    {
        freed.push_back(Name());
    }
    TComponent *lastRemoved = nullptr;

  protected:
    void Notification(TComponent *c, TOperation op) override
    {
        if (op == TOperation::opRemove)
            lastRemoved = c;
    }
};

} // namespace

TEST(Component, OwnerFreesNewestFirst)
{
    freed.clear();
    {
        auto owner = std::make_unique<Probe>(nullptr, L"owner");
        auto *a = Own<Probe>(owner.get(), L"a");
        Own<Probe>(owner.get(), L"b");
        Own<Probe>(a, L"a1");
        EXPECT_EQ(owner->ComponentCount(), 2u);
        EXPECT_EQ(owner->FindComponent(L"B"), owner->Components(1));
    }
    EXPECT_EQ(freed, (std::vector<std::wstring>{L"owner", L"b", L"a", L"a1"}));
}

TEST(Component, EarlyFreeLeavesTheOwnerAndClearsWeakReferences)
{
    freed.clear();
    auto owner = std::make_unique<Probe>(nullptr, L"owner");
    auto *pane = Own<Probe>(owner.get(), L"pane");
    auto *watcher = Own<Probe>(owner.get(), L"watcher");
    ComponentRef<Probe> ref(pane);
    watcher->FreeNotification(pane);
    EXPECT_EQ(ref.Get(), pane);

    FreeAndNil(pane);
    EXPECT_EQ(pane, nullptr);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(owner->ComponentCount(), 1u);
    EXPECT_NE(watcher->lastRemoved, nullptr);
    owner.reset();
    // Freed once each: no double free of the early one.
    EXPECT_EQ(freed, (std::vector<std::wstring>{L"pane", L"owner", L"watcher"}));
}

TEST(Component, MovingToAnotherOwner)
{
    auto a = std::make_unique<Probe>(nullptr, L"a");
    auto b = std::make_unique<Probe>(nullptr, L"b");
    auto *c = Own<Probe>(a.get(), L"c");
    b->InsertComponent(c);
    EXPECT_EQ(a->ComponentCount(), 0u);
    EXPECT_EQ(c->Owner(), b.get());
}

// An event slot reads like the handler it holds: unset it is empty and holds no block; a handler
// copied out of it is that handler (or empty), never one that calls back into the slot.
TEST(Component, AnEventSlotHoldsABlockOnlyWhileAHandlerIsSet)
{
    struct Case
    {
        const char *what;
        bool set;
        bool clearAfter;
    };
    const Case cases[] = {
        {"never set", false, false},
        {"set", true, false},
        {"set, then cleared", true, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        LazyEvent<std::function<void(int &)>> slot;
        if (c.set)
            slot = [](int &v) { v += 1; };
        if (c.clearAfter)
            slot = nullptr;
        const bool holds = c.set && !c.clearAfter;
        EXPECT_EQ(slot.Allocated(), holds);
        EXPECT_EQ(static_cast<bool>(slot), holds);
        EXPECT_EQ(slot == nullptr, !holds);

        int runs = 0;
        slot(runs);
        FireEvent(slot, runs);
        EXPECT_EQ(runs, holds ? 2 : 0);

        // Copied out as the handler type, and into another slot.
        std::function<void(int &)> out = slot;
        EXPECT_EQ(static_cast<bool>(out), holds);
        LazyEvent<std::function<void(int &)>> other;
        other = slot;
        EXPECT_EQ(other.Allocated(), holds);
        if (out)
            out(runs);
        other(runs);
        EXPECT_EQ(runs, holds ? 4 : 0);
    }
    EXPECT_EQ(sizeof(LazyEvent<std::function<void(int &)>>), sizeof(void *));
}

namespace
{

// A handler too large for the room of its table entry: it lives on the heap.
struct LargeHandler
{
    LargeHandler() = default;
    LargeHandler(std::nullptr_t)
    {
    }
    template <class G> LargeHandler(G g) : run(std::move(g))
    {
    }
    explicit operator bool() const
    {
        return static_cast<bool>(run);
    }
    void operator()(int &v) const
    {
        run(v);
    }
    std::function<void(int &)> run;
    char padding[64] = {};
};

template <class F> void CheckKeyedSlot(bool set, bool clearAfter)
{
    const size_t before = KeyedHandlers::Count();
    {
        KeyedEvent<F> slot;
        if (set)
            slot = [](int &v) { v += 1; };
        if (clearAfter)
            slot = nullptr;
        const bool holds = set && !clearAfter;
        EXPECT_EQ(slot.Allocated(), holds);
        EXPECT_EQ(static_cast<bool>(slot), holds);
        EXPECT_EQ(slot == nullptr, !holds);
        EXPECT_EQ(KeyedHandlers::Count(), before + (holds ? 1 : 0));

        int runs = 0;
        slot(runs);
        FireEvent(slot, runs);
        EXPECT_EQ(runs, holds ? 2 : 0);

        // Copied out as the handler type, into another slot, and as a copy of the slot.
        F out = slot;
        EXPECT_EQ(static_cast<bool>(out), holds);
        KeyedEvent<F> other;
        other = slot;
        KeyedEvent<F> copy(slot);
        EXPECT_EQ(other.Allocated(), holds);
        EXPECT_EQ(copy.Allocated(), holds);
        if (out)
            out(runs);
        other(runs);
        copy(runs);
        EXPECT_EQ(runs, holds ? 5 : 0);

        // A slot set anew keeps one entry; the old handler goes.
        other = [](int &v) { v += 10; };
        other(runs);
        EXPECT_EQ(runs, holds ? 15 : 10);
        EXPECT_EQ(KeyedHandlers::Count(), before + (holds ? 3 : 1));
    }
    EXPECT_EQ(KeyedHandlers::Count(), before) << "a slot's handler goes with the slot";
}

} // namespace

// A keyed slot reads like a lazy one, costs one byte, and its handler (in its table entry or on the
// heap) goes when it is cleared or the slot goes.
TEST(Component, AKeyedEventSlotHoldsAnEntryOnlyWhileAHandlerIsSet)
{
    struct Case
    {
        const char *what;
        bool set;
        bool clearAfter;
    };
    const Case cases[] = {
        {"never set", false, false},
        {"set", true, false},
        {"set, then cleared", true, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        CheckKeyedSlot<std::function<void(int &)>>(c.set, c.clearAfter);
        CheckKeyedSlot<LargeHandler>(c.set, c.clearAfter);
    }
    EXPECT_EQ(sizeof(KeyedEvent<std::function<void(int &)>>), 1u);
}

// A component's tag, owned list and free notifications live in a block made when first used: values
// set before it exists stay, and a free notification asked for later still runs.
TEST(Component, LinksMadeOnFirstUseKeepWhatWasSetBeforeThem)
{
    auto owner = std::make_unique<Probe>(nullptr, L"owner");
    auto *leaf = Own<Probe>(owner.get(), L"leaf");
    auto *watcher = Own<Probe>(owner.get(), L"watcher");
    EXPECT_EQ(leaf->Tag(), 0);
    EXPECT_EQ(leaf->ComponentCount(), 0u);
    EXPECT_EQ(leaf->FindComponent(L"x"), nullptr);
    leaf->RemoveFreeNotification(watcher);
    leaf->DestroyComponents();

    leaf->SetTag(7);
    auto *child = Own<Probe>(leaf, L"child");
    EXPECT_EQ(leaf->Tag(), 7) << "the owned list joined the tag's block";
    EXPECT_EQ(leaf->FindComponent(L"CHILD"), child);
    leaf->SetTag(0);
    EXPECT_EQ(leaf->Tag(), 0);
    EXPECT_EQ(leaf->ComponentCount(), 1u);

    // Notifications both ways, one removed again.
    auto *other = Own<Probe>(owner.get(), L"other");
    watcher->FreeNotification(leaf);
    other->FreeNotification(leaf);
    other->RemoveFreeNotification(leaf);
    freed.clear();
    delete leaf;
    EXPECT_EQ(freed, (std::vector<std::wstring>{L"leaf", L"child"}));
    EXPECT_EQ(watcher->lastRemoved, leaf);
    EXPECT_EQ(other->lastRemoved, nullptr) << "its notification was taken back";
    EXPECT_EQ(owner->ComponentCount(), 2u);
}

// Equal names and texts share one copy for all holders, which goes with the last of them.
TEST(Component, EqualNamesShareOneCopyThatGoesWithTheLastHolder)
{
    const size_t before = TSharedText::Count();
    {
        TComponent owner(nullptr);
        auto *a = new Probe(&owner, L"SharedNameOfThisTest");
        auto *b = new Probe(&owner, L"SharedNameOfThisTest");
        TSharedText text(L"SharedNameOfThisTest");
        EXPECT_EQ(a->Name(), L"SharedNameOfThisTest");
        EXPECT_EQ(a->Name().data(), b->Name().data());
        EXPECT_EQ(text.Shared(), &a->Name());
        EXPECT_EQ(TSharedText::Count(), before + 1);
        b->SetName(L"AnotherNameOfThisTest");
        EXPECT_EQ(TSharedText::Count(), before + 2);
        EXPECT_EQ(a->Name(), L"SharedNameOfThisTest");
        delete a;
        EXPECT_EQ(TSharedText::Count(), before + 2) << "the text still holds it";
    }
    EXPECT_EQ(TSharedText::Count(), before);
    // The same text again is a new copy, equal to the old.
    TSharedText again(L"SharedNameOfThisTest");
    EXPECT_EQ(again.Get(), L"SharedNameOfThisTest");
    EXPECT_EQ(TSharedText().Shared(), nullptr);
}

// A liveness token asked for before, during or after the start of the component's end tells the truth.
TEST(Component, ALivenessTokenTellsTheComponentsEndWhenEverItWasAskedFor)
{
    std::shared_ptr<const bool> early;
    std::shared_ptr<const bool> during;
    struct Asking : public TComponent
    {
        explicit Asking(std::shared_ptr<const bool> &during) : TComponent(nullptr), during_(during)
        {
        }
        ~Asking() override
        {
            BeginDestroy();
            during_ = AliveToken();
        }
        std::shared_ptr<const bool> &during_;
    };
    {
        Asking c(during);
        early = c.AliveToken();
        EXPECT_TRUE(*early);
    }
    EXPECT_FALSE(*early);
    ASSERT_TRUE(during);
    EXPECT_FALSE(*during);
}
