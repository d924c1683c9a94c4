#include "Platform/Ui/Component.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Ui
{

namespace
{

// The texts held now, by their text; an entry goes with its text's last holder.
struct TSharedTextPool
{
    std::mutex lock;
    std::unordered_map<std::wstring_view, void *> texts;
};

// Never freed: holders freed at the process's end still find it.
TSharedTextPool &SharedTextPool()
{
    static TSharedTextPool *pool = new TSharedTextPool;
    return *pool;
}

// Guards the making of the components' liveness tokens, which other threads may ask for.
std::mutex &AliveTokenLock()
{
    static std::mutex *lock = new std::mutex;
    return *lock;
}

} // namespace

TSharedText::TSharedText(std::wstring_view text)
{
    if (text.empty())
        return;
    TSharedTextPool &pool = SharedTextPool();
    std::lock_guard<std::mutex> guard(pool.lock);
    auto it = pool.texts.find(text);
    if (it != pool.texts.end())
    {
        // Taken under the lock: its last holder drops it to nothing under the lock too.
        node_ = static_cast<TNode *>(it->second);
        node_->refs.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    node_ = new TNode(text);
    pool.texts.emplace(node_->text, node_);
}

void TSharedText::Release(TNode *node)
{
    if (!node)
        return;
    // Not the last holder: no lock needed.
    long refs = node->refs.load(std::memory_order_relaxed);
    while (refs > 1)
        if (node->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel))
            return;
    TSharedTextPool &pool = SharedTextPool();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        if (node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        pool.texts.erase(node->text);
    }
    delete node;
}

size_t TSharedText::Count()
{
    TSharedTextPool &pool = SharedTextPool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.texts.size();
}

const std::wstring &TSharedText::Empty()
{
    static const std::wstring empty;
    return empty;
}

namespace
{

struct TKeyedHandlerTable
{
    struct TEntry
    {
        alignas(void *) unsigned char room[KeyedHandlers::InlineSize];
        void (*destroy)(void *room) = nullptr;
    };
    std::mutex lock;
    std::unordered_map<const void *, TEntry> handlers;
};

// Never freed: slots freed at the process's end still find it.
TKeyedHandlerTable &KeyedHandlerTable()
{
    static TKeyedHandlerTable *table = new TKeyedHandlerTable;
    return *table;
}

} // namespace

void *KeyedHandlers::Add(const void *slot, void (*destroy)(void *))
{
    TKeyedHandlerTable &table = KeyedHandlerTable();
    std::lock_guard<std::mutex> guard(table.lock);
    // The entries' rooms stay where they are while others come and go.
    TKeyedHandlerTable::TEntry &entry = table.handlers[slot];
    entry.destroy = destroy;
    return entry.room;
}

void *KeyedHandlers::Find(const void *slot)
{
    TKeyedHandlerTable &table = KeyedHandlerTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.handlers.find(slot);
    return it != table.handlers.end() ? it->second.room : nullptr;
}

void KeyedHandlers::Erase(const void *slot)
{
    decltype(TKeyedHandlerTable::handlers)::node_type gone;
    {
        TKeyedHandlerTable &table = KeyedHandlerTable();
        std::lock_guard<std::mutex> guard(table.lock);
        gone = table.handlers.extract(slot);
    }
    // Outside the lock: the handler's captures may free slots of their own.
    if (gone && gone.mapped().destroy)
        gone.mapped().destroy(gone.mapped().room);
}

size_t KeyedHandlers::Count()
{
    TKeyedHandlerTable &table = KeyedHandlerTable();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.handlers.size();
}

TComponent::TComponent(TComponent *owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    BeginDestroy();
    DestroyComponents();
    ReleaseLinks();
}

void TComponent::BeginDestroy()
{
    if (destroying_)
        return;
    destroying_ = true;
    std::lock_guard<std::mutex> guard(AliveTokenLock());
    if (alive_)
        *alive_ = false;
}

std::shared_ptr<const bool> TComponent::AliveToken() const
{
    std::lock_guard<std::mutex> guard(AliveTokenLock());
    if (!alive_)
        alive_ = std::make_shared<bool>(!destroying_);
    return alive_;
}

TComponent::TLinks &TComponent::Links()
{
    if (!links_)
        links_ = std::make_unique<TLinks>();
    return *links_;
}

void TComponent::SetTag(intptr_t tag)
{
    if (tag || links_)
        Links().tag = tag;
}

void TComponent::ReleaseLinks()
{
    if (linksReleased_)
        return;
    linksReleased_ = true;
    // Tell everyone who asked; they drop their pointers to us.
    if (links_ && !links_->freeNotifies.empty())
    {
        auto notifies = std::move(links_->freeNotifies);
        links_->freeNotifies.clear();
        for (TComponent *c : notifies)
        {
            auto &back = c->Links().freeNotifies;
            back.erase(std::remove(back.begin(), back.end(), this), back.end());
            c->Notification(this, TOperation::opRemove);
        }
    }
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent *TComponent::FindComponent(std::wstring_view name) const
{
    if (name.empty() || !links_)
        return nullptr;
    for (TComponent *c : links_->components)
        if (c->Name().size() == name.size() &&
            CompareStringOrdinal(c->Name().data(), static_cast<int>(c->Name().size()), name.data(),
                                 static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent *component)
{
    if (!component || component->owner_ == this)
        return;
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    Links().components.push_back(component);
    component->owner_ = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent *component)
{
    if (!links_)
        return;
    auto &components = links_->components;
    auto it = std::find(components.begin(), components.end(), component);
    if (it == components.end())
        return;
    components.erase(it);
    component->owner_ = nullptr;
    Notification(component, TOperation::opRemove);
}

void TComponent::DestroyComponents()
{
    if (!links_)
        return;
    // The list stays where it is while its members go: their destructors take themselves out of it.
    auto &components = links_->components;
    while (!components.empty())
    {
        TComponent *c = components.back();
        // The component removes itself from our list as it is freed; make sure it does.
        delete c;
        if (!components.empty() && components.back() == c)
            components.pop_back();
    }
}

void TComponent::FreeNotification(TComponent *other)
{
    if (!other || other == this)
        return;
    auto &mine = Links().freeNotifies;
    if (std::find(mine.begin(), mine.end(), other) == mine.end())
        mine.push_back(other);
    auto &theirs = other->Links().freeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end())
        theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *other)
{
    if (!other || !links_ || !other->links_)
        return;
    auto &mine = links_->freeNotifies;
    mine.erase(std::remove(mine.begin(), mine.end(), other), mine.end());
    auto &theirs = other->links_->freeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Notification(TComponent *, TOperation)
{
}

} // namespace Ui
