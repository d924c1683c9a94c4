// The site object a pane hands to the shell's window list, over a real pane showing a folder of the
// test's own; and the type library the built program carries for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "Platform/Com/Registration.h"
#include "Platform/Runtime/ComPtr.h"
#include "Zivuvuru/Shell/SelectFile.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/ProgramFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Lower;

// The object's COM identity, to tell whose interface an answer is.
IUnknown *Identity(IUnknown *object)
{
    // COM promises that every interface of an object answers IUnknown with the same pointer, so
    // two results can be compared to tell whether they belong to one object. The reference is
    // given back at once: the result is for comparing only and is valid just as long as the caller
    // holds the object. Null or a failed query gives null.
    IUnknown *identity = nullptr;
    if (object && SUCCEEDED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity))))
        identity->Release();
    return identity;
}

// The references other holders keep on an object.
ULONG RefCount(IUnknown *object)
{
    // Release reports the count that remains, and the AddRef before it cancels out: an object held
    // once goes to 2 and back, and 1 is returned.
    object->AddRef();
    return object->Release();
}

// Takes over the BSTR and frees it, so the caller must not use or free it afterwards. Null becomes
// an empty text.
std::wstring Text(BSTR text)
{
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return s;
}

// An item identifier list packed as the shell's window list and SelectItem take it.
struct PackedIdList
{
    // An array of bytes when Result is a success; this object owns it and frees it in the
    // destructor.
    VARIANT Value;
    HRESULT Result;

    explicit PackedIdList(const std::wstring &path)
    {
        // Comes first so that the destructor clears a valid empty VARIANT even if the path cannot
        // be parsed.
        VariantInit(&Value);
        PIDLIST_ABSOLUTE pidl = nullptr;
        Result = SHParseDisplayName(path.c_str(), nullptr, &pidl, 0, nullptr);
        // ILGetSize counts the two closing zero bytes too, so the array holds a complete list. The
        // list is freed below in either case, as CoTaskMemFree accepts null.
        if (SUCCEEDED(Result))
            Result = InitVariantFromBuffer(pidl, static_cast<int>(ILGetSize(pidl)), Value);
        CoTaskMemFree(pidl);
    }
    ~PackedIdList()
    {
        VariantClear(&Value);
    }
};

// Opens a pane on a folder with three files, creates the site object for its view and holds it
// through four interfaces. Tests that count references rely on exactly this set: four from the
// fixture and one from the creator.
class SelectFile : public PaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // The files exist before the tab opens, so the first listing already contains them.
        for (const wchar_t *name : {L"a.txt", L"b.txt", L"c.txt"})
            TestSupport::WriteBytes(folder.File(name), "x");
        pane = AddTab(folder.Path());
        ASSERT_NE(pane, nullptr);
        // Selecting by name needs the rows, so the tests start only once the pane has filled its
        // list, within 10 seconds at most.
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return PaneTestAccess::IsPopulated(pane); }, 10000));
        view = pane->View()->ShellView();
        ASSERT_NE(view, nullptr);
        // Taken before the site object exists, so that later checks can measure what the object
        // itself adds to the view's count.
        viewRefs = RefCount(view);
        // The returned object carries a reference for its creator, which TearDown or a test must
        // give back.
        site = TTZivuvuruSelectFile::Create(workspace->Handle(), view, pane->View());
        ASSERT_EQ(site->Dispatch()->QueryInterface(IID_IWebBrowserApp, browser.PutVoid()), S_OK);
        ASSERT_EQ(site->Dispatch()->QueryInterface(IID_IShellBrowser, shellBrowser.PutVoid()), S_OK);
        ASSERT_EQ(site->Dispatch()->QueryInterface(IID_IShellFolderViewDual, folderView.PutVoid()), S_OK);
        ASSERT_EQ(site->Dispatch()->QueryInterface(IID_IServiceProvider, services.PutVoid()), S_OK);
    }
    void TearDown() override
    {
        // The fixture's interfaces go first, then the creator's reference, and the pane last, so
        // the site object does not outlive the pane it was made for.
        browser.Reset();
        shellBrowser.Reset();
        folderView.Reset();
        services.Reset();
        // Null when a test has already given back the creator's reference; a second Release would
        // hit a freed object.
        if (site)
            site->Dispatch()->Release();
        PaneFixture::TearDown();
    }

    int SelectedRow() const
    {
        // Starting at -1 includes the first row in the search; the result is again -1 when nothing
        // is selected.
        return ListView_GetNextItem(pane->View()->ListViewHandle(), -1, LVNI_SELECTED);
    }

    TestSupport::TempDir folder;
    TZivuvuruInstance *pane = nullptr;
    // A plain pointer without a reference of its own, so it does not show in the counts taken from
    // the view.
    IShellView *view = nullptr;
    ULONG viewRefs = 0;
    TTZivuvuruSelectFile *site = nullptr;
    Rtl::ComPtr<IWebBrowserApp> browser;
    Rtl::ComPtr<IShellBrowser> shellBrowser;
    Rtl::ComPtr<IShellFolderViewDual> folderView;
    Rtl::ComPtr<IServiceProvider> services;
};

