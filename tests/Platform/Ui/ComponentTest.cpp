#include <gtest/gtest.h>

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
