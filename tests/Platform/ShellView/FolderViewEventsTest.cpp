/*
 * Checks that TFolderViewEvents passes on the end of a shell view's listing, and only that, for as
 * long as it is connected. The fakes form the chain a connection runs through: the view hands out
 * a background object, that object a connection point, and the point keeps the sink that Advise
 * gives it. A test then fires event ids at the stored sink and counts the callbacks. The fake view
 * owns the point, so the view has to stay alive while a test fires or inspects it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <exdisp.h>
#include <ocidl.h>
#include <olectl.h>
#include <shdispid.h>
#include <shldisp.h>
#include <shobjidl.h>

#include <functional>

#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/ShellView/FolderViewEvents.h"

using Shl::TFolderViewEvents;

namespace
{

// The view's side of the connection: it keeps the sink it was given and fires at it on demand.
class FakePoint : public Rtl::ComObject<IConnectionPoint>
{
  public:
    // A point that forgets nothing on Unadvise, as a view that keeps firing at an old sink.
    bool IgnoreUnadvise = false;
    // Counts every call, also one with a wrong cookie.
    int Unadvises = 0;
    Rtl::ComPtr<IDispatch> Sink;

    // Calls the sink through a reference of its own. The callback may disconnect while Invoke is
    // still running, which empties Sink; without the local reference the sink could be destroyed
    // in the middle of its own call. With no sink connected nothing happens.
    void Fire(DISPID id)
    {
        // The view calls its sinks through their own dispatch interface.
        Rtl::ComPtr<IDispatch> sink = Sink;
        if (!sink)
            return;
        DISPPARAMS none{};
        VARIANT result;
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override
    {
        *iid = DIID_DShellFolderViewEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override
    {
        *cookie = 0;
        // One sink at a time: a second Advise fails until Unadvise has emptied the slot.
        if (Sink)
            return CONNECT_E_ADVISELIMIT;
        IDispatch *events = nullptr;
        // The sink has to answer for the events' own interface id. That is a dispatch interface,
        // so the pointer can be kept and called as a plain IDispatch.
        if (FAILED(sink->QueryInterface(DIID_DShellFolderViewEvents, reinterpret_cast<void **>(&events))))
            return CONNECT_E_CANNOTCONNECT;
        Sink = Rtl::ComPtr<IDispatch>(events);
        *cookie = 7;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        ++Unadvises;
        // 7 is the cookie that Advise hands out; with another one the sink stays.
        if (cookie != 7)
            return CONNECT_E_NOCONNECTION;
        // Even when the sink is kept the call reports success, so the caller has no sign that
        // events may still come.
        if (!IgnoreUnadvise)
            Sink.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
};

// The view's background object; offers the connection point only when asked to.
class FakeBackground : public Rtl::ComObject<IDispatch, IConnectionPointContainer>
{
  public:
    FakeBackground(FakePoint *point, bool container) : point_(point), container_(container)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // The base class would answer for this interface because it is among the template's
        // arguments; refusing it here makes the object look like one without connection points.
        if (iid == IID_IConnectionPointContainer && !container_)
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override
    {
        *out = nullptr;
        if (iid != DIID_DShellFolderViewEvents)
            return CONNECT_E_NOCONNECTION;
        // The caller receives a reference of its own and has to release it.
        point_->AddRef();
        *out = point_;
        return S_OK;
    }

  private:
    // Not counted: the view holds the point's reference, so a background object must not be used
    // for its point after the view is gone.
    FakePoint *point_;
    bool container_;
};

// A view that answers only for its background object; what it offers is set per test.
class FakeView : public Rtl::ComObject<IShellView>
{
  public:
    enum class Offers
    {
        Events,      // a background object with the events' connection point
        NoContainer, // a background object without connection points
        Nothing,     // no background object at all
    };
    explicit FakeView(Offers offers) : offers_(offers)
    {
        point_ = new FakePoint;
    }
    // Gives a test the point behind the view, for firing events and looking at the sink; the
    // reference is valid only as long as the view.
    FakePoint &Point()
    {
        return *point_;
    }

    HRESULT STDMETHODCALLTYPE GetItemObject(UINT item, REFIID iid, void **out) override
    {
        *out = nullptr;
        // Only Nothing fails here. With NoContainer the caller still gets a background object and
        // is turned away one step later, when it asks that object for the container.
        if (item != SVGIO_BACKGROUND || offers_ == Offers::Nothing)
            return E_NOINTERFACE;
        // Each request makes a new background object, yet they all lead to the same point. The
        // local reference ends with this method, and the one taken by QueryInterface is the
        // caller's.
        Rtl::ComPtr<IDispatch> background(new FakeBackground(point_, offers_ == Offers::Events));
        return background->QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND *window) override
    {
        *window = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *) override
    {
        // S_FALSE tells the caller that the key was not handled.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UIActivate(UINT) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Refresh() override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateViewWindow(IShellView *, LPCFOLDERSETTINGS, IShellBrowser *, RECT *,
                                               HWND *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DestroyViewWindow() override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentInfo(LPFOLDERSETTINGS) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SaveViewState() override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SelectItem(PCUITEMID_CHILD, SVSIF) override
    {
        return E_NOTIMPL;
    }

  protected:
    // Protected, so that the view can go only through its reference count and not by a plain
    // delete.
    ~FakeView() override
    {
        // Gives back the reference the point was created with; a sink still stored goes when the
        // point does.
        point_->Release();
    }

  private:
    Offers offers_;
    FakePoint *point_ = nullptr;
};

} // namespace

TEST(FolderViewEvents, TheEndOfTheViewsListingAndNothingElseReachesTheCallback)
{
    Rtl::ComPtr<FakeView> view(new FakeView(FakeView::Offers::Events));
    TFolderViewEvents events;
    int done = 0;
    ASSERT_TRUE(events.Connect(view.Get(), [&] { ++done; }));
    EXPECT_TRUE(events.Connected());

    // These events arrive at the same sink by the same call and differ only in their id, so the
    // sink itself has to filter them.
    view->Point().Fire(DISPID_SELECTIONCHANGED);
    view->Point().Fire(DISPID_CONTENTSCHANGED);
    EXPECT_EQ(done, 0);
    view->Point().Fire(DISPID_FILELISTENUMDONE);
    EXPECT_EQ(done, 1);
    // A listing anew ends anew.
    view->Point().Fire(DISPID_FILELISTENUMDONE);
    EXPECT_EQ(done, 2);

    events.Disconnect();
    EXPECT_FALSE(events.Connected());
    // Disconnecting gives the cookie back exactly once.
    EXPECT_EQ(view->Point().Unadvises, 1);
    EXPECT_FALSE(view->Point().Sink) << "the view lets go of the sink";
}

TEST(FolderViewEvents, AViewWithoutTheEventsIsNotConnected)
{
    // The two cases fail at different steps: the first has an object without the container
    // interface, the second has no object at all.
    for (FakeView::Offers offers : {FakeView::Offers::NoContainer, FakeView::Offers::Nothing})
    {
        SCOPED_TRACE(static_cast<int>(offers));
        Rtl::ComPtr<FakeView> view(new FakeView(offers));
        TFolderViewEvents events;
        EXPECT_FALSE(events.Connect(view.Get(), [] {}));
        EXPECT_FALSE(events.Connected());
        // A failed connection must not leave a sink behind on the point.
        EXPECT_FALSE(view->Point().Sink);
    }
    TFolderViewEvents events;
    // A null view is refused like one without events.
    EXPECT_FALSE(events.Connect(nullptr, [] {}));
}

TEST(FolderViewEvents, ASinkTheViewKeepsAfterDisconnectingCallsNothing)
{
    Rtl::ComPtr<FakeView> view(new FakeView(FakeView::Offers::Events));
    view->Point().IgnoreUnadvise = true;
    int done = 0;
    {
        TFolderViewEvents events;
        // Disconnect is not called: leaving the block destroys the object, and that alone must cut
        // the callback off.
        ASSERT_TRUE(events.Connect(view.Get(), [&] { ++done; }));
    }
    // Makes sure that the point really kept its sink; otherwise Fire would return early and the
    // count would stay 0 for the wrong reason.
    ASSERT_TRUE(view->Point().Sink);
    view->Point().Fire(DISPID_FILELISTENUMDONE);
    EXPECT_EQ(done, 0);
}

TEST(FolderViewEvents, TheCallbackMayDisconnectOrConnectAnotherView)
{
    Rtl::ComPtr<FakeView> first(new FakeView(FakeView::Offers::Events));
    Rtl::ComPtr<FakeView> second(new FakeView(FakeView::Offers::Events));
    TFolderViewEvents events;
    int done = 0;
    // The callback connects the same object again while it is being called, so its own function is
    // replaced under it and the first view's sink is dropped inside that view's Fire.
    std::function<void()> onDone = [&] {
        ++done;
        // What a navigation does from inside the event: the next view replaces this one.
        events.Connect(second.Get(), [&] { done += 10; });
    };
    ASSERT_TRUE(events.Connect(first.Get(), onDone));
    first->Point().Fire(DISPID_FILELISTENUMDONE);
    // Connecting the second view does not call the new callback by itself.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(first->Point().Sink);
    second->Point().Fire(DISPID_FILELISTENUMDONE);
    // The 1 from the first view's event plus 10 from the second's; had the old callback run again,
    // the count would be 2.
    EXPECT_EQ(done, 11);
}
