/*
 * Builds, stores and reads blocks of global memory that travel through OLE data objects. A builder
 * measures and fills a block, SetDataBlock hands it to a data object, and TDataObject keeps one
 * block per clipboard format, copying on the way in and on the way out so that no caller shares
 * its memory. Reading goes the other way: ReadBlock asks a data object for a format, locks the
 * block and gives pointer and size to a parser, then unlocks and releases. Parsers must copy what
 * they keep.
 */
#include "Platform/Ui/DataObject.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComObject.h"

namespace Ui
{

namespace
{

// A locked view of a global block, unlocked when it goes.
class GlobalView
{
  public:
    // A null block or a failed lock leaves Data() null and Size() 0, so callers test Data() before
    // they touch the memory.
    explicit GlobalView(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr)
    {
        // GlobalSize may exceed the size asked for at allocation, so a parser finds the end of its
        // data from the contents and uses this only as a limit.
        size_ = data_ ? GlobalSize(block) : 0;
    }
    ~GlobalView()
    {
        if (data_)
            GlobalUnlock(block_);
    }
    GlobalView(const GlobalView &) = delete;
    GlobalView &operator=(const GlobalView &) = delete;

    const void *Data() const
    {
        return data_;
    }
    void *Data()
    {
        return data_;
    }
    size_t Size() const
    {
        return size_;
    }

  private:
    HGLOBAL block_;
    void *data_;
    size_t size_ = 0;
};

// Copies the whole GlobalSize of block, which stays the caller's. The result is a separate block
// that the caller must free, or null when the source cannot be locked or memory is short.
HGLOBAL CopyBlock(HGLOBAL block)
{
    GlobalView from(block);
    if (!from.Data())
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, from.Size());
    if (!copy)
        return nullptr;
    {
        GlobalView to(copy);
        if (!to.Data())
        {
            // The view took no lock, so its destructor does not touch the block freed here.
            GlobalFree(copy);
            return nullptr;
        }
        memcpy(to.Data(), from.Data(), from.Size());
    }
    return copy;
}

// Entries are told apart by clipboard format alone, so only a request for the whole content
// without a target device can match one. The callers check tymed themselves.
bool IsOurFormat(const FORMATETC *format)
{
    return format->dwAspect == DVASPECT_CONTENT && format->lindex == -1 && format->ptd == nullptr;
}

// Holds at most one entry per format and owns the block in each. The private destructor keeps the
// object off the stack, so its life is governed by its reference count.
class TDataObject final : public Rtl::ComObject<IDataObject>
{
  public:
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        *medium = STGMEDIUM{};
        HRESULT found = Find(format);
        if (FAILED(found))
            return found;
        // A successful Find carries an index, not a status: 2 means entries_[2].
        HGLOBAL copy = CopyBlock(entries_[static_cast<size_t>(found)].Block);
        if (!copy)
            return E_OUTOFMEMORY;
        // The cleared medium has no pUnkForRelease, so the receiver's ReleaseStgMedium frees the
        // copy.
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override
    {
        if (!format)
            return E_INVALIDARG;
        HRESULT found = Find(format);
        // An index above 0 would reach the caller as a success code other than S_OK, so every hit
        // is turned into S_OK.
        return FAILED(found) ? found : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *in, FORMATETC *out) override
    {
        if (!in || !out)
            return E_INVALIDARG;
        *out = *in;
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release) override
    {
        // Store can throw when the list cannot grow, and a C++ exception must not leave a COM
        // method, so the body runs inside ComBoundary.
        return Rtl::ComBoundary("IDataObject::SetData", [&]() -> HRESULT {
            if (!format || !medium)
                return E_INVALIDARG;
            // The medium's tymed names the one kind in use, while the format's is a mask of
            // acceptable kinds; hence equality for one and a bit test for the other.
            if (medium->tymed != TYMED_HGLOBAL || !(format->tymed & TYMED_HGLOBAL) || !IsOurFormat(format))
                return DV_E_TYMED;
            // A copy, so that the caller's release (now or later) never frees what we hold.
            HGLOBAL copy = CopyBlock(medium->hGlobal);
            if (!copy)
                return E_OUTOFMEMORY;
            Store(format->cfFormat, copy);
            // Reached only on the way to S_OK. After a failure the medium still belongs to the
            // caller, and SetDataBlock relies on that when it frees its block.
            if (release)
                ReleaseStgMedium(medium);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override
    {
        return Rtl::ComBoundary("IDataObject::EnumFormatEtc", [&]() -> HRESULT {
            if (!out)
                return E_INVALIDARG;
            *out = nullptr;
            // Only formats that can be read are listed; SetData also accepts formats that are not
            // in the list yet.
            if (direction != DATADIR_GET)
                return E_NOTIMPL;
            std::vector<FORMATETC> formats;
            for (const Entry &e : entries_)
                formats.push_back(FORMATETC{e.Format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
            return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
        });
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }

    // Takes over block.
    void Store(CLIPFORMAT format, HGLOBAL block)
    {
        // Setting a format again frees the old block and reuses its entry, which keeps formats
        // unique.
        for (Entry &e : entries_)
            if (e.Format == format)
            {
                GlobalFree(e.Block);
                e.Block = block;
                return;
            }
        try
        {
            entries_.push_back(Entry{format, block});
        }
        catch (...)
        {
            // The list did not take the block, so it is freed here before the exception goes on.
            GlobalFree(block);
            throw;
        }
    }

  private:
    struct Entry
    {
        CLIPFORMAT Format;
        HGLOBAL Block;
    };

    ~TDataObject() override
    {
        for (Entry &e : entries_)
            GlobalFree(e.Block);
    }

    // The index of the entry for format, or the reason there is none.
    HRESULT Find(const FORMATETC *format) const
    {
        for (size_t i = 0; i < entries_.size(); ++i)
        {
            // Formats are unique, so the first match decides: its refusal codes tell a wrong
            // aspect or device from a wrong medium.
            if (entries_[i].Format != format->cfFormat)
                continue;
            if (!IsOurFormat(format))
                return DV_E_FORMATETC;
            if (!(format->tymed & TYMED_HGLOBAL))
                return DV_E_TYMED;
            return static_cast<HRESULT>(i);
        }
        return DV_E_FORMATETC;
    }

    std::vector<Entry> entries_;
};

// A block of size bytes filled by fill(pointer); null when the memory is short.
template <class Fill> HGLOBAL MakeBlock(size_t size, Fill &&fill)
{
    // The zeroing matters to BuildFileList, which leaves its last terminator unwritten.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    GlobalView view(block);
    if (!view.Data())
    {
        GlobalFree(block);
        return nullptr;
    }
    // fill must write no more than size bytes; the view unlocks on return, so the caller receives
    // an unlocked block that it owns.
    fill(static_cast<BYTE *>(view.Data()));
    return block;
}

// Returns what parse returns, or false without calling it when no block can be had. The pointer
// given to parse is valid only during that call.
template <class Parse> bool ReadBlock(IDataObject *data, CLIPFORMAT format, Parse &&parse)
{
    if (!data)
        return false;
    FORMATETC fmt{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&fmt, &medium)))
        return false;
    // Ours from here on, released however the parse ends (out of memory included).
    struct Release
    {
        STGMEDIUM &medium;
        ~Release()
        {
            ReleaseStgMedium(&medium);
        }
    } release{medium};
    // A data object may answer with another medium than the one asked for; it is refused here but
    // still released.
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal)
        return false;
    // Declared after release and so destroyed before it: the block is unlocked first and freed
    // second.
    GlobalView view(medium.hGlobal);
    return view.Data() && parse(view.Data(), view.Size());
}

} // namespace

CLIPFORMAT ShellIdListFormat()
{
    // Registering the same name gives the same number in every program of the session, so one call
    // per process is enough.
    static CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_SHELLIDLIST));
    return format;
}

