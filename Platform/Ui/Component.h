#pragma once
// Components with an owner: the owner frees what it owns, newest first, and a component may be
// freed early. Whoever must outlive a component holds a ComponentRef (weak) or asks for a free
// notification; nothing keeps a plain pointer to a component it does not own.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ui
{

// A text that many objects hold alike (the names of every pane's parts, the captions of every
// pane's actions): one copy per process for all that hold it, gone with the last of them.
class TSharedText
{
  public:
    TSharedText() = default;
    explicit TSharedText(std::wstring_view text);
    TSharedText(const TSharedText &other) noexcept : node_(other.node_)
    {
        if (node_)
            node_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    TSharedText(TSharedText &&other) noexcept : node_(std::exchange(other.node_, nullptr))
    {
    }
    TSharedText &operator=(TSharedText other) noexcept
    {
        std::swap(node_, other.node_);
        return *this;
    }
    ~TSharedText()
    {
        Release(node_);
    }
    const std::wstring &Get() const
    {
        return node_ ? node_->text : Empty();
    }
    // The one copy this text shares (null when empty): equal texts share one.
    const std::wstring *Shared() const
    {
        return node_ ? &node_->text : nullptr;
    }
    // The number of distinct texts held now, process-wide.
    static size_t Count();

  private:
    // One pointer per holder: the count lives with the text.
    struct TNode
    {
        explicit TNode(std::wstring_view t) : text(t)
        {
        }
        std::atomic<long> refs{1};
        const std::wstring text;
    };
    static void Release(TNode *node);
    static const std::wstring &Empty();
    TNode *node_ = nullptr;
};

enum class TOperation
{
    opInsert,
    opRemove
};

class TComponent
{
  public:
    explicit TComponent(TComponent *owner);
    virtual ~TComponent();
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const
    {
        return owner_;
    }
    const std::wstring &Name() const
    {
        return name_.Get();
    }
    void SetName(std::wstring_view name)
    {
        name_ = TSharedText(name);
    }
    intptr_t Tag() const
    {
        return links_ ? links_->tag : 0;
    }
    void SetTag(intptr_t tag);

    size_t ComponentCount() const
    {
        return links_ ? links_->components.size() : 0;
    }
    TComponent *Components(size_t index) const
    {
        return links_->components[index];
    }
    TComponent *FindComponent(std::wstring_view name) const;
    // Moves a component under this owner (it leaves its previous owner).
    void InsertComponent(TComponent *component);
    void RemoveComponent(TComponent *component);
    // Frees every owned component, newest first.
    void DestroyComponents();

    // other's Notification(this, opRemove) runs when this component is freed, and the other way round.
    void FreeNotification(TComponent *other);
    void RemoveFreeNotification(TComponent *other);

    bool Destroying() const
    {
        return destroying_;
    }

    // The liveness token shared with ComponentRef.
    std::shared_ptr<const bool> AliveToken() const;
    // Made by Own: on the heap and freed by its owner (or by whoever frees it early), so code that
    // frees a component on its own (TForm::Release) may delete it. Components on the stack or held
    // as members are not.
    bool HeapOwned() const
    {
        return heapOwned_;
    }

  protected:
    virtual void Notification(TComponent *component, TOperation operation);
    // Marks the component as being destroyed (derived destructors call it first).
    void BeginDestroy();

  private:
    // What only some components have: a tag, components of their own, free notifications. Made
    // when first needed; a leaf component without them pays one pointer.
    struct TLinks
    {
        std::vector<TComponent *> components;
        std::vector<TComponent *> freeNotifies;
        intptr_t tag = 0;
    };
    TLinks &Links();
    void ReleaseLinks();

    TComponent *owner_ = nullptr;
    TSharedText name_;
    std::unique_ptr<TLinks> links_;
    // Made when first asked for: most components never are.
    mutable std::shared_ptr<bool> alive_;
    bool destroying_ = false;
    bool linksReleased_ = false;
    bool heapOwned_ = false;

    template <class T, class... Args> friend T *Own(TComponent *owner, Args &&...args);
};

// A weak reference to a component: Get() is null once the component is being freed.
template <class T> class ComponentRef
{
  public:
    ComponentRef() = default;
    ComponentRef(T *component)
    {
        Reset(component);
    }
    ComponentRef &operator=(T *component)
    {
        Reset(component);
        return *this;
    }
    void Reset(T *component = nullptr)
    {
        ptr_ = component;
        token_ = component ? std::weak_ptr<const bool>(component->AliveToken()) : std::weak_ptr<const bool>();
    }
    T *Get() const
    {
        auto t = token_.lock();
        return t && *t ? ptr_ : nullptr;
    }
    T *operator->() const
    {
        return Get();
    }
    explicit operator bool() const
    {
        return Get() != nullptr;
    }
    bool operator==(const T *other) const
    {
        return Get() == other;
    }

  private:
    T *ptr_ = nullptr;
    std::weak_ptr<const bool> token_;
};

// Creates a component owned by owner (which frees it). Use instead of new outside Platform.
template <class T, class... Args> T *Own(TComponent *owner, Args &&...args)
{
    T *component = new T(owner, std::forward<Args>(args)...);
    static_cast<TComponent *>(component)->heapOwned_ = true;
    return component;
}

// An event whose handler lives in a block made when a handler is first set. An object with many
// events of which few are ever set (a control) then pays one pointer per unset event. It is set,
// tested, called and read like the handler itself; an unset one reads as an empty handler.
template <class F> class LazyEvent
{
  public:
    LazyEvent() = default;
    LazyEvent(const LazyEvent &other) : handler_(other ? std::make_unique<F>(*other.handler_) : nullptr)
    {
    }
    LazyEvent &operator=(const LazyEvent &other)
    {
        if (this != &other)
            *this = other.Get();
        return *this;
    }
    template <class G>
    requires(!std::is_same_v<std::remove_cvref_t<G>, LazyEvent> && std::is_constructible_v<F, G>) LazyEvent &operator=(
        G &&handler)
    {
        // Made first: the new handler may be a copy of the running one.
        F next(std::forward<G>(handler));
        if (!next)
            handler_.reset();
        else if (handler_)
            *handler_ = std::move(next);
        else
            handler_ = std::make_unique<F>(std::move(next));
        return *this;
    }

    explicit operator bool() const
    {
        return handler_ && *handler_;
    }
    bool operator==(std::nullptr_t) const
    {
        return !*this;
    }
    const F &Get() const
    {
        return handler_ ? *handler_ : Empty();
    }
    // Both forms: a handler copied out of a slot (F f = slot) is then the handler itself, not a
    // handler calling the slot, as the handler type's own converting constructor would make it.
    operator const F &() const
    {
        return Get();
    }
    operator const F &()
    {
        return Get();
    }
    // Calls the handler; an unset one does nothing.
    template <class... Args> void operator()(Args &&...args) const
    {
        if (*this)
            (*handler_)(std::forward<Args>(args)...);
    }
    // The handler's block exists (a handler was set and not cleared since).
    bool Allocated() const
    {
        return handler_ != nullptr;
    }

  private:
    static const F &Empty()
    {
        static const F empty;
        return empty;
    }
    std::unique_ptr<F> handler_;
};

namespace KeyedHandlers
{
// Room for a handler in its table entry; a larger one lives on the heap and the room holds its address.
constexpr size_t InlineSize = 4 * sizeof(void *);
// Makes the entry of slot and answers its room, where the caller makes the handler; destroy ends it.
void *Add(const void *slot, void (*destroy)(void *room));
// The room of slot's entry, or null.
void *Find(const void *slot);
void Erase(const void *slot);
// The number of handlers held now, process-wide.
size_t Count();
} // namespace KeyedHandlers

// An event slot of one byte: a handler, once set, lives in a process-wide table under the slot's
// address. For objects with many events of which few are ever set (every control has twenty); it
// is set, tested, called and read like LazyEvent.
template <class F> class KeyedEvent
{
  public:
    KeyedEvent() = default;
    KeyedEvent(const KeyedEvent &other)
    {
        *this = other.Get();
    }
    KeyedEvent &operator=(const KeyedEvent &other)
    {
        if (this != &other)
            *this = F(other.Get());
        return *this;
    }
    ~KeyedEvent()
    {
        if (held_)
            KeyedHandlers::Erase(this);
    }
    template <class G>
    requires(!std::is_same_v<std::remove_cvref_t<G>, KeyedEvent> && std::is_constructible_v<F, G>) KeyedEvent &
    operator=(G &&handler)
    {
        // Made first: the new handler may be a copy of the running one.
        F next(std::forward<G>(handler));
        if (!next)
        {
            if (held_)
            {
                held_ = false;
                KeyedHandlers::Erase(this);
            }
        }
        else if (held_)
            *Handler() = std::move(next);
        else if constexpr (InRoom)
        {
            new (KeyedHandlers::Add(this, &Destroy)) F(std::move(next));
            held_ = true;
        }
        else
        {
            auto handler = std::make_unique<F>(std::move(next));
            *static_cast<F **>(KeyedHandlers::Add(this, &Destroy)) = handler.release();
            held_ = true;
        }
        return *this;
    }

    explicit operator bool() const
    {
        return held_;
    }
    bool operator==(std::nullptr_t) const
    {
        return !held_;
    }
    const F &Get() const
    {
        return held_ ? *Handler() : Empty();
    }
    operator const F &() const
    {
        return Get();
    }
    operator const F &()
    {
        return Get();
    }
    template <class... Args> void operator()(Args &&...args) const
    {
        if (held_)
            (*Handler())(std::forward<Args>(args)...);
    }
    // A handler is held in the table (one was set and not cleared since).
    bool Allocated() const
    {
        return held_;
    }

  private:
    static constexpr bool InRoom = sizeof(F) <= KeyedHandlers::InlineSize && alignof(F) <= alignof(void *) &&
                                   std::is_nothrow_move_constructible_v<F>;
    F *Handler() const
    {
        void *room = KeyedHandlers::Find(this);
        if constexpr (InRoom)
            return static_cast<F *>(room);
        else
            return *static_cast<F **>(room);
    }
    static void Destroy(void *room)
    {
        if constexpr (InRoom)
            static_cast<F *>(room)->~F();
        else
            delete *static_cast<F **>(room);
    }
    static const F &Empty()
    {
        static const F empty;
        return empty;
    }
    // Only ever set with a handler that is not empty.
    bool held_ = false;
};

// Runs an event through a copy of its handler: the handler may free the object that holds it.
template <class F, class... Args> void FireEvent(const F &handler, Args &&...args)
{
    if (!handler)
        return;
    F running = handler;
    running(std::forward<Args>(args)...);
}

template <class F, class... Args> void FireEvent(const LazyEvent<F> &handler, Args &&...args)
{
    FireEvent(handler.Get(), std::forward<Args>(args)...);
}

template <class F, class... Args> void FireEvent(const KeyedEvent<F> &handler, Args &&...args)
{
    FireEvent(handler.Get(), std::forward<Args>(args)...);
}

// Binds an event handler to a component that it uses: once that component is being freed the
// handler does nothing, so a handler stored in a longer-lived object never reaches a freed one.
// For handlers that return nothing (events).
template <class F> auto BindTo(const TComponent *target, F handler)
{
    return [token = std::weak_ptr<const bool>(target->AliveToken()),
            handler = std::move(handler)](auto &&...args) mutable {
        auto alive = token.lock();
        if (alive && *alive)
            handler(std::forward<decltype(args)>(args)...);
    };
}

// Frees a component early (its owner forgets it) and clears the pointer.
template <class T> void FreeAndNil(T *&component)
{
    T *c = component;
    component = nullptr;
    delete c;
}

} // namespace Ui
