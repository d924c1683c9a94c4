#include "Zivuvuru/Shell/SiteRules.h"

#include <shlguid.h>
#include <shlobj.h>

#include <cstring>

namespace
{

// The offset of the last SHITEMID of the list held in data[0, size), or nothing when the cb chain
// leaves the array before its zero terminator. An empty list has no last item.
bool FindLastItem(const BYTE *data, size_t size, size_t &lastOffset, size_t &lastSize)
{
    size_t offset = 0;
    bool found = false;
    for (;;)
    {
        if (size - offset < sizeof(USHORT))
            return false;
        USHORT cb;
        std::memcpy(&cb, data + offset, sizeof cb);
        if (cb == 0)
            return found;
        // cb counts its own two bytes; anything shorter would not advance the chain.
        if (cb < sizeof(USHORT) || cb > size - offset)
            return false;
        lastOffset = offset;
        lastSize = cb;
        found = true;
        offset += cb;
    }
}

} // namespace

TSelectItemTarget SelectItemTarget(const VARIANT &item)
{
    TSelectItemTarget target;
    if (item.vt != (VT_ARRAY | VT_UI1) || !item.parray)
        return target;
    SAFEARRAY *array = item.parray;
    if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != 1)
        return target;
    void *data = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr))
    {
        target.Result = hr;
        return target;
    }
    size_t size = array->rgsabound[0].cElements;
    size_t lastOffset = 0, lastSize = 0;
    if (FindLastItem(static_cast<const BYTE *>(data), size, lastOffset, lastSize))
    {
        const BYTE *last = static_cast<const BYTE *>(data) + lastOffset;
        target.LastItem.assign(last, last + lastSize);
        target.LastItem.insert(target.LastItem.end(), sizeof(USHORT), 0);
        target.Result = S_OK;
    }
    SafeArrayUnaccessData(array);
    return target;
}

bool AnswersService(REFGUID service)
{
    return IsEqualGUID(service, SID_STopLevelBrowser) || IsEqualGUID(service, SID_SShellBrowser);
}

HRESULT AnswerQueryService(REFGUID service, REFIID iid, void **object, IUnknown *view, IUnknown *self)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!AnswersService(service))
        return E_NOINTERFACE;
    if (view && SUCCEEDED(view->QueryInterface(iid, object)) && *object)
        return S_OK;
    *object = nullptr;
    if (!self)
        return E_NOINTERFACE;
    return self->QueryInterface(iid, object);
}