TEST_F(SelectFile, AnswersTheWindowPathAndCaptionOfItsPane)
{
    SHANDLE_PTR window = 0;
    // The window answered is that of the workspace, not that of the pane or its list.
    ASSERT_EQ(browser->get_HWND(&window), S_OK);
    EXPECT_EQ(reinterpret_cast<HWND>(window), workspace->Handle());
    EXPECT_EQ(site->Handle(), workspace->Handle());

    BSTR path = nullptr;
    ASSERT_EQ(browser->get_Path(&path), S_OK);
    // The pane answers its path without a closing backslash, so one is cut from the expected text
    // too. Case is levelled because paths that differ only in case name the same folder.
    std::wstring shown = folder.Path();
    if (shown.back() == L'\\')
        shown.pop_back();
    EXPECT_EQ(Lower(Text(path)), Lower(shown));
    BSTR caption = nullptr;
    ASSERT_EQ(browser->get_LocationName(&caption), S_OK);
    const std::wstring shownCaption = Text(caption);
    // Keeps the next comparison from passing on two empty captions.
    EXPECT_FALSE(shownCaption.empty());
    EXPECT_EQ(shownCaption, pane->CaptionTab());

    // A window of any size says 100 × 100.
    LONG width = 0, height = 0;
    EXPECT_EQ(browser->get_Width(&width), S_OK);
    EXPECT_EQ(browser->get_Height(&height), S_OK);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 100);

    Rtl::ComPtr<IDispatch> document;
    ASSERT_EQ(browser->get_Document(document.Put()), S_OK);
    Rtl::ComPtr<IShellFolderViewDual> documentView;
    EXPECT_EQ(document->QueryInterface(IID_IShellFolderViewDual, documentView.PutVoid()), S_OK);
    // The document is the site object itself under another interface, not a separate object.
    EXPECT_EQ(Identity(documentView.Get()), Identity(site->Dispatch()));

    Rtl::ComPtr<IShellView> active;
    ASSERT_EQ(shellBrowser->QueryActiveShellView(active.Put()), S_OK);
    // Compares the pointers directly: the hosted view is handed out as it is, without a wrapper.
    EXPECT_EQ(active.Get(), view);

    // Only the members that carry nothing are logged.
    EXPECT_FALSE(logCapture.Contains(L"TTZivuvuruSelectFile.Get_Path"));
    EXPECT_TRUE(logCapture.Contains(L"TTZivuvuruSelectFile.Get_Width"));
    EXPECT_FALSE(logCapture.Contains(L"TTZivuvuruSelectFile.Get_Document"));
}

