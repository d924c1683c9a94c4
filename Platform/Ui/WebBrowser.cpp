/*
 * Hosts the system's WebBrowser control in a window of ours and turns its events into
 * std::function calls. CreateWnd leads to CreateBrowser, which makes the COM object, gives it a
 * Site, activates it in place over the client area and then subscribes the Site to its events. An
 * event enters at Site::Invoke, has its VARIANT arguments unpacked by the helpers and goes on to
 * the owner's handler; for an event that can be cancelled the answer travels back through the
 * Cancel pointer. DestroyBrowser takes this apart, events first, and ends by cutting the Site's
 * pointer to its owner.
 */
#include "Platform/Ui/WebBrowser.h"

#include <exdispid.h>
#include <ocidl.h>
#include <oleidl.h>

#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComObject.h"

namespace Ui
{

namespace
{

// An argument as the control passes it: by value or by reference to a variant.
const VARIANT *Value(const VARIANT &arg)
{
    // One level of reference is followed. With a null pvarVal the argument itself is returned, and
    // its type matches none of the cases the readers below look for, so they yield empty text or
    // null.
    if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal)
        return arg.pvarVal;
    return &arg;
}

// The length comes from SysStringLen, not from a terminator, so embedded nulls survive. A null
// BSTR is a valid empty string in COM and, like an argument of another type, gives empty text.
std::wstring TextOf(const VARIANT &arg)
{
    const VARIANT *v = Value(arg);
    if (v->vt == VT_BSTR && v->bstrVal)
        return std::wstring(v->bstrVal, SysStringLen(v->bstrVal));
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal)
        return std::wstring(*v->pbstrVal, SysStringLen(*v->pbstrVal));
    return {};
}

// The pointer is borrowed from the event's arguments: no reference is added, so it must not be
// kept beyond the event.
IDispatch *DispatchOf(const VARIANT &arg)
{
    const VARIANT *v = Value(arg);
    if (v->vt == VT_DISPATCH)
        return v->pdispVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal)
        return *v->ppdispVal;
    return nullptr;
}

// The control's Cancel argument, a reference to a VARIANT_BOOL; null when it came otherwise.
VARIANT_BOOL *CancelOf(const VARIANT &arg)
{
    const VARIANT *v = Value(arg);
    return v->vt == (VT_BYREF | VT_BOOL) ? v->pboolVal : nullptr;
}

} // namespace

