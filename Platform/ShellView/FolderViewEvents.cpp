/*
 * Turns the end of a shell view's enumeration into a plain callback. Connect finds the event
 * connection point on the view's background object and advises a reference-counted sink there; the
 * view then calls the sink's Invoke, which runs the callback. Disconnect, which also runs in the
 * destructor and at the start of Connect, unadvises the sink and empties it, so a reference still
 * held elsewhere leads to no callback.
 */
#include "Platform/ShellView/FolderViewEvents.h"

#include <exdisp.h>
#include <shdispid.h>
#include <shldisp.h>

#include <utility>

#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComObject.h"

namespace Shl
{

class TFolderViewEvents::Sink : public Rtl::ComObject<IDispatch>
{
  public:
    explicit Sink(std::function<void()> onEnumerationDone) : onEnumerationDone_(std::move(onEnumerationDone))
    {
    }
    void Detach()
    {
        onEnumerationDone_ = nullptr;
    }

    // The connection point asks for its own dispatch interface before it takes the sink.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (out && iid == DIID_DShellFolderViewEvents)
        {
            *out = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (!count)
            return E_POINTER;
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
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                                     UINT *) override
    {
        if (result)
            VariantInit(result);
        // Other events the view fires are answered with success and dropped.
        if (id != DISPID_FILELISTENUMDONE)
            return S_OK;
        return Rtl::ComBoundary("TFolderViewEvents.Invoke", [&] {
            // The callback may disconnect us, which would drop the function while it runs.
            if (std::function<void()> done = onEnumerationDone_)
                done();
        });
    }

  private:
    std::function<void()> onEnumerationDone_;
};

TFolderViewEvents::~TFolderViewEvents()
{
    Disconnect();
}

bool TFolderViewEvents::Connect(IShellView *view, std::function<void()> onEnumerationDone)
{
    // Comes before the checks below, so a Connect that fails leaves no connection at all rather
    // than the earlier one.
    Disconnect();
    if (!view)
        return false;
    Rtl::ComPtr<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.PutVoid())) || !background)
        return false;
    Rtl::ComPtr<IConnectionPointContainer> container = background.As<IConnectionPointContainer>();
    Rtl::ComPtr<IConnectionPoint> point;
    if (!container || FAILED(container->FindConnectionPoint(DIID_DShellFolderViewEvents, point.Put())) || !point)
        return false;
    // This reference is ours: released below when Advise fails, otherwise kept in sink_ until
    // Disconnect.
    auto *sink = new Sink(std::move(onEnumerationDone));
    DWORD cookie = 0;
    // A zero cookie counts as failure too, because Connected and Disconnect read zero as not
    // connected.
    if (FAILED(point->Advise(static_cast<IDispatch *>(sink), &cookie)) || !cookie)
    {
        sink->Detach();
        sink->Release();
        return false;
    }
    point_ = std::move(point);
    sink_ = sink;
    cookie_ = cookie;
    return true;
}

void TFolderViewEvents::Disconnect()
{
    if (point_ && cookie_)
        point_->Unadvise(cookie_);
    cookie_ = 0;
    point_.Reset();
    if (sink_)
    {
        // Emptied before our reference goes: after Release the sink may already be freed, or may
        // live on in other hands.
        sink_->Detach();
        sink_->Release();
        sink_ = nullptr;
    }
}

} // namespace Shl
