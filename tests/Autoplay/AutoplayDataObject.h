#pragma once
// What the shell drops on the AutoPlay handler: real data objects of real items, their "Shell IDList
// Array" block as bytes, and a data object that offers one such block (well formed or not) in one
// format only.
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"

namespace AutoplayTesting
{

using Bytes = std::vector<BYTE>;

inline CLIPFORMAT ShellIdListFormat()
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_SHELLIDLIST));
}
inline CLIPFORMAT AutoplayFormat()
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Autoplay Enumerated IDList Array"));
}

// The shell folder's own data object of the named items of folder (a path without a trailing
// backslash), as the shell makes it for a drag.
inline Rtl::ComPtr<IDataObject> ShellDataObject(const std::wstring &folder, const std::vector<std::wstring> &names)
{
    Rtl::ComPtr<IDataObject> result;
    PIDLIST_ABSOLUTE folderPidl = nullptr;
    if (FAILED(SHParseDisplayName(folder.c_str(), nullptr, &folderPidl, 0, nullptr)))
        return result;
    IShellFolder *shellFolder = nullptr;
    if (SUCCEEDED(
            SHBindToObject(nullptr, folderPidl, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&shellFolder))))
    {
        std::vector<PIDLIST_RELATIVE> children;
        for (const std::wstring &name : names)
        {
            PIDLIST_RELATIVE child = nullptr;
            std::wstring n = name;
            if (SUCCEEDED(shellFolder->ParseDisplayName(nullptr, nullptr, n.data(), nullptr, &child, nullptr)))
                children.push_back(child);
        }
        std::vector<PCUITEMID_CHILD> items(children.begin(), children.end());
        if (children.size() == names.size())
            shellFolder->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()), items.data(), IID_IDataObject, nullptr,
                                       result.PutVoid());
        for (PIDLIST_RELATIVE child : children)
            CoTaskMemFree(child);
        shellFolder->Release();
    }
    CoTaskMemFree(folderPidl);
    return result;
}

// The "Shell IDList Array" block of a data object.
inline Bytes IdListBlock(IDataObject *data)
{
    Bytes bytes;
    FORMATETC fe{ShellIdListFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&fe, &medium)))
        return bytes;
    if (medium.tymed == TYMED_HGLOBAL)
        if (const BYTE *p = static_cast<const BYTE *>(GlobalLock(medium.hGlobal)))
        {
            bytes.assign(p, p + GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
        }
    ReleaseStgMedium(&medium);
    return bytes;
}

// A block of the folder's list and no items.
inline Bytes FolderOnlyBlock(const std::wstring &folder)
{
    Bytes bytes;
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHParseDisplayName(folder.c_str(), nullptr, &pidl, 0, nullptr)))
        return bytes;
    UINT size = ILGetSize(pidl);
    bytes.resize(2 * sizeof(UINT) + size);
    UINT header[2] = {0, 2 * sizeof(UINT)};
    memcpy(bytes.data(), header, sizeof(header));
    memcpy(bytes.data() + sizeof(header), pidl, size);
    CoTaskMemFree(pidl);
    return bytes;
}

inline UINT ReadUint(const Bytes &b, size_t at)
{
    UINT v = 0;
    memcpy(&v, b.data() + at, sizeof(v));
    return v;
}
inline void WriteUint(Bytes &b, size_t at, UINT v)
{
    memcpy(b.data() + at, &v, sizeof(v));
}

// A data object that offers one block in one format, and nothing else.
class TBlockDataObject final : public Rtl::ComObject<IDataObject>
{
  public:
    TBlockDataObject(CLIPFORMAT format, Bytes block) : FFormat(format), FBlock(std::move(block))
    {
    }
    static Rtl::ComPtr<IDataObject> Make(CLIPFORMAT format, Bytes block)
    {
        return Rtl::ComPtr<IDataObject>(new TBlockDataObject(format, std::move(block)));
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *fe, STGMEDIUM *medium) override
    {
        HRESULT hr = QueryGetData(fe);
        if (hr != S_OK)
            return hr;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, FBlock.size());
        if (!h)
            return E_OUTOFMEMORY;
        memcpy(GlobalLock(h), FBlock.data(), FBlock.size());
        GlobalUnlock(h);
        *medium = {};
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *fe) override
    {
        if (!fe)
            return E_INVALIDARG;
        return fe->cfFormat == FFormat && (fe->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override
    {
        if (out)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **out) override
    {
        if (out)
            *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    CLIPFORMAT FFormat;
    Bytes FBlock;
};

// The ways a block of one folder and one item is made to lie about its bounds.
struct TCrafted
{
    const char *Name;
    Bytes Block;
};
inline std::vector<TCrafted> CraftedBlocks(const Bytes &oneItem)
{
    std::vector<TCrafted> crafted;
    const UINT size = static_cast<UINT>(oneItem.size());
    Bytes b = oneItem;
    WriteUint(b, 0, 100000); // cidl: far more offsets than the block holds
    crafted.push_back({"cidl", b});
    b = oneItem;
    WriteUint(b, 8, size + 16); // the item's offset past the end
    crafted.push_back({"offset", b});
    b = oneItem;
    UINT item = ReadUint(oneItem, 8);
    b[item] = 0xF0; // the item's first cb runs past the end
    b[item + 1] = 0xFF;
    crafted.push_back({"cb", b});
    return crafted;
}

} // namespace AutoplayTesting
