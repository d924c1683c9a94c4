#include "Platform/Ui/OleDragDrop.h"

#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComObject.h"

namespace Ui
{

// --- drop target

// The COM object the system holds while the window is registered and during a drag; it outlives its
// owner when the system still holds it, and then refuses everything.
class TOleDropTarget::Impl final : public Rtl::ComObject<IDropTarget>
{
  public:
    explicit Impl(TOleDropTarget *owner) : owner_(owner)
    {
    }
    void OwnerGone()
    {
        owner_ = nullptr;
        data_.Reset();
    }

    // Keeps this object alive through a call whose handler may free the owner and, with it, the
    // last reference that is not the caller's.
    struct Hold
    {
        explicit Hold(Impl *p) : p(p)
        {
            p->AddRef();
        }
        ~Hold()
        {
            p->Release();
        }
        Impl *p;
    };

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override
    {
        Hold hold(this);
        if (!effect)
            return E_INVALIDARG;
        DWORD allowed = *effect;
        *effect = DROPEFFECT_NONE;
        if (data)
            data->AddRef();
        data_ = Rtl::ComPtr<IDataObject>(data);
        answer_ = DROPEFFECT_NONE;
        HRESULT hr = Rtl::ComBoundary("IDropTarget::DragEnter", [&] {
            *effect = Fire(&TOleDropTarget::OnDragEnter, keys, pt, allowed, allowed);
        });
        answer_ = *effect;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD *effect) override
    {
        Hold hold(this);
        if (!effect)
            return E_INVALIDARG;
        DWORD allowed = *effect;
        *effect = DROPEFFECT_NONE;
        // Unhandled, the move keeps the answer of the enter (or of the last handled move).
        HRESULT hr = Rtl::ComBoundary("IDropTarget::DragOver", [&] {
            *effect = Fire(&TOleDropTarget::OnDragOver, keys, pt, allowed, answer_ & allowed);
        });
        answer_ = *effect;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        Hold hold(this);
        data_.Reset();
        return Rtl::ComBoundary("IDropTarget::DragLeave", [&] {
            if (!owner_)
                return;
            std::function<void()> handler = owner_->OnDragLeave;
            if (handler)
                handler();
        });
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override
    {
        Hold hold(this);
        if (!effect)
            return E_INVALIDARG;
        DWORD allowed = *effect;
        *effect = DROPEFFECT_NONE;
        // The drag ends here whatever the handler does.
        data_.Reset();
        if (data)
            data->AddRef();
        data_ = Rtl::ComPtr<IDataObject>(data);
        HRESULT hr = Rtl::ComBoundary(
            "IDropTarget::Drop", [&] { *effect = Fire(&TOleDropTarget::OnDrop, keys, pt, allowed, DROPEFFECT_NONE); });
        data_.Reset();
        return hr;
    }

  private:
    using Event = std::function<void(TOleDragEvent &)> TOleDropTarget::*;

    // The effect the handler chose among the allowed ones; without a handler, unhandled.
    DWORD Fire(Event event, DWORD keys, POINTL pt, DWORD allowed, DWORD unhandled)
    {
        if (!owner_)
            return DROPEFFECT_NONE;
        // A copy: the handler may free the owner.
        std::function<void(TOleDragEvent &)> handler = owner_->*event;
        if (!handler)
            return unhandled;
        TOleDragEvent e;
        e.DataObject = data_.Get();
        e.KeyState = keys;
        e.Point = POINT{pt.x, pt.y};
        e.Effect = allowed;
        Rtl::ComPtr<IDataObject> keep = data_;
        handler(e);
        return e.Effect & allowed;
    }

    TOleDropTarget *owner_;
    Rtl::ComPtr<IDataObject> data_;
    // The effect answered at the last enter or move of this drag.
    DWORD answer_ = DROPEFFECT_NONE;
};

TOleDropTarget::TOleDropTarget() : impl_(new Impl(this))
{
}

TOleDropTarget::~TOleDropTarget()
{
    Revoke();
    impl_->OwnerGone();
    impl_->Release();
}

IDropTarget *TOleDropTarget::Interface() const
{
    return impl_;
}

HRESULT TOleDropTarget::Register(HWND wnd)
{
    Revoke();
    // The system holds the target until the registration is revoked, which must happen while the
    // window still exists: a window whose destruction we cannot watch (none, or another thread's)
    // is refused, else the target would be held for good.
    if (!watch_.Attach(wnd, [this](Rtl::WindowMessage &msg) {
            watch_.DefaultHandler(msg);
            if (msg.Msg == WM_DESTROY)
                Revoke();
        }))
        return DRAGDROP_E_INVALIDHWND;
    HRESULT hr = RegisterDragDrop(wnd, impl_);
    if (FAILED(hr))
    {
        watch_.Detach();
        return hr;
    }
    wnd_ = wnd;
    return hr;
}

void TOleDropTarget::Revoke()
{
    watch_.Detach();
    if (!wnd_)
        return;
    if (IsWindow(wnd_))
        RevokeDragDrop(wnd_);
    wnd_ = nullptr;
}

// --- drag source

namespace
{

class TDropSource final : public Rtl::ComObject<IDropSource>
{
  public:
    explicit TDropSource(DWORD button) : button_(button == MK_RBUTTON ? MK_RBUTTON : MK_LBUTTON)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        DWORD other = button_ == MK_LBUTTON ? MK_RBUTTON : MK_LBUTTON;
        if (escape || (keys & other))
            return DRAGDROP_S_CANCEL;
        if (!(keys & button_))
            return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override
    {
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

  private:
    DWORD button_;
};

} // namespace

Rtl::ComPtr<IDropSource> NewDropSource(DWORD button)
{
    return Rtl::ComPtr<IDropSource>(new TDropSource(button));
}

HRESULT DoOleDragDrop(IDataObject *data, DWORD allowedEffects, DWORD *effect)
{
    DWORD performed = DROPEFFECT_NONE;
    if (effect)
        *effect = DROPEFFECT_NONE;
    if (!data)
        return E_INVALIDARG;
    DWORD button = GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : MK_LBUTTON;
    Rtl::ComPtr<IDropSource> source = NewDropSource(button);
    HRESULT hr = DoDragDrop(data, source.Get(), allowedEffects, &performed);
    if (effect)
        *effect = performed;
    return hr;
}

} // namespace Ui