Rtl::ComPtr<IDataObject> NewDataObject()
{
    return Rtl::ComPtr<IDataObject>(new TDataObject());
}

HRESULT SetDataBlock(IDataObject *data, CLIPFORMAT format, HGLOBAL block)
{
    if (!block)
        return E_INVALIDARG;
    if (!data)
    {
        GlobalFree(block);
        return E_INVALIDARG;
    }
    FORMATETC fmt{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    // TRUE passes the block to data on success, and TDataObject then copies and frees it, so block
    // must not be used afterwards. On failure it is still ours to free.
    HRESULT hr = data->SetData(&fmt, &medium, TRUE);
    if (FAILED(hr))
        GlobalFree(block);
    return hr;
}

HGLOBAL BuildFileList(const std::vector<std::wstring> &paths)
{
    // The 1 is for the empty name that ends the list. For C:\a and D:\bc the count is 1 + 5 + 6 =
    // 12 characters, each name with its own null.
    size_t chars = 1;
    for (const std::wstring &p : paths)
    {
        // An empty name or one with a null inside would end the list early.
        if (p.empty() || p.find(L'\0') != std::wstring::npos)
            return nullptr;
        chars += p.size() + 1;
    }
    return MakeBlock(sizeof(DROPFILES) + chars * sizeof(wchar_t), [&](BYTE *out) {
        DROPFILES header{};
        header.pFiles = sizeof(DROPFILES);
        header.fWide = TRUE;
        memcpy(out, &header, sizeof(header));
        BYTE *pos = out + sizeof(DROPFILES);
        for (const std::wstring &p : paths)
        {
            size_t bytes = (p.size() + 1) * sizeof(wchar_t);
            memcpy(pos, p.c_str(), bytes);
            pos += bytes;
        }
        // The final empty name comes from the zeroed block.
    });
}

HGLOBAL BuildIdListArray(PCIDLIST_ABSOLUTE folder, const std::vector<PCUIDLIST_RELATIVE> &items)
{
    // An ID list holding only its two-byte terminator is the empty list; it stands for the desktop
    // as folder and replaces a null item.
    static const USHORT desktop = 0;
    const BYTE *folderBytes =
        folder ? reinterpret_cast<const BYTE *>(folder) : reinterpret_cast<const BYTE *>(&desktop);
    size_t folderSize = folder ? ILGetSize(folder) : sizeof(desktop);
    // One UINT for the count, one for the folder's offset and one per item. With two items the
    // header takes 16 bytes; a null folder then lies at 16 and the first item at 18.
    size_t header = sizeof(UINT) * (items.size() + 2);
    size_t total = header + folderSize;
    // These sizes must agree with those put uses below, or the fill would run past the block.
    for (PCUIDLIST_RELATIVE item : items)
        total += item ? ILGetSize(item) : sizeof(desktop);
    // Offsets are stored as 32-bit values, so a larger block could not be described.
    if (total > MAXDWORD)
        return nullptr;
    return MakeBlock(total, [&](BYTE *out) {
        UINT count = static_cast<UINT>(items.size());
        memcpy(out, &count, sizeof(count));
        size_t pos = header;
        // Slot 0 is the folder and slot i + 1 is item i. Each offset counts from the start of the
        // block, not from the end of the header.
        auto put = [&](size_t index, const BYTE *list, size_t bytes) {
            UINT offset = static_cast<UINT>(pos);
            memcpy(out + sizeof(UINT) * (index + 1), &offset, sizeof(offset));
            memcpy(out + pos, list, bytes);
            pos += bytes;
        };
        put(0, folderBytes, folderSize);
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (items[i])
                put(i + 1, reinterpret_cast<const BYTE *>(items[i]), ILGetSize(items[i]));
            else
                put(i + 1, reinterpret_cast<const BYTE *>(&desktop), sizeof(desktop));
        }
    });
}