TEST_F(SelectFile, QueryServiceAsksTheHostedViewBeforeItself)
{
    // Both the view and the object answer IUnknown: the view's answer wins.
    Rtl::ComPtr<IUnknown> both;
    ASSERT_EQ(services->QueryService(SID_SShellBrowser, IID_IUnknown, both.PutVoid()), S_OK);
    EXPECT_EQ(both.Get(), Identity(view));
    // Only the view is a shell view.
    Rtl::ComPtr<IShellView> shellView;
    ASSERT_EQ(services->QueryService(SID_SShellBrowser, IID_IShellView, shellView.PutVoid()), S_OK);
    EXPECT_EQ(shellView.Get(), view);
    // Only the object is a browser.
    Rtl::ComPtr<IShellBrowser> top;
    ASSERT_EQ(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, top.PutVoid()), S_OK);
    EXPECT_EQ(Identity(top.Get()), Identity(site->Dispatch()));

    // A non-null start value shows that the failing call really clears the result. The object does
    // implement IShellBrowser, so what is refused here is the service, not the interface.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(services->QueryService(SID_SInPlaceBrowser, IID_IShellBrowser, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(SelectFile, SelectItemSelectsTheFileAnAbsoluteListNames)
{
    // SVSI_DESELECTOTHERS matters in the second round: without it b.txt would stay selected beside
    // c.txt and the count would be 2.
    const UINT flags = SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED;
    for (const wchar_t *name : {L"b.txt", L"c.txt"})
    {
        SCOPED_TRACE(Rtl::ToUtf8(name));
        // Drive, folders and file: many levels, of which the last names the file in the pane's folder.
        PackedIdList item(folder.File(name));
        ASSERT_EQ(item.Result, S_OK);
        ASSERT_EQ(item.Value.vt, VT_ARRAY | VT_UI1);
        ASSERT_EQ(folderView->SelectItem(&item.Value, flags), S_OK);
        // The row is looked up by name, so the test does not depend on the sort order of the pane.
        const int row = pane->View()->IndexOf(name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(SelectedRow(), row);
        EXPECT_EQ(pane->View()->SelCount(), 1);
    }
    // Lets the window handle its pending messages, painting included, before the picture is taken.
    PaneTesting::Pump(300);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"SelectFile_SelectItemSelectsC"));
}

TEST_F(SelectFile, SelectItemRefusesWhatIsNotAByteListAndSelectsNothing)
{
    PackedIdList valid(folder.File(L"a.txt"));
    ASSERT_EQ(valid.Result, S_OK);
    // The valid list supplies the bytes for the variants below, so each of them differs from an
    // acceptable argument in one respect only. The pointer reaches into that array and stays good
    // while valid lives.
    const ULONG size = valid.Value.parray->rgsabound[0].cElements;
    const BYTE *bytes = static_cast<const BYTE *>(valid.Value.parray->pvData);

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // Names a file that does exist, so the refusal must come from the type of the argument.
    text.bstrVal = SysAllocString(folder.File(L"a.txt").c_str());

    // The same list laid out as size × 1.
    SAFEARRAYBOUND bounds[2] = {{size, 0}, {1, 0}};
    VARIANT square;
    VariantInit(&square);
    square.vt = VT_ARRAY | VT_UI1;
    // Same element type and same bytes as the valid list; only the number of dimensions tells them
    // apart.
    square.parray = SafeArrayCreate(VT_UI1, 2, bounds);
    ASSERT_NE(square.parray, nullptr);
    memcpy(square.parray->pvData, bytes, size);

    // The first item's cb made to reach past the end.
    std::vector<BYTE> overrun(bytes, bytes + size);
    // An item starts with its own length in 2 bytes. For a list of 100 bytes this writes 101, so
    // the first item claims one byte more than the array holds; the array keeps its size.
    const USHORT tooLong = static_cast<USHORT>(size + 1);
    memcpy(overrun.data(), &tooLong, sizeof tooLong);
    VARIANT cut;
    ASSERT_EQ(InitVariantFromBuffer(overrun.data(), static_cast<int>(overrun.size()), cut), S_OK);

    struct
    {
        const char *Name;
        VARIANT *Item;
    } cases[] = {{"VT_BSTR", &text}, {"two dimensions", &square}, {"cb overruns", &cut}};
    for (auto &c : cases)
    {
        EXPECT_EQ(folderView->SelectItem(c.Item, SVSI_SELECT | SVSI_DESELECTOTHERS), E_INVALIDARG) << c.Name;
        // Although SVSI_SELECT was asked for, no row may be selected: the argument has to be
        // checked before the view is touched.
        EXPECT_EQ(SelectedRow(), -1) << c.Name;
    }
    VariantClear(&text);
    VariantClear(&square);
    VariantClear(&cut);
}

