/*
 * Builds the COM object that poses as shell browser, folder view and web browser for one pane's
 * list. A few members do real work, such as service queries, the active view, item selection, the
 * document, the path and the caption; the rest mostly log the call and give a fixed answer. Create
 * hands out the first reference, and Detach must come before the pane's view is destroyed: members
 * that need the view or pane fail from then on, while outside references keep the object itself
 * alive. InitVariantFromBuffer separately packs raw bytes into a VARIANT byte array.
 */
#include "Zivuvuru/Shell/SelectFile.h"

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Common/Logger.h"
#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Shell/SiteRules.h"

namespace
{

constexpr wchar_t ObjectTag[] = L"TTZivuvuruSelectFile";
constexpr wchar_t InitVariantTag[] = L"InitVariantFromBuffer";
// Answered for both width and height, whatever a caller has set before.
constexpr LONG ReportedSize = 100;

// MemberTag(L"Quit") gives "TTZivuvuruSelectFile.Quit", so log lines of this object share one
// prefix.
std::wstring MemberTag(const wchar_t *member)
{
    return std::wstring(ObjectTag) + L"." + member;
}

// The members that only exist because the interfaces have them: the call is logged so that a caller
// relying on one shows up, and answered neutrally.
void LogMember(const wchar_t *member)
{
    XLog::Error(MemberTag(member));
}

// The caller owns the new string and frees it with SysFreeString. The source is never null, so a
// null result can only mean that memory ran out.
HRESULT EmptyString(BSTR *value)
{
    if (!value)
        return E_POINTER;
    *value = SysAllocString(L"");
    return *value ? S_OK : E_OUTOFMEMORY;
}

// The length is passed explicitly, so the text is copied whole even if it contains null
// characters. The caller owns the result.
HRESULT String(BSTR *value, const std::wstring &text)
{
    if (!value)
        return E_POINTER;
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value ? S_OK : E_OUTOFMEMORY;
}

// Callers name T themselves, as in Value<LONG>(value, 0): the literal 0 is an int, and deducing T
// from both arguments would find two different types and not compile.
template <class T> HRESULT Value(T *out, T value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// The interface's own type description from the program's type library resource; null when the
// module carries none (a test program), and then the object has no dispatch members at all, as it
// has none with the description.
Rtl::ComPtr<ITypeInfo> LoadOwnTypeInfo()
{
    Rtl::ComPtr<ITypeInfo> info;
    Rtl::ComPtr<ITypeLib> library;
    const std::wstring module = Rtl::ProgramFilePath();
    // REGKIND_NONE loads the library without registering it, so creating an object leaves the
    // registry alone.
    if (module.empty() || FAILED(LoadTypeLibEx(module.c_str(), REGKIND_NONE, library.Put())))
        return info;
    // The members test typeInfo_ as a yes or no flag, so a failed lookup has to come back as null
    // and not as a half-filled pointer.
    if (FAILED(library->GetTypeInfoOfGuid(IID_ITZivuvuruSelectFile, info.Put())))
        info.Reset();
    return info;
}

// IWebBrowser and IShellFolderViewDual both declare get_Application and get_Parent with the same
// signature but answer them differently; each layer gives its interface's pair a name of its own.
class TWebBrowserAppLayer : public IWebBrowserApp
{
  public:
    // Being final, this fills the browser's slot for good, and TSelectFile overrides
    // WebGetApplication instead. A single get_Application in TSelectFile would override both
    // interfaces' slots and could give only one answer.
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch **value) final
    {
        return WebGetApplication(value);
    }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch **value) final
    {
        return WebGetParent(value);
    }

  protected:
    virtual HRESULT WebGetApplication(IDispatch **value) = 0;
    virtual HRESULT WebGetParent(IDispatch **value) = 0;
};

// The same split for the folder view. Its pair fails with E_FAIL, where the browser's pair
// succeeds with a null object.
class TFolderViewLayer : public IShellFolderViewDual
{
  public:
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch **value) final
    {
        return ViewGetApplication(value);
    }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch **value) final
    {
        return ViewGetParent(value);
    }

  protected:
    virtual HRESULT ViewGetApplication(IDispatch **value) = 0;
    virtual HRESULT ViewGetParent(IDispatch **value) = 0;
};