// The control's container as the control sees it: client site, in-place site and frame (the control
// asks for one while it activates), and the receiver of its events.
class TWebBrowser::Site : public Rtl::ComObject<IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IDispatch>
{
  public:
    explicit Site(TWebBrowser *owner) : owner_(owner)
    {
    }
    // Called by DestroyBrowser before it gives up its reference. If the control still holds the
    // site afterwards, later calls find owner_ null and answer without touching the destroyed
    // host.
    void Detach()
    {
        owner_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // These three are answered here because a plain cast does not settle them. IOleWindow is a
        // base of both the in-place site and the frame, so the path through IOleInPlaceSite is
        // chosen explicitly; the event interface is a dispinterface, so its pointer is simply our
        // IDispatch. Other identifiers go to ComObject.
        if (out && (iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == DIID_DWebBrowserEvents2))
        {
            if (iid == DIID_DWebBrowserEvents2)
                *out = static_cast<IDispatch *>(this);
            else if (iid == IID_IOleWindow)
                *out = static_cast<IOleWindow *>(static_cast<IOleInPlaceSite *>(this));
            else
                *out = static_cast<IOleInPlaceUIWindow *>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(iid, out);
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **moniker) override
    {
        if (moniker)
            *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer **container) override
    {
        if (container)
            *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override
    {
        return E_NOTIMPL;
    }

    // IOleWindow (of the in-place site and of the frame)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *wnd) override
    {
        // This one override serves both the site and the frame, so both report the host window.
        // E_FAIL covers a detached site as well as a host without a window.
        if (!wnd)
            return E_POINTER;
        *wnd = owner_ && owner_->HandleAllocated() ? owner_->Handle() : nullptr;
        return *wnd ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override
    {
        return E_NOTIMPL;
    }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override
    {
        // S_FALSE refuses activation once the site is detached.
        return owner_ ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame **frame, IOleInPlaceUIWindow **document, RECT *pos,
                                               RECT *clip, OLEINPLACEFRAMEINFO *info) override
    {
        if (!frame || !document || !pos || !clip || !info)
            return E_POINTER;
        *frame = this;
        // The frame pointer is handed out with a reference of its own, which the control releases.
        AddRef();
        *document = nullptr;
        // The control is to fill the whole client area, so position and clip are the same
        // rectangle. It stays empty when there is no host window.
        RECT rc{};
        if (owner_ && owner_->HandleAllocated())
            GetClientRect(owner_->Handle(), &rc);
        *pos = rc;
        *clip = rc;
        info->fMDIApp = FALSE;
        // The frame window is the top-level window around the host, not the host itself, which
        // GetWindow reports.
        info->hwndFrame = owner_ && owner_->HandleAllocated() ? GetAncestor(owner_->Handle(), GA_ROOT) : nullptr;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override
    {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override
    {
        // The rectangle the control asks for is ignored; its size follows the host window through
        // TWebBrowser::Resize.
        return S_OK;
    }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: no toolbars, menus or status bar to share.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override
    {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override
    {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject *, LPCOLESTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override
    {
        // S_FALSE tells the control that the frame did not use the keystroke.
        return S_FALSE;
    }

    // IDispatch: the events only.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        // The whole body runs inside ComBoundary because handlers are arbitrary C++ code called
        // from within the control, across a COM call.
        return Rtl::ComBoundary("TWebBrowser.Invoke", [&]() -> HRESULT {
            if (!owner_ || !params)
                return S_OK;
            // The arguments come last first.
            const UINT count = params->cArgs;
            // Turns the documented parameter order into the reversed array: with seven arguments
            // arg(0) is rgvarg[6] and arg(6) is rgvarg[0]. The index is unsigned and would wrap
            // when too large, so each case checks count before it calls arg.
            auto arg = [params, count](UINT index) -> const VARIANT & { return params->rgvarg[count - 1 - index]; };
            switch (id)
            {
            case DISPID_BEFORENAVIGATE2:
                // Argument 0 is the browser object of the page or frame that navigates, 1 the
                // address and 6 the Cancel reference. Comparing argument 0 with our control tells
                // the page itself from a frame within it.
                if (count == 7)
                    Ask(owner_->OnBeforeNavigate2, TextOf(arg(1)), owner_->IsPage(DispatchOf(arg(0))),
                        CancelOf(arg(6)));
                break;
            case DISPID_NEWWINDOW2:
                // This event carries no address, so the handler gets an empty one.
                if (count == 2)
                    AskNewWindow({}, CancelOf(arg(1)));
                break;
            case DISPID_NEWWINDOW3:
                // Cancel is argument 1, as in the shorter event, and the address is the last one:
                // arg(4) is rgvarg[0], arg(1) is rgvarg[3].
                if (count == 5)
                    AskNewWindow(TextOf(arg(4)), CancelOf(arg(1)));
                break;
            case DISPID_DOCUMENTCOMPLETE:
                if (count == 2 && owner_->OnDocumentComplete)
                    owner_->OnDocumentComplete(TextOf(arg(1)), owner_->IsPage(DispatchOf(arg(0))));
                break;
            case DISPID_TITLECHANGE:
                if (count == 1 && owner_->OnTitleChange)
                    owner_->OnTitleChange(TextOf(arg(0)));
                break;
            default:
                break;
            }
            return S_OK;
        });
    }

  private:
    // A navigation without a way to cancel it cannot be confined: it is asked about all the same, and
    // whatever was decided is all the control gets.
    static void Ask(const std::function<void(const std::wstring &, bool, bool &)> &handler, const std::wstring &url,
                    bool topLevel, VARIANT_BOOL *cancel)
    {
        // The handler starts from what the control already holds in Cancel, so a navigation
        // stopped before it got here stays stopped unless the handler clears the flag.
        bool stop = cancel && *cancel != VARIANT_FALSE;
        if (handler)
            handler(url, topLevel, stop);
        // Written back even without a handler, which turns any non-zero value into VARIANT_TRUE.
        // That constant is -1, not 1, so a bool must not be stored directly.
        if (cancel)
            *cancel = stop ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // Follows the same steps as Ask, without the page or frame distinction. It uses owner_
    // unchecked, which holds because Invoke has tested it first.
    void AskNewWindow(const std::wstring &url, VARIANT_BOOL *cancel)
    {
        bool stop = cancel && *cancel != VARIANT_FALSE;
        if (owner_->OnNewWindow)
            owner_->OnNewWindow(url, stop);
        if (cancel)
            *cancel = stop ? VARIANT_TRUE : VARIANT_FALSE;
    }

    // Not owned; null after Detach, so the entry points that need it test it first.
    TWebBrowser *owner_;
};

TWebBrowser::TWebBrowser(TComponent *owner) : TControl(owner)
{
    SetTabStop(true);
}

TWebBrowser::~TWebBrowser()
{
    // The base destructor destroys the window without our override.
    DestroyBrowser();
}

void TWebBrowser::CreateParams(TCreateParams &params)
{
    TControl::CreateParams(params);
    // Keeps the host's own painting off the control's child window, and off sibling windows that
    // overlap the host.
    params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

// The base call must come first: CreateBrowser gives up when the window handle does not exist yet.
void TWebBrowser::CreateWnd()
{
    TControl::CreateWnd();
    CreateBrowser();
}

// The control goes while its parent window still exists, so it can deactivate and close in an
// orderly way.
void TWebBrowser::DestroyWnd()
{
    DestroyBrowser();
    TControl::DestroyWnd();
}

void TWebBrowser::CreateBrowser()
{
    // Does nothing when an object is already hosted, so a repeated call cannot create a second
    // one.
    if (object_ || !HandleAllocated())
        return;
    Rtl::ComPtr<IOleObject> object;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.PutVoid())))
        return;
    // Both members are set before the steps that can fail, so that DestroyBrowser can undo a
    // half-finished start.
    site_ = new Site(this);
    object_ = object;
    RECT rc{};
    GetClientRect(Handle(), &rc);
    Rtl::ComPtr<IWebBrowser2> browser = object.As<IWebBrowser2>();
    // The site must be set before the verb runs, because activation calls back into it for the
    // window, the frame and the rectangles.
    if (!browser || FAILED(object->SetClientSite(site_)) ||
        FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, Handle(), &rc)))
    {
        DestroyBrowser();
        return;
    }
    // Set after activation succeeded, so Hosted, Navigate and EventSink treat a control that is
    // still starting as absent. It precedes Advise because IsPage needs it as soon as events
    // arrive.
    browser_ = browser;
    if (auto container = object.As<IConnectionPointContainer>())
    {
        Rtl::ComPtr<IConnectionPoint> point;
        // A failed subscription is not fatal: the control stays hosted without events. events_ is
        // kept just when Advise succeeded, so a non-null events_ means that cookie_ is valid.
        if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) && point &&
            SUCCEEDED(point->Advise(static_cast<IDispatch *>(site_), &cookie_)))
            events_ = point;
    }
}

// Each part is tested and then cleared, so this can run on a partly built browser and again from
// the destructor after DestroyWnd.
void TWebBrowser::DestroyBrowser()
{
    if (events_)
    {
        // Unsubscribing comes first so that closing the control raises no events into the owner's
        // handlers.
        events_->Unadvise(cookie_);
        events_.Reset();
        cookie_ = 0;
    }
    browser_.Reset();
    if (object_)
    {
        // The object leaves its in-place state before it is closed, and is told to drop its site
        // last, since the first two steps may still call the site.
        if (auto inPlace = object_.As<IOleInPlaceObject>())
            inPlace->InPlaceDeactivate();
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.Reset();
    }
    if (site_)
    {
        // Detach precedes Release because the control may keep references of its own, and the site
        // then outlives this call.
        site_->Detach();
        site_->Release();
        site_ = nullptr;
    }
}

void TWebBrowser::Resize()
{
    TControl::Resize();
    if (!object_ || !HandleAllocated())
        return;
    RECT rc{};
    GetClientRect(Handle(), &rc);
    // The control does not follow its parent's size by itself. Both rectangles are in the host's
    // client coordinates, and equal ones mean nothing is clipped.
    if (auto inPlace = object_.As<IOleInPlaceObject>())
        inPlace->SetObjectRects(&rc, &rc);
}

bool TWebBrowser::Navigate(const std::wstring &url)
{
    if (!browser_)
        return false;
    // The control expects a real BSTR with its length prefix, not a plain wide string. It stays
    // ours and is freed after the call whatever the result.
    BSTR address = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    if (!address)
        return false;
    // VT_EMPTY stands for an optional argument left out: flags, target frame, post data and
    // headers.
    VARIANT empty;
    VariantInit(&empty);
    const HRESULT hr = browser_->Navigate(address, &empty, &empty, &empty, &empty);
    SysFreeString(address);
    return SUCCEEDED(hr);
}

int TWebBrowser::ReadyState() const
{
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (!browser_ || FAILED(browser_->get_ReadyState(&state)))
        return READYSTATE_UNINITIALIZED;
    return state;
}

IDispatch *TWebBrowser::EventSink() const
{
    // browser_ is tested too, since site_ already exists while the control is still being
    // activated. The pointer is borrowed and no reference is added.
    return site_ && browser_ ? static_cast<IDispatch *>(site_) : nullptr;
}

bool TWebBrowser::IsPage(IDispatch *frame) const
{
    if (!frame || !browser_)
        return false;
    // COM guarantees a stable pointer for IUnknown alone, so two interface pointers belong to the
    // same object exactly when their IUnknown pointers are equal. Comparing frame with browser_
    // directly could miss a match.
    Rtl::ComPtr<IUnknown> mine, theirs;
    browser_->QueryInterface(IID_IUnknown, mine.PutVoid());
    frame->QueryInterface(IID_IUnknown, theirs.PutVoid());
    // Testing mine keeps two failed queries, null against null, from counting as a match.
    return mine && mine.Get() == theirs.Get();
}

} // namespace Ui
