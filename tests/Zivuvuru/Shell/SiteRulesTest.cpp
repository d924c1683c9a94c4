/*
 * Checks two functions that take plain data and need no window. SelectItemTarget reads a shell id
 * list out of a byte-array VARIANT and answers a result with the bytes of the last item; it is fed
 * lists laid out by hand, one real list from the shell, and malformed or wrongly typed values.
 * AnswerQueryService chooses which of two COM objects answers a request, and fakes with fixed
 * interfaces and a visible reference count show both the choice and who holds a reference
 * afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlguid.h>
#include <shlobj.h>

#include <initializer_list>
#include <vector>

#include "Zivuvuru/Shell/SiteRules.h"

namespace
{

// A byte-array VARIANT as the shell builds it for SelectItem; owns the array.
struct ByteArrayVariant
{
    VARIANT Value;

    explicit ByteArrayVariant(const std::vector<BYTE> &bytes)
    {
        VariantInit(&Value);
        SAFEARRAY *array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        void *data = nullptr;
        SafeArrayAccessData(array, &data);
        // An empty vector may have a null data pointer, so the copy is skipped; the VARIANT still
        // carries a real array, of length zero.
        if (!bytes.empty())
            memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(array);
        Value.vt = VT_ARRAY | VT_UI1;
        Value.parray = array;
    }
    ~ByteArrayVariant()
    {
        // Frees the array according to the type tag, so a test that changes Value.vt must put it
        // back first.
        VariantClear(&Value);
    }
};

// Three levels: "aa", "bbb", "c", then the terminator.
const std::vector<BYTE> threeLevels = {4, 0, 'a', 'a', 5, 0, 'b', 'b', 'b', 3, 0, 'c', 0, 0};

// An item starts with a two-byte length, low byte first, that counts itself; a length of 0 ends
// the list. In threeLevels the items start at 0, 4 and 9 and the terminator at 12, so the answer
// is the three bytes from 9 plus the terminator. Bytes after the terminator do not belong to it.
TEST(SiteRules, SelectItemNamesTheLastLevelOfAValidList)
{
    struct Case
    {
        const char *Name;
        std::vector<BYTE> Bytes;
        std::vector<BYTE> LastItem;
    };
    const Case cases[] = {
        {"three levels", threeLevels, {3, 0, 'c', 0, 0}},
        {"one level", {4, 0, 'x', 'y', 0, 0}, {4, 0, 'x', 'y', 0, 0}},
        {"bytes after the terminator", {3, 0, 'x', 0, 0, 9, 9}, {3, 0, 'x', 0, 0}},
    };
    for (const auto &c : cases)
    {
        ByteArrayVariant v(c.Bytes);
        TSelectItemTarget target = SelectItemTarget(v.Value);
        EXPECT_EQ(target.Result, S_OK) << c.Name;
        EXPECT_EQ(target.LastItem, c.LastItem) << c.Name;
    }
}

TEST(SiteRules, SelectItemNamesTheLastItemOfARealList)
{
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    PIDLIST_ABSOLUTE pidl = nullptr;
    ASSERT_EQ(SHParseDisplayName(system, nullptr, &pidl, 0, nullptr), S_OK);
    const BYTE *begin = reinterpret_cast<const BYTE *>(pidl);
    ByteArrayVariant v(std::vector<BYTE>(begin, begin + ILGetSize(pidl)));
    const BYTE *last = reinterpret_cast<const BYTE *>(ILFindLastID(pidl));
    // Measured from the last item, the size is that item plus the terminator, the same form as
    // LastItem.
    std::vector<BYTE> expected(last, last + ILGetSize(reinterpret_cast<PCUIDLIST_RELATIVE>(last)));
    CoTaskMemFree(pidl);

    TSelectItemTarget target = SelectItemTarget(v.Value);
    EXPECT_EQ(target.Result, S_OK);
    EXPECT_EQ(target.LastItem, expected);
}

TEST(SiteRules, SelectItemRefusesAnythingButAOneDimensionalByteList)
{
    struct Case
    {
        const char *Name;
        std::vector<BYTE> Bytes;
    };
    // The length 200 at offset 4 reaches far past the 9 bytes present. A length of 1 cannot even
    // cover its own two bytes. The empty list is well formed but has no last item to name.
    const Case badLists[] = {
        {"cb overruns the array", {4, 0, 'a', 'a', 200, 0, 'b', 0, 0}},
        {"no terminator", {4, 0, 'a', 'a'}},
        {"terminator cut in half", {4, 0, 'a', 'a', 0}},
        {"cb shorter than itself", {1, 0, 0, 0}},
        {"empty list", {0, 0}},
        {"no bytes", {}},
    };
    for (const auto &c : badLists)
    {
        ByteArrayVariant v(c.Bytes);
        TSelectItemTarget target = SelectItemTarget(v.Value);
        EXPECT_EQ(target.Result, E_INVALIDARG) << c.Name;
        EXPECT_TRUE(target.LastItem.empty()) << c.Name;
    }

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"C:\\Windows");
    EXPECT_EQ(SelectItemTarget(text).Result, E_INVALIDARG) << "VT_BSTR";
    VariantClear(&text);

    // A valid list under a wrong type tag.
    ByteArrayVariant retagged(threeLevels);
    // Signed bytes have the same size and content, so the tag alone must cause the refusal.
    retagged.Value.vt = VT_ARRAY | VT_I1;
    EXPECT_EQ(SelectItemTarget(retagged.Value).Result, E_INVALIDARG) << "VT_ARRAY|VT_I1";
    // Restored so that the destructor clears the array under its real type.
    retagged.Value.vt = VT_ARRAY | VT_UI1;

    VARIANT noArray;
    VariantInit(&noArray);
    noArray.vt = VT_ARRAY | VT_UI1;
    EXPECT_EQ(SelectItemTarget(noArray).Result, E_INVALIDARG) << "no array";

    // The valid list's bytes as 2 × 7.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {7, 0}};
    // 2 × 7 gives 14 elements, exactly the size of threeLevels, so the copy fills the array and
    // the number of dimensions is what sets it apart.
    SAFEARRAY *square = SafeArrayCreate(VT_UI1, 2, bounds);
    void *data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(square, &data), S_OK);
    memcpy(data, threeLevels.data(), threeLevels.size());
    SafeArrayUnaccessData(square);
    VARIANT twoDimensions;
    VariantInit(&twoDimensions);
    twoDimensions.vt = VT_ARRAY | VT_UI1;
    twoDimensions.parray = square;
    EXPECT_EQ(SelectItemTarget(twoDimensions).Result, E_INVALIDARG) << "two dimensions";
    // Also frees square, which the VARIANT has owned since it was assigned.
    VariantClear(&twoDimensions);
}

// A COM object that answers a fixed set of interfaces with itself.
class FakeUnknown : public IUnknown
{
  public:
    FakeUnknown(std::initializer_list<IID> iids) : Iids(iids)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        for (const IID &known : Iids)
            if (IsEqualIID(iid, known))
            {
                *object = this;
                // The caller receives a reference of its own, as COM requires, and has to release
                // it.
                AddRef();
                return S_OK;
            }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++Refs;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Just counts, without deleting at 0, because the fakes live on the test's stack.
        return --Refs;
    }
    std::vector<IID> Iids;
    // Starts at 1 for the test itself, so balanced use brings it back to 1.
    ULONG Refs = 1;
};

// Both fakes know IOleWindow, so who answers it shows the order of asking; each also knows one
// interface the other lacks. For a service other than the two browser ones, neither may answer,
// even if it knows the interface.
TEST(SiteRules, QueryServiceAsksTheViewFirstThenItselfForBrowserServicesOnly)
{
    FakeUnknown view{IID_IShellView, IID_IOleWindow};
    FakeUnknown self{IID_IShellBrowser, IID_IOleWindow};
    struct Case
    {
        const char *Name;
        GUID Service;
        IID Iid;
        IUnknown *View;
        HRESULT Result;
        IUnknown *Answer;
    };
    const Case cases[] = {
        {"both answer: the view", SID_STopLevelBrowser, IID_IOleWindow, &view, S_OK, &view},
        {"the view only", SID_SShellBrowser, IID_IShellView, &view, S_OK, &view},
        {"the view refuses: self", SID_STopLevelBrowser, IID_IShellBrowser, &view, S_OK, &self},
        {"no view: self", SID_SShellBrowser, IID_IOleWindow, nullptr, S_OK, &self},
        {"neither", SID_SShellBrowser, IID_IDispatch, &view, E_NOINTERFACE, nullptr},
        {"another service", SID_SInPlaceBrowser, IID_IOleWindow, &view, E_NOINTERFACE, nullptr},
        {"another service, self's interface", IID_IServiceProvider, IID_IShellBrowser, &view, E_NOINTERFACE, nullptr},
    };
    for (const auto &c : cases)
    {
        // Starts as a non-null value so that the refused cases show the output being set to null.
        void *object = reinterpret_cast<void *>(1);
        EXPECT_EQ(AnswerQueryService(c.Service, c.Iid, &object, c.View, &self), c.Result) << c.Name;
        EXPECT_EQ(object, static_cast<void *>(c.Answer)) << c.Name;
        if (object)
            static_cast<IUnknown *>(object)->Release();
    }
    // One release per successful answer brings both counts back to 1, so the function keeps no
    // reference, not even after a refusal by the view.
    EXPECT_EQ(view.Refs, 1u);
    EXPECT_EQ(self.Refs, 1u);
    EXPECT_EQ(AnswerQueryService(SID_SShellBrowser, IID_IShellBrowser, nullptr, &view, &self), E_POINTER);
}

} // namespace
