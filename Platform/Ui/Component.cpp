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
    std::unordered_map<std::wstring_view, std::weak_ptr<const std::wstring>> texts;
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
        text_ = it->second.lock();
        if (text_)
            return;
        // Its last holder is going: its entry makes way for the new copy.
        pool.texts.erase(it);
    }
    text_ = std::shared_ptr<const std::wstring>(new std::wstring(text), [](const std::wstring *p) {
        TSharedTextPool &pool = SharedTextPool();
        {
            std::lock_guard<std::mutex> guard(pool.lock);
            auto it = pool.texts.find(*p);
            if (it != pool.texts.end() && it->first.data() == p->data())
                pool.texts.erase(it);
        }
        delete p;
    });
    pool.texts.emplace(*text_, text_);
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

void TComponent::ReleaseLinks()
{
    if (linksReleased_)
        return;
    linksReleased_ = true;
    // Tell everyone who asked; they drop their pointers to us.
    auto notifies = std::move(freeNotifies_);
    freeNotifies_.clear();
    for (TComponent *c : notifies)
    {
        auto &back = c->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, TOperation::opRemove);
    }
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent *TComponent::FindComponent(std::wstring_view name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent *c : components_)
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
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent *component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end())
        return;
    components_.erase(it);
    component->owner_ = nullptr;
    Notification(component, TOperation::opRemove);
}

void TComponent::DestroyComponents()
{
    while (!components_.empty())
    {
        TComponent *c = components_.back();
        // The component removes itself from our list as it is freed; make sure it does.
        delete c;
        if (!components_.empty() && components_.back() == c)
            components_.pop_back();
    }
}

void TComponent::FreeNotification(TComponent *other)
{
    if (!other || other == this)
        return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
        freeNotifies_.push_back(other);
    if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) == other->freeNotifies_.end())
        other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *other)
{
    if (!other)
        return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other), freeNotifies_.end());
    other->freeNotifies_.erase(std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
                               other->freeNotifies_.end());
}

void TComponent::Notification(TComponent *, TOperation)
{
}

} // namespace Ui
