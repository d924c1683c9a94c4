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