TEST_F(SelectFile, ADetachedObjectNoLongerReachesThePaneAndLetsGoOfTheView)
{
    // The object adds exactly one reference to the view, and Detach must give back that one
    // without waiting for the object's own end.
    EXPECT_EQ(RefCount(view), viewRefs + 1) << "the object holds the view";
    site->Detach();
    EXPECT_EQ(RefCount(view), viewRefs);

    // Starts as an invalid pointer, so the null check proves that the failing call wrote to it. A
    // caller may free the result after a failure, which is harmless only with null.
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(browser->get_Path(&text), E_FAIL);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(browser->get_LocationName(&text), E_FAIL);
    Rtl::ComPtr<IShellView> active;
    EXPECT_EQ(shellBrowser->QueryActiveShellView(active.Put()), E_FAIL);
    EXPECT_FALSE(active);
    // The list is a valid one for a file that is present; the failure comes from the detached
    // state alone.
    PackedIdList item(folder.File(L"b.txt"));
    EXPECT_EQ(folderView->SelectItem(&item.Value, SVSI_SELECT), E_FAIL);
    EXPECT_EQ(SelectedRow(), -1);
    void *object = nullptr;
    // A detached object does not fall back to answering for itself: even IUnknown, which it could
    // supply, is refused.
    EXPECT_EQ(services->QueryService(SID_SShellBrowser, IID_IUnknown, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
}

TEST_F(SelectFile, OneCountAcrossItsInterfacesFreesItOnceWithTheView)
{
    // Each interface here adds to the one count; the fixture's four and the creator's make five.
    IDispatch *dispatch = site->Dispatch();
    EXPECT_EQ(RefCount(dispatch), 5u);
    // Gives the four interfaces back early. TearDown resets them again, which does nothing on
    // empty pointers.
    browser.Reset();
    shellBrowser.Reset();
    folderView.Reset();
    services.Reset();
    EXPECT_EQ(RefCount(dispatch), 1u);
    // With the creator's reference left, the object still lives and still holds the view.
    EXPECT_EQ(RefCount(view), viewRefs + 1);
    EXPECT_EQ(dispatch->Release(), 0u);
    // The Release above was the creator's, so the pointer is cleared to keep TearDown from
    // releasing it once more.
    site = nullptr;
    EXPECT_EQ(RefCount(view), viewRefs) << "the object's end releases the view";
}

TEST_F(SelectFile, ALateBoundCallerFindsNoMember)
{
    IDispatch *dispatch = site->Dispatch();
    for (const wchar_t *name : {L"Path", L"SelectItem", L"Navigate"})
    {
        // GetIDsOfNames takes names as non-const pointers, although it only reads them.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        // Starts at 0 because DISPID_UNKNOWN is -1: the check below passes only if the call stored
        // it.
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME)
            << Rtl::ToUtf8(name);
        EXPECT_EQ(id, DISPID_UNKNOWN);
    }
    DISPPARAMS none = {};
    VARIANT result;
    VariantInit(&result);
    // Calling by number instead of by name finds nothing either, so late binding is closed both
    // ways.
    EXPECT_EQ(
        dispatch->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
}

TEST_F(SelectFile, TheOtherMembersAnswerNeutrallyAndAreLogged)
{
    EXPECT_EQ(browser->GoBack(), E_NOTIMPL);
    EXPECT_EQ(browser->Navigate(nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(browser->Quit(), E_NOTIMPL);
    // Setting a position is accepted, unlike the navigation calls above, which report that they
    // are not implemented.
    EXPECT_EQ(browser->put_Left(5), S_OK);
    VARIANT_BOOL visible = VARIANT_FALSE;
    EXPECT_EQ(browser->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_TRUE);
    Rtl::ComPtr<IDispatch> none;
    // Both interfaces have a member of this name and the object answers them differently: the
    // browser's succeeds with a null result, the folder view's fails.
    EXPECT_EQ(browser->get_Application(none.Put()), S_OK) << "the browser's application";
    EXPECT_FALSE(none);
    EXPECT_EQ(folderView->get_Application(none.Put()), E_FAIL) << "the folder view's application";
    IStream *stream = reinterpret_cast<IStream *>(1);
    EXPECT_EQ(shellBrowser->GetViewStateStream(STGM_READ, &stream), E_FAIL);
    EXPECT_EQ(stream, nullptr);
    // Calls that succeeded and calls that failed are both expected in the log, each under its own
    // tag.
    for (const wchar_t *tag : {L"GoBack", L"Navigate", L"Quit", L"Set_Left", L"Get_Visible", L"Get_Application",
                               L"get_Application", L"GetViewStateStream"})
        EXPECT_TRUE(logCapture.Contains(std::wstring(L"TTZivuvuruSelectFile.") + tag)) << Rtl::ToUtf8(tag);
}

TEST(SelectFileBuffer, AnEmptyBufferGivesAnEmptyByteArrayAndIsLogged)
{
    TestSupport::LogCapture log;
    log.Start();
    VARIANT value;
    // A type left over from earlier use: the function must set the VARIANT itself and not rely on
    // what it finds there.
    value.vt = VT_I4;
    ASSERT_EQ(InitVariantFromBuffer(nullptr, 0, value), S_OK);
    // VT_ARRAY (0x2000) combined with VT_UI1 (0x11).
    EXPECT_EQ(value.vt, 0x2011);
    ASSERT_NE(value.parray, nullptr);
    EXPECT_EQ(SafeArrayGetDim(value.parray), 1u);
    // No bytes still means a real array with one dimension and zero elements, so a reader can ask
    // for its bounds without meeting a null array.
    EXPECT_EQ(value.parray->rgsabound[0].cElements, 0u);
    VariantClear(&value);
    EXPECT_TRUE(log.Contains(L"cb is zero"));
    log.Stop();
}

// The type library the built program carries as its resource.
TEST(SelectFileTypeLibrary, TheProgramCarriesTheSiteObjectsTypeLibrary)
{
    Rtl::ComPtr<ITypeLib> library;
    // REGKIND_NONE reads the library out of the program file without registering it, so this test
    // leaves the registry alone.
    ASSERT_EQ(LoadTypeLibEx(TestProgram::ProgramPath().c_str(), REGKIND_NONE, library.Put()), S_OK);
    TLIBATTR *attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, LIBID_SelectFile);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    // 1033 is 0x409, US English, the same language the registration test passes when it looks for
    // the library.
    EXPECT_EQ(attributes->lcid, 1033u);
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr;
    // Index -1 asks for the description of the library itself, not of one of its types.
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), L"SelectFile");

    // The interface: dual, on IDispatch, with no members of its own.
    Rtl::ComPtr<ITypeInfo> dispatchInfo;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_ITZivuvuruSelectFile, dispatchInfo.Put()), S_OK);
    TYPEATTR *type = nullptr;
    ASSERT_EQ(dispatchInfo->GetTypeAttr(&type), S_OK);
    // A dual interface shows its dispatch side first. Its vtable side is a second description,
    // reached below through the implemented type with index -1.
    EXPECT_EQ(type->typekind, TKIND_DISPATCH);
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FDUAL);
    dispatchInfo->ReleaseTypeAttr(type);
    BSTR help = nullptr;
    ASSERT_EQ(dispatchInfo->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), L"ITZivuvuruSelectFile");
    EXPECT_EQ(Text(help), L"Dispatch interface for TZivuvuruSelectFile Object");
    HREFTYPE vtableRef = 0;
    ASSERT_EQ(dispatchInfo->GetRefTypeOfImplType(-1, &vtableRef), S_OK);
    Rtl::ComPtr<ITypeInfo> vtableInfo;
    ASSERT_EQ(dispatchInfo->GetRefTypeInfo(vtableRef, vtableInfo.Put()), S_OK);
    ASSERT_EQ(vtableInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_INTERFACE);
    // Counts only functions the interface declares itself, not inherited ones. The one implemented
    // type is its base, which is then followed to IDispatch.
    EXPECT_EQ(type->cFuncs, 0);
    EXPECT_EQ(type->cImplTypes, 1);
    vtableInfo->ReleaseTypeAttr(type);
    HREFTYPE baseRef = 0;
    ASSERT_EQ(vtableInfo->GetRefTypeOfImplType(0, &baseRef), S_OK);
    Rtl::ComPtr<ITypeInfo> baseInfo;
    ASSERT_EQ(vtableInfo->GetRefTypeInfo(baseRef, baseInfo.Put()), S_OK);
    ASSERT_EQ(baseInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->guid, IID_IDispatch);
    baseInfo->ReleaseTypeAttr(type);

    // The site object's class, whose default interface that is.
    Rtl::ComPtr<ITypeInfo> classInfo;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_TZivuvuruSelectFile, classInfo.Put()), S_OK);
    ASSERT_EQ(classInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_COCLASS);
    EXPECT_EQ(type->cImplTypes, 1);
    classInfo->ReleaseTypeAttr(type);
    ASSERT_EQ(classInfo->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), L"TZivuvuruSelectFile");
    EXPECT_EQ(Text(help), L"TZivuvuruSelectFile Object");
    INT implFlags = 0;
    // Index 0 is the only interface of this class, as the count above shows, so the flag has to be
    // on it.
    ASSERT_EQ(classInfo->GetImplTypeFlags(0, &implFlags), S_OK);
    EXPECT_TRUE(implFlags & IMPLTYPEFLAG_FDEFAULT);
    HREFTYPE defaultRef = 0;
    ASSERT_EQ(classInfo->GetRefTypeOfImplType(0, &defaultRef), S_OK);
    Rtl::ComPtr<ITypeInfo> defaultInfo;
    ASSERT_EQ(classInfo->GetRefTypeInfo(defaultRef, defaultInfo.Put()), S_OK);
    ASSERT_EQ(defaultInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->guid, IID_ITZivuvuruSelectFile);
    defaultInfo->ReleaseTypeAttr(type);

    // The AutoPlay class: its own two interfaces, which have no identifiers, and IUnknown.
    const GUID autoplay = {0xA20662AD, 0x1909, 0x4774, {0x8F, 0xC2, 0x5F, 0x8B, 0xDC, 0x3A, 0x21, 0xAB}};
    Rtl::ComPtr<ITypeInfo> autoplayInfo;
    ASSERT_EQ(library->GetTypeInfoOfGuid(autoplay, autoplayInfo.Put()), S_OK);
    ASSERT_EQ(autoplayInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_COCLASS);
    // Copied out because the attributes must not be read after ReleaseTypeAttr, and the loop needs
    // the count.
    const int implTypes = type->cImplTypes;
    autoplayInfo->ReleaseTypeAttr(type);
    // Stops the test on any other count, because the checks below index the first three entries
    // directly.
    ASSERT_EQ(implTypes, 3);
    std::vector<std::wstring> names;
    std::vector<GUID> iids;
    for (int i = 0; i < implTypes; ++i)
    {
        HREFTYPE ref = 0;
        ASSERT_EQ(autoplayInfo->GetRefTypeOfImplType(i, &ref), S_OK);
        Rtl::ComPtr<ITypeInfo> info;
        ASSERT_EQ(autoplayInfo->GetRefTypeInfo(ref, info.Put()), S_OK);
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
        // Text frees the string, so the same variable can take the next name without a leak.
        names.push_back(Text(name));
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        iids.push_back(type->guid);
        info->ReleaseTypeAttr(type);
    }
    EXPECT_EQ(iids[0], GUID_NULL);
    EXPECT_EQ(iids[1], GUID_NULL);
    EXPECT_EQ(iids[2], IID_IUnknown);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"IZivuvuruAutoplay", L"IDropTarget", L"IUnknown"}));
    INT autoplayDefault = 0;
    // Index 0 is IZivuvuruAutoplay, as the list of names shows, and that is the default interface.
    ASSERT_EQ(autoplayInfo->GetImplTypeFlags(0, &autoplayDefault), S_OK);
    EXPECT_TRUE(autoplayDefault & IMPLTYPEFLAG_FDEFAULT);
}