bool ParseFileList(const void *block, size_t size, std::vector<std::wstring> &paths)
{
    paths.clear();
    if (!block || size < sizeof(DROPFILES))
        return false;
    const BYTE *bytes = static_cast<const BYTE *>(block);
    DROPFILES header;
    memcpy(&header, bytes, sizeof(header));
    // This keeps size - pos from wrapping below. A pFiles equal to size passes here, but both
    // loops then refuse the list because it has no terminator.
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles > size)
        return false;
    std::vector<std::wstring> names;
    size_t pos = header.pFiles;
    if (header.fWide)
    {
        std::wstring name;
        for (;;)
        {
            if (size - pos < sizeof(wchar_t))
                return false;
            wchar_t c;
            // pFiles comes from the block and may be odd, so the character is copied out rather
            // than read through a wchar_t pointer.
            memcpy(&c, bytes + pos, sizeof(c));
            pos += sizeof(c);
            if (c != L'\0')
            {
                name += c;
                continue;
            }
            // An empty name ends the list, so a block with only that name succeeds with no paths.
            if (name.empty())
                break;
            names.push_back(std::move(name));
            name.clear();
        }
    }
    else
    {
        for (;;)
        {
            const char *start = reinterpret_cast<const char *>(bytes + pos);
            const void *end = memchr(start, '\0', size - pos);
            if (!end)
                return false;
            size_t len = static_cast<const char *>(end) - start;
            pos += len + 1;
            if (len == 0)
                break;
            // The first conversion only measures. As len excludes the null, the string gets
            // exactly the converted characters.
            std::wstring name(
                static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, start, static_cast<int>(len), nullptr, 0)), L'\0');
            MultiByteToWideChar(CP_ACP, 0, start, static_cast<int>(len), name.data(), static_cast<int>(name.size()));
            names.push_back(std::move(name));
        }
    }
    // Set only after the whole list was read, so a refused block leaves paths empty.
    paths = std::move(names);
    return true;
}

bool ReadFileList(IDataObject *data, std::vector<std::wstring> &paths)
{
    paths.clear();
    return ReadBlock(data, CF_HDROP, [&](const void *block, size_t size) { return ParseFileList(block, size, paths); });
}

bool ReadIdListArray(IDataObject *data, TIdListArray &lists)
{
    // Cleared here because ReadBlock can fail before the parser runs.
    lists.Folder.Reset();
    lists.Items.clear();
    return ReadBlock(data, ShellIdListFormat(),
                     [&](const void *block, size_t size) { return ParseIdListArray(block, size, lists); });
}

} // namespace Ui