// Several bases bring their own IUnknown or IDispatch, and the one set of overrides here serves
// them all. A plain conversion to either would be ambiguous, so each place that hands out a
// pointer casts to a named interface first.
class TSelectFile final : public TTZivuvuruSelectFile,
                          public IShellBrowser,
                          public IServiceProvider,
                          public TFolderViewLayer,
                          public TWebBrowserAppLayer,
                          public ITZivuvuruSelectFile
{
  public:
    // Both view pointers may be null; members that depend on them then fail as they do after
    // Detach. The window handle is only remembered, not owned.
    TSelectFile(HWND handle, IShellView *shellView, TJamSystemShellView *shvShellView)
        : handle_(handle), shvShellView_(shvShellView), typeInfo_(LoadOwnTypeInfo())
    {
        if (shellView)
        {
            // Writing through Put stores the bare pointer without counting it, so the reference
            // that shellView_ later releases is taken by hand.
            shellView->AddRef();
            *shellView_.Put() = shellView;
        }
    }

    // --- TTZivuvuruSelectFile
    IDispatch *Dispatch() override
    {
        // The same pointer that QueryInterface gives for IID_IDispatch. No reference is added, so
        // a caller that keeps it must call AddRef, as get_Document does.
        return static_cast<ITZivuvuruSelectFile *>(this);
    }
    void Detach() override
    {
        // Set before the view is released, so a call that comes back in during the release already
        // finds the object detached. A second Detach finds nothing left to do.
        detached_ = true;
        shvShellView_ = nullptr;
        // Last, as releasing the view may run the view's own code.
        shellView_.Reset();
    }
    HWND Handle() const override
    {
        // The value survives Detach, so it may name a window that no longer exists.
        return handle_;
    }

    // --- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // COM compares objects by their IUnknown pointer, so IID_IUnknown must give the same base
        // each time. IID_IDispatch goes to the ITZivuvuruSelectFile base because that is the
        // interface the type description belongs to.
        if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IShellBrowser)
            *object = static_cast<IShellBrowser *>(this);
        else if (iid == IID_IServiceProvider)
            *object = static_cast<IServiceProvider *>(this);
        else if (iid == IID_IShellFolderViewDual)
            *object = static_cast<IShellFolderViewDual *>(this);
        else if (iid == IID_IWebBrowserApp)
            *object = static_cast<IWebBrowserApp *>(this);
        else if (iid == IID_IDispatch || iid == IID_ITZivuvuruSelectFile)
            *object = static_cast<ITZivuvuruSelectFile *>(this);
        else
            return E_NOINTERFACE;
        // One count covers all the interfaces, so any of the pointers handed out can be released
        // through any other.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++refs_;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the object, and refs_ with it, is gone after
        // the delete.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // --- IDispatch, for every dual interface: the members of ITZivuvuruSelectFile's description
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        // Zero tells a caller beforehand that GetTypeInfo has nothing to give.
        return Value<UINT>(count, typeInfo_ ? 1 : 0);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo **info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        // The only description has index 0; without one, even index 0 is out of range, in
        // agreement with the count of zero above.
        if (index != 0 || !typeInfo_)
            return DISP_E_BADINDEX;
        *info = typeInfo_.Get();
        (*info)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        // The parameter is reserved by IDispatch and has to be IID_NULL.
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (typeInfo_)
            return DispGetIDsOfNames(typeInfo_.Get(), names, count, ids);
        if (!ids && count)
            return E_POINTER;
        // Without a description no name can be known, so each requested id is marked unknown, the
        // form in which IDispatch reports it. With a count of zero, ids may be null and the loop
        // does not run.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *exception, UINT *argError) override
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (!typeInfo_)
            return DISP_E_MEMBERNOTFOUND;
        return Rtl::ComBoundary("TTZivuvuruSelectFile.Invoke", [&] {
            // DispInvoke calls through the vtable positions that the description lists, so it
            // needs the ITZivuvuruSelectFile base exactly. Another base of this object would have
            // different methods in those positions.
            return DispInvoke(static_cast<ITZivuvuruSelectFile *>(this), typeInfo_.Get(), id, flags, params, result,
                              exception, argError);
        });
    }

    // --- IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *window) override
    {
        // The handle is cleared even though the call fails, so a caller that ignores the result
        // gets null and not a leftover value. The other members with an output that fail follow
        // the same rule.
        LogMember(L"GetWindow");
        if (window)
            *window = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override
    {
        LogMember(L"ContextSensitiveHelp");
        return E_FAIL;
    }

    // --- IShellBrowser
    HRESULT STDMETHODCALLTYPE InsertMenusSB(HMENU, LPOLEMENUGROUPWIDTHS) override
    {
        // This and the other frame requests below ignore their arguments: E_FAIL tells the caller
        // that no menu, status text or toolbar button was taken over.
        LogMember(L"InsertMenusSB");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetMenuSB(HMENU, HOLEMENU, HWND) override
    {
        LogMember(L"SetMenuSB");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE RemoveMenusSB(HMENU) override
    {
        LogMember(L"RemoveMenusSB");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetStatusTextSB(LPCWSTR) override
    {
        LogMember(L"SetStatusTextSB");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE EnableModelessSB(WINBOOL) override
    {
        LogMember(L"EnableModelessSB");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAcceleratorSB(MSG *, WORD) override
    {
        LogMember(L"TranslateAcceleratorSB");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE BrowseObject(PCUIDLIST_RELATIVE, UINT) override
    {
        LogMember(L"BrowseObject");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetViewStateStream(DWORD, IStream **stream) override
    {
        LogMember(L"GetViewStateStream");
        // A caller that skips the result check finds null here and has no stray stream to read or
        // release.
        if (stream)
            *stream = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetControlWindow(UINT, HWND *window) override
    {
        LogMember(L"GetControlWindow");
        if (window)
            *window = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SendControlMsg(UINT, UINT, WPARAM, LPARAM, LRESULT *) override
    {
        LogMember(L"SendControlMsg");
        return E_FAIL;
    }
    // The caller receives a reference of its own, so a view it has obtained stays valid for it
    // when Detach drops this object's reference.
    HRESULT STDMETHODCALLTYPE QueryActiveShellView(IShellView **view) override
    {
        if (!view)
            return E_POINTER;
        *view = nullptr;
        // The data form's object hosts no view: it says so rather than answer S_OK with nothing.
        if (detached_ || !shellView_)
            return E_FAIL;
        *view = shellView_.Get();
        (*view)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnViewWindowActive(IShellView *) override
    {
        LogMember(L"OnViewWindowActive");
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetToolbarItems(LPTBBUTTONSB, UINT, UINT) override
    {
        LogMember(L"SetToolbarItems");
        return E_FAIL;
    }

    // --- IServiceProvider
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Tested after the output is cleared and before the view is touched, so a late caller gets
        // a null pointer with the error.
        if (detached_)
            return E_FAIL;
        return Rtl::ComBoundary("TTZivuvuruSelectFile.QueryService", [&] {
            // Held for the call: the view's answer may run code that detaches this object.
            Rtl::ComPtr<IShellView> view = shellView_;
            // The view may be null here for an object created without one. This object is passed
            // along as the shell browser.
            HRESULT hr = AnswerQueryService(service, iid, object, view.Get(), static_cast<IShellBrowser *>(this));
            // Only a failure for a service that AnswersService recognises is logged; a query for
            // another service fails without a log entry.
            if (FAILED(hr) && AnswersService(service))
            {
                // A GUID in text form takes 38 characters with its braces, 39 with the terminator,
                // so 40 is enough.
                wchar_t text[40] = {};
                StringFromGUID2(iid, text, 40);
                XLog::Error(MemberTag(L"QueryService"), std::wstring(L"iid=") + text);
            }
            return hr;
        });
    }

    // --- IShellFolderViewDual
    HRESULT ViewGetApplication(IDispatch **value) override
    {
        // Logged with a small "get_", where the browser's member of the same name logs
        // "Get_Application"; the case tells which interface was called.
        LogMember(L"get_Application");
        return NoObject(value, E_FAIL);
    }
    HRESULT ViewGetParent(IDispatch **value) override
    {
        LogMember(L"get_Parent");
        return NoObject(value, E_FAIL);
    }
    HRESULT STDMETHODCALLTYPE get_Folder(Folder **value) override
    {
        LogMember(L"get_Folder");
        return NoObject(value, E_FAIL);
    }
    HRESULT STDMETHODCALLTYPE SelectedItems(FolderItems **value) override
    {
        LogMember(L"SelectedItems");
        return NoObject(value, E_FAIL);
    }
    HRESULT STDMETHODCALLTYPE get_FocusedItem(FolderItem **value) override
    {
        LogMember(L"get_FocusedItem");
        return NoObject(value, E_FAIL);
    }
    HRESULT STDMETHODCALLTYPE SelectItem(VARIANT *item, int flags) override
    {
        if (!item)
            return E_POINTER;
        // An object that never had a view fails in the same way as a detached one, before the item
        // is looked at.
        if (detached_ || !shellView_)
            return E_FAIL;
        return Rtl::ComBoundary("TTZivuvuruSelectFile.SelectItem", [&] {
            // The item is copied out of the caller's array first, so no lock on it is held while the
            // view works.
            TSelectItemTarget target = SelectItemTarget(*item);
            // An argument that holds no usable item ends here with its own error, and the view is
            // not called.
            if (FAILED(target.Result))
            {
                XLog::Error(MemberTag(L"SelectItem"), L"not an item identifier list", XLog::HResultText(target.Result));
                return target.Result;
            }
            // Selecting may run code that calls Detach, which empties shellView_. This second
            // reference keeps the view alive until its call has returned.
            Rtl::ComPtr<IShellView> view = shellView_;
            // The identifier list lies in target's buffer, so target has to live until the call
            // returns. The view reads it as a child of the folder it shows, and the caller's flags
            // go through unchanged.
            HRESULT hr =
                view->SelectItem(reinterpret_cast<PCUITEMID_CHILD>(target.LastItem.data()), static_cast<SVSIF>(flags));
            if (FAILED(hr))
                XLog::Error(MemberTag(L"SelectItem"), L"SelectItem fail", XLog::HResultText(hr), GetLastError());
            return hr;
        });
    }
    HRESULT STDMETHODCALLTYPE PopupItemMenu(FolderItem *, VARIANT, VARIANT, BSTR *text) override
    {
        LogMember(L"PopupItemMenu");
        // Freeing a null BSTR does nothing, so a caller may clean up the text after the failure
        // without harm.
        if (text)
            *text = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_Script(IDispatch **value) override
    {
        LogMember(L"get_Script");
        return NoObject(value, E_FAIL);
    }
    HRESULT STDMETHODCALLTYPE get_ViewOptions(LONG *value) override
    {
        // Zero is stored only to give a defined value; the result still says that no options were
        // read.
        LogMember(L"get_ViewOptions");
        if (value)
            *value = 0;
        return E_FAIL;
    }

    // --- IWebBrowser. The browser's navigation is not ours to offer: a caller learns so.
    HRESULT STDMETHODCALLTYPE GoBack() override
    {
        LogMember(L"GoBack");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GoForward() override
    {
        LogMember(L"GoForward");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GoHome() override
    {
        LogMember(L"GoHome");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GoSearch() override
    {
        LogMember(L"GoSearch");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override
    {
        LogMember(L"Navigate");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Refresh() override
    {
        LogMember(L"Refresh");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT *) override
    {
        LogMember(L"Refresh2");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        LogMember(L"Stop");
        return E_NOTIMPL;
    }
    HRESULT WebGetApplication(IDispatch **value) override
    {
        // Succeeds with a null object, so a caller has to test the pointer as well as the result.
        // The parent and the container answer alike.
        LogMember(L"Get_Application");
        return NoObject(value, S_OK);
    }
    HRESULT WebGetParent(IDispatch **value) override
    {
        LogMember(L"Get_Parent");
        return NoObject(value, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_Container(IDispatch **value) override
    {
        LogMember(L"Get_Container");
        return NoObject(value, S_OK);
    }
    // The document is this object again, seen through its dispatch interface. It is answered after
    // Detach too, and the added reference keeps the object alive, but selecting an item through it
    // then fails.
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch **value) override
    {
        // Callers reach the folder view (IShellFolderViewDual) from the document.
        if (!value)
            return E_POINTER;
        *value = Dispatch();
        (*value)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL *value) override
    {
        // VARIANT_TRUE is -1, with all bits set, and not the 1 of a C++ true, so the constant is
        // used where automation callers read the value.
        LogMember(L"Get_TopLevelContainer");
        return Value<VARIANT_BOOL>(value, VARIANT_TRUE);
    }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR *value) override
    {
        LogMember(L"Get_type_");
        return EmptyString(value);
    }
    HRESULT STDMETHODCALLTYPE get_Left(LONG *value) override
    {
        LogMember(L"Get_Left");
        return Value<LONG>(value, 0);
    }
    // Accepts the position and drops it: after put_Left(50), get_Left still gives 0. The put
    // members below also report success without storing anything.
    HRESULT STDMETHODCALLTYPE put_Left(LONG) override
    {
        LogMember(L"Set_Left");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Top(LONG *value) override
    {
        LogMember(L"Get_Top");
        return Value<LONG>(value, 0);
    }
    HRESULT STDMETHODCALLTYPE put_Top(LONG) override
    {
        LogMember(L"Set_Top");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Width(LONG *value) override
    {
        LogMember(L"Get_Width");
        return Value<LONG>(value, ReportedSize);
    }
    // After put_Width(300), get_Width still gives 100.
    HRESULT STDMETHODCALLTYPE put_Width(LONG) override
    {
        LogMember(L"Set_Width");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Height(LONG *value) override
    {
        LogMember(L"Get_Height");
        return Value<LONG>(value, ReportedSize);
    }
    HRESULT STDMETHODCALLTYPE put_Height(LONG) override
    {
        LogMember(L"Set_Height");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR *value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        // The output is null before the pane is looked up, so the E_FAIL without a pane leaves no
        // stale string behind.
        return Rtl::ComBoundary("TTZivuvuruSelectFile.get_LocationName", [&] {
            // Looked up on each call, so the caption is the pane's present one and not that of the
            // time of creation.
            ISitePane *pane = Pane();
            return pane ? String(value, pane->CaptionTab()) : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR *value) override
    {
        LogMember(L"Get_LocationURL");
        return EmptyString(value);
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL *value) override
    {
        // Never busy, so a caller that polls until loading has finished goes on at once.
        LogMember(L"Get_Busy");
        return Value<VARIANT_BOOL>(value, VARIANT_FALSE);
    }

    // --- IWebBrowserApp
    HRESULT STDMETHODCALLTYPE Quit() override
    {
        // Nothing is closed or released; the object's life depends on its references alone.
        LogMember(L"Quit");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClientToWindow(int *, int *) override
    {
        // Reports success and leaves both coordinates as they came in, so client and window
        // positions count as equal.
        LogMember(L"ClientToWindow");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR, VARIANT) override
    {
        // The value is not kept, so a later GetProperty of the same name still gives an empty
        // VARIANT.
        LogMember(L"PutProperty");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR, VARIANT *value) override
    {
        LogMember(L"GetProperty");
        if (!value)
            return E_POINTER;
        // Gives VT_EMPTY for whatever name is asked. VariantInit frees nothing, which suits an
        // output that may arrive uninitialised.
        VariantInit(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR *value) override
    {
        LogMember(L"Get_Name");
        return EmptyString(value);
    }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR *value) override
    {
        // SHANDLE_PTR is an integer as wide as a pointer, so the handle passes through whole in
        // 32-bit and 64-bit programs.
        return Value<SHANDLE_PTR>(value, reinterpret_cast<SHANDLE_PTR>(handle_));
    }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR *value) override
    {
        LogMember(L"Get_FullName");
        return EmptyString(value);
    }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR *value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        return Rtl::ComBoundary("TTZivuvuruSelectFile.get_Path", [&] {
            // The path comes from the pane at the time of the call and therefore follows its
            // navigation; without a pane the result is E_FAIL and a null string.
            ISitePane *pane = Pane();
            return pane ? String(value, pane->Path()) : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL *value) override
    {
        LogMember(L"Get_Visible");
        return Value<VARIANT_BOOL>(value, VARIANT_TRUE);
    }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL) override
    {
        // Hiding is accepted but has no effect: get_Visible goes on giving VARIANT_TRUE.
        LogMember(L"Set_Visible");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL *value) override
    {
        LogMember(L"Get_StatusBar");
        return Value<VARIANT_BOOL>(value, VARIANT_FALSE);
    }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL) override
    {
        LogMember(L"Set_StatusBar");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_StatusText(BSTR *value) override
    {
        LogMember(L"Get_StatusText");
        return EmptyString(value);
    }
    HRESULT STDMETHODCALLTYPE put_StatusText(BSTR) override
    {
        LogMember(L"Set_StatusText");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ToolBar(int *value) override
    {
        // The interface declares this one as int, unlike the status and menu bars, hence the plain
        // 0.
        LogMember(L"Get_ToolBar");
        return Value<int>(value, 0);
    }
    HRESULT STDMETHODCALLTYPE put_ToolBar(int) override
    {
        LogMember(L"Set_ToolBar");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL *value) override
    {
        LogMember(L"Get_MenuBar");
        return Value<VARIANT_BOOL>(value, VARIANT_FALSE);
    }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL) override
    {
        LogMember(L"Set_MenuBar");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL *value) override
    {
        LogMember(L"Get_FullScreen");
        return Value<VARIANT_BOOL>(value, VARIANT_FALSE);
    }
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL) override
    {
        LogMember(L"Set_FullScreen");
        return S_OK;
    }

  private:
    // Private, so that outside code cannot delete the object or place it on the stack; Release is
    // the one way it ends.
    ~TSelectFile() override = default;

    // The output is cleared whichever result is passed. The folder view members pass E_FAIL and
    // the browser members S_OK.
    template <class T> static HRESULT NoObject(T **value, HRESULT result)
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        return result;
    }

    // The pane whose list this object stands for; null once detached and for the data form's object.
    ISitePane *Pane() const
    {
        if (detached_ || !shvShellView_)
            return nullptr;
        // An owner that is no ISitePane makes the cast give null, which callers treat like a
        // missing pane.
        return dynamic_cast<ISitePane *>(shvShellView_->Owner());
    }

    HWND handle_;
    // Counted. Null for an object created without a view and again after Detach, so users test it
    // first.
    Rtl::ComPtr<IShellView> shellView_;
    // Borrowed and not counted: Detach has to clear it before the view is destroyed, or Pane would
    // follow a dangling pointer.
    TJamSystemShellView *shvShellView_;
    // Set once by the constructor and kept through Detach, so the dispatch members go on resolving
    // names afterwards.
    Rtl::ComPtr<ITypeInfo> typeInfo_;
    // Goes from false to true once and is never set back.
    bool detached_ = false;
    // Starts at 1 for the creator's reference. Atomic, so that AddRef and Release on different
    // threads do not lose a count.
    std::atomic<ULONG> refs_{1};
};

} // namespace

TTZivuvuruSelectFile *TTZivuvuruSelectFile::Create(HWND handle, IShellView *shellView,
                                                   TJamSystemShellView *shvShellView)
{
    // The count is already 1, so the caller takes over that reference without an AddRef and ends
    // it with Release.
    return new TSelectFile(handle, shellView, shvShellView);
}

// Whatever value held before is overwritten without being freed, so pass an unused or cleared
// VARIANT. On success it owns the array, and VariantClear frees both.
HRESULT InitVariantFromBuffer(const void *buffer, int count, VARIANT &value)
{
    // Done before the checks, so value is a valid empty VARIANT on each failing return.
    VariantInit(&value);
    // A negative count must stop here: cast to ULONG below, -1 would ask for 4294967295 bytes.
    if (count < 0 || (count > 0 && !buffer))
        return E_INVALIDARG;
    // Zero bytes are logged but not refused; the result is an array without elements and S_OK.
    if (count == 0)
        XLog::Error(InitVariantTag, L"cb is zero");
    // The lower bound is 0, so a count of 22 gives the elements 0 to 21, one byte each.
    SAFEARRAY *array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
    if (!array)
        return E_OUTOFMEMORY;
    void *data = nullptr;
    // Locks the array and gives the address of its bytes; each successful lock needs the matching
    // unlock below.
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr))
    {
        XLog::Error(InitVariantTag, L"SafeArrayAccessData fail", XLog::HResultText(hr), GetLastError());
        // value does not refer to the array yet, so nobody else would free it.
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    // An empty array has no bytes to fill, and buffer may be null then, which memcpy does not
    // allow even for a size of zero.
    if (count > 0)
        std::memcpy(data, buffer, static_cast<size_t>(count));
    // Has to come before the array is handed over: a locked SAFEARRAY cannot be destroyed, so
    // VariantClear would fail on it.
    hr = SafeArrayUnaccessData(array);
    if (FAILED(hr))
    {
        XLog::Error(InitVariantTag, L"SafeArrayUnaccessData fail", XLog::HResultText(hr), GetLastError());
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    // Type and pointer are set last, once nothing can fail any more, and from here the array
    // belongs to value.
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = array;
    return S_OK;
}