// What the program's registration switch writes (into the test prefix): the library's interfaces by
// their identifiers, and no key for the two that have none.
TEST(SelectFileTypeLibrary, RegisteringTheLibraryEntersNoInterfaceWithoutAnIdentifier)
{
    const std::wstring program = TestProgram::ProgramPath();
    BSTR registered = nullptr;
    // Remembers whether the library was registered before, so that the cleanup removes only what
    // this test has added.
    const bool wasRegistered = SUCCEEDED(QueryPathOfRegTypeLib(LIBID_SelectFile, 1, 0, 0x409, &registered));
    SysFreeString(registered);
    // The key under which an interface with an all-zero identifier would land if it were
    // registered like the others.
    const std::wstring nullKey = L"Software\\Classes\\Interface\\" + Com::GuidText(GUID_NULL);
    // Looks in one registry view at a time, since 32-bit and 64-bit programs may see different
    // keys under the same path.
    auto exists = [&](REGSAM view) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullKey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    };
    // A key that is there already would make the later checks fail for a reason that has nothing
    // to do with this registration.
    ASSERT_FALSE(exists(KEY_WOW64_64KEY) || exists(KEY_WOW64_32KEY)) << "left by someone else";

    ASSERT_EQ(Com::RegisterModuleTypeLib(program, false), S_OK);
    // Both views are read while the library is registered, but judged only after the cleanup, so a
    // failed expectation does not leave the registration behind.
    const bool nullKey64 = exists(KEY_WOW64_64KEY);
    const bool nullKey32 = exists(KEY_WOW64_32KEY);
    if (!wasRegistered)
    {
        EXPECT_EQ(Com::UnregisterModuleTypeLib(program, false), S_OK);
    }

    EXPECT_FALSE(nullKey64);
    EXPECT_FALSE(nullKey32);
}

} // namespace
