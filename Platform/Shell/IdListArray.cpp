#include "Platform/Shell/IdListArray.h"

#include <shlobj.h>

#include <cstring>
#include <utility>

namespace Shl
{

namespace
{

// The size in bytes of the ID list at offset of a block of size bytes, terminator included; 0 when
// the list runs past the block.
size_t IdListSize(const BYTE *block, size_t size, size_t offset)
{
    size_t pos = offset;
    for (;;)
    {
        if (pos > size || size - pos < sizeof(USHORT))
            return 0;
        USHORT cb;
        memcpy(&cb, block + pos, sizeof(cb));
        if (cb == 0)
            return pos + sizeof(USHORT) - offset;
        if (cb < sizeof(USHORT) || cb > size - pos)
            return 0;
        pos += cb;
    }
}

// A copy of an ID list known to lie inside its block, aligned for the shell's use.
PIDLIST_ABSOLUTE CopyIdList(const BYTE *list, size_t bytes)
{
    auto *copy = static_cast<BYTE *>(CoTaskMemAlloc(bytes));
    if (copy)
        memcpy(copy, list, bytes);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(copy);
}

void Fail(TIdListReadFailure &failure, const wchar_t *step, HRESULT hr)
{
    failure = {step, hr, GetLastError()};
}

} // namespace

bool ParseIdListArray(const void *block, size_t size, TIdListArray &lists)
{
    lists.Folder.Reset();
    lists.Items.clear();
    if (!block || size < sizeof(UINT))
        return false;
    const BYTE *bytes = static_cast<const BYTE *>(block);
    UINT count;
    memcpy(&count, bytes, sizeof(count));
    // The table holds the count, the folder's offset and one offset per item.
    size_t slots = size / sizeof(UINT);
    if (slots < 2 || count > slots - 2)
        return false;
    std::vector<std::pair<size_t, size_t>> spans; // offset, bytes
    spans.reserve(static_cast<size_t>(count) + 1);
    for (size_t i = 0; i <= count; ++i)
    {
        UINT offset;
        memcpy(&offset, bytes + sizeof(UINT) * (i + 1), sizeof(offset));
        size_t listSize = IdListSize(bytes, size, offset);
        if (!listSize)
            return false;
        spans.emplace_back(offset, listSize);
    }
    TIdListArray out;
    out.Folder.Reset(CopyIdList(bytes + spans[0].first, spans[0].second));
    if (!out.Folder)
        return false;
    out.Items.reserve(count);
    for (size_t i = 1; i < spans.size(); ++i)
    {
        auto item = reinterpret_cast<PCUIDLIST_RELATIVE>(bytes + spans[i].first);
        Pidl absolute(ILCombine(out.Folder.Get(), item));
        if (!absolute)
            return false;
        out.Items.push_back(std::move(absolute));
    }
    lists = std::move(out);
    return true;
}

bool ReadIDListArray(const void *block, size_t size, Pidl &parentPidl, TIDArray &ids)
{
    ids.clear();
    TIdListArray lists;
    if (!block || !ParseIdListArray(block, size, lists))
        return false;
    parentPidl = std::move(lists.Folder);
    ids = std::move(lists.Items);
    return true;
}

bool GetIDListArrayFromDataObject(IDataObject *dataObject, Pidl &parentPidl, CLIPFORMAT format, TIDArray &ids,
                                  TIdListReadFailure &failure)
{
    failure = {};
    ids.clear();
    if (!dataObject)
        return false;
    if (format == 0)
        format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_SHELLIDLIST));
    FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    HRESULT hr = dataObject->GetData(&fe, &medium);
    if (FAILED(hr))
    {
        Fail(failure, L"lpdobj.GetData fail", hr);
        return false;
    }
    bool ok = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
    {
        if (const void *block = GlobalLock(medium.hGlobal))
        {
            Pidl parent;
            // The block's real size bounds every offset in it: a list running past it is refused.
            ok = ReadIDListArray(block, GlobalSize(medium.hGlobal), parent, ids);
            if (ok)
                parentPidl = std::move(parent);
            GlobalUnlock(medium.hGlobal);
        }
        else
            Fail(failure, L"GlobalLock fail", hr);
    }
    ReleaseStgMedium(&medium);
    return ok;
}

} // namespace Shl
