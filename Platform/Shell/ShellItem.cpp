/*
 * Wraps the shell namespace calls behind a value that owns one absolute item ID list. Items come
 * from parsing a name, from a special folder, or from joining a child's relative list to its
 * folder's. Questions about an item mostly bind to its parent folder and ask about the last ID,
 * while enumeration and relative parsing bind to the item itself. Failures come back as an empty
 * item, an empty string, an empty vector or zero rather than as an error code. Recognising special
 * folders uses a process-wide table guarded by a mutex.
 */
#include "Platform/Shell/ShellItem.h"

#include <shlwapi.h>

#include <map>
#include <mutex>

#include "Platform/Runtime/ComPtr.h"

namespace Shl
{

namespace
{

Rtl::ComPtr<IShellFolder> DesktopFolder()
{
    Rtl::ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put())))
        desktop.Reset();
    return desktop;
}

// The folder object of an item; the desktop folder itself for the empty list.
Rtl::ComPtr<IShellFolder> BindFolder(PCIDLIST_ABSOLUTE pidl)
{
    // The desktop is returned here for a null list as well, so Children and ParseRelative test
    // pidl_ themselves to keep an empty item from acting as the desktop.
    Rtl::ComPtr<IShellFolder> desktop = DesktopFolder();
    if (!desktop || !pidl || ILIsEmpty(pidl))
        return desktop;
    Rtl::ComPtr<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, folder.PutVoid())))
        folder.Reset();
    return folder;
}

// The child list is needed because a STRRET may hold just an offset into it instead of a string.
// StrRetToStrW also frees a string the STRRET owns, so sr must not be used again.
std::wstring TakeStrRet(STRRET &sr, PCUITEMID_CHILD child)
{
    wchar_t *text = nullptr;
    if (FAILED(StrRetToStrW(&sr, child, &text)) || !text)
        return {};
    std::wstring out(text);
    CoTaskMemFree(text);
    return out;
}

std::wstring NameOf(PCIDLIST_ABSOLUTE pidl, SHGDNF flags)
{
    if (!pidl)
        return {};
    Rtl::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    // child points into pidl and is not a separate allocation: it is not freed, and pidl must
    // outlive it.
    if (FAILED(SHBindToParent(pidl, IID_IShellFolder, parent.PutVoid(), &child)) || !parent)
        return {};
    STRRET sr{};
    if (FAILED(parent->GetDisplayNameOf(child, flags, &sr)))
        return {};
    return TakeStrRet(sr, child);
}

Pidl KnownFolderList(REFKNOWNFOLDERID id)
{
    Pidl p;
    if (FAILED(SHGetKnownFolderIDList(id, KF_FLAG_DEFAULT, nullptr, p.Put())))
        p.Reset();
    return p;
}

} // namespace

ShellItem ShellItem::Parse(std::wstring_view name)
{
    if (name.empty())
        return {};
    // A string_view need not end in a null, which the parser requires, so the name is copied
    // first.
    std::wstring text(name);
    Pidl p;
    if (FAILED(SHParseDisplayName(text.c_str(), nullptr, p.Put(), 0, nullptr)))
        p.Reset();
    return ShellItem(std::move(p));
}

ShellItem ShellItem::Desktop()
{
    return FromCsidl(CSIDL_DESKTOP);
}

ShellItem ShellItem::FromCsidl(int csidl)
{
    Pidl p;
    if (FAILED(SHGetFolderLocation(nullptr, csidl, nullptr, 0, p.Put())))
        p.Reset();
    return ShellItem(std::move(p));
}

// Libraries and Homegroup go through known folder IDs because they have no CSIDL constant. Unknown
// gives an empty item, as does a folder the system does not have.
ShellItem ShellItem::FromKind(SpecialFolderKind kind)
{
    switch (kind)
    {
    case SpecialFolderKind::Desktop:
        return FromCsidl(CSIDL_DESKTOP);
    case SpecialFolderKind::RecycleBin:
        return FromCsidl(CSIDL_BITBUCKET);
    case SpecialFolderKind::Computer:
        return FromCsidl(CSIDL_DRIVES);
    case SpecialFolderKind::Network:
        return FromCsidl(CSIDL_NETWORK);
    case SpecialFolderKind::UserProfile:
        return FromCsidl(CSIDL_PROFILE);
    case SpecialFolderKind::Libraries:
        return ShellItem(KnownFolderList(FOLDERID_Libraries));
    case SpecialFolderKind::Homegroup:
        return ShellItem(KnownFolderList(FOLDERID_HomeGroup));
    case SpecialFolderKind::Unknown:
        break;
    }
    return {};
}

std::wstring ShellItem::DisplayName() const
{
    return NameOf(pidl_.Get(), SHGDN_NORMAL);
}

std::wstring ShellItem::DisplayPath() const
{
    if (!pidl_)
        return {};
    // Asked of the desktop with the whole list, so the answer is the path from the top.
    Rtl::ComPtr<IShellFolder> desktop = DesktopFolder();
    if (!desktop)
        return {};
    STRRET sr{};
    if (FAILED(desktop->GetDisplayNameOf(pidl_.Get(), SHGDN_FORPARSING | SHGDN_FORADDRESSBAR, &sr)))
        return {};
    return TakeStrRet(sr, pidl_.Get());
}

std::wstring ShellItem::FileSystemPath() const
{
    if (!pidl_)
        return {};
    // SHGetPathFromIDListW writes at most MAX_PATH characters and returns false for an item
    // without a file-system path.
    wchar_t buf[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(pidl_.Get(), buf))
        return {};
    return buf;
}

ULONG ShellItem::Attributes(ULONG mask) const
{
    if (!pidl_)
        return 0;
    Rtl::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(pidl_.Get(), IID_IShellFolder, parent.PutVoid(), &child)) || !parent)
        return 0;
    // The argument works both ways: it goes in as the bits wanted and comes back as the bits set.
    // A folder may return bits nobody asked for, so the result is masked again; otherwise
    // IsFolder's test against zero could be true because of some other bit.
    SFGAOF attrs = mask;
    if (FAILED(parent->GetAttributesOf(1, &child, &attrs)))
        return 0;
    return attrs & mask;
}

SpecialFolderKind ShellItem::Kind() const
{
    if (!pidl_)
        return SpecialFolderKind::Unknown;
    // The desktop is the root of the namespace and its list is empty, so it is recognised without
    // a lookup and is absent from the table below.
    if (ILIsEmpty(pidl_.Get()))
        return SpecialFolderKind::Desktop;
    static const SpecialFolderKind kinds[] = {SpecialFolderKind::RecycleBin,  SpecialFolderKind::Computer,
                                              SpecialFolderKind::Network,     SpecialFolderKind::Libraries,
                                              SpecialFolderKind::UserProfile, SpecialFolderKind::Homegroup};
    // The special folders stay where they are while the process runs, and a system that lacks one
    // lacks it for good: each is looked up once. A lookup that fails on a thread without COM proves
    // nothing and is not kept.
    static std::mutex lock;
    static std::map<SpecialFolderKind, ShellItem> found;
    // Held for the whole loop, lookups and comparisons included, because iterators into the shared
    // map are in use throughout.
    std::lock_guard<std::mutex> hold(lock);
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // CoGetApartmentType fails on a thread where COM is not initialised, which makes it a test for
    // COM that changes nothing.
    const bool com = SUCCEEDED(CoGetApartmentType(&type, &qualifier));
    for (SpecialFolderKind k : kinds)
    {
        auto it = found.find(k);
        if (it == found.end())
        {
            ShellItem item = FromKind(k);
            if (!item.Valid() && !com)
                continue;
            // An invalid item is stored too when COM is present, so a missing folder is not looked
            // up again. It matches nothing, since SameAs is false when either list is missing.
            it = found.emplace(k, std::move(item)).first;
        }
        if (SameAs(it->second))
            return k;
    }
    return SpecialFolderKind::Unknown;
}

bool ShellItem::SameAs(const ShellItem &other) const
{
    return IdListsEqual(pidl_.Get(), other.pidl_.Get());
}

std::vector<ShellItem> ShellItem::Children(bool folders, bool nonFolders) const
{
    std::vector<ShellItem> out;
    Rtl::ComPtr<IShellFolder> folder = BindFolder(pidl_.Get());
    if (!pidl_ || !folder)
        return out;
    SHCONTF flags = (folders ? SHCONTF_FOLDERS : 0) | (nonFolders ? SHCONTF_NONFOLDERS : 0);
    Rtl::ComPtr<IEnumIDList> items;
    // S_FALSE means an empty folder and leaves no enumerator.
    if (folder->EnumObjects(nullptr, flags, items.Put()) != S_OK || !items)
        return out;
    for (;;)
    {
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        // Asking for one child at a time means there is at most one list to free per pass. Any
        // result but S_OK ends the loop, and the children read so far are returned.
        if (items->Next(1, &child, &fetched) != S_OK || fetched != 1 || !child)
            break;
        // The enumerator's list is relative to the folder. ILCombine allocates a new absolute
        // list, so the child is freed whether or not the join worked.
        Pidl full(ILCombine(pidl_.Get(), child));
        CoTaskMemFree(child);
        if (full)
            out.emplace_back(std::move(full));
    }
    return out;
}

ShellItem ShellItem::ParseRelative(std::wstring_view relativeName) const
{
    Rtl::ComPtr<IShellFolder> folder = BindFolder(pidl_.Get());
    if (!pidl_ || !folder || relativeName.empty())
        return {};
    std::wstring name(relativeName);
    PIDLIST_RELATIVE rel = nullptr;
    // ParseDisplayName takes a writable buffer, hence the string copy and data().
    if (FAILED(folder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &rel, nullptr)) || !rel)
        return {};
    Pidl full(ILCombine(pidl_.Get(), rel));
    CoTaskMemFree(rel);
    return ShellItem(std::move(full));
}

// Tries the parent folder's own link object first and loads the shortcut file through IPersistFile
// when there is none. The target is read as stored; Resolve is not called, so a moved target is
// not searched for.
ShellItem ShellItem::LinkTarget() const
{
    if (!pidl_ || !IsLink())
        return {};
    Rtl::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(pidl_.Get(), IID_IShellFolder, parent.PutVoid(), &child)) || !parent)
        return {};
    Rtl::ComPtr<IShellLinkW> link;
    if (FAILED(parent->GetUIObjectOf(nullptr, 1, &child, IID_IShellLinkW, nullptr, link.PutVoid())) || !link)
    {
        // Not every folder hands out its shortcuts; a shortcut file can always be loaded directly.
        std::wstring file = FileSystemPath();
        if (file.empty() ||
            FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
            return {};
        Rtl::ComPtr<IPersistFile> persist = link.As<IPersistFile>();
        if (!persist || FAILED(persist->Load(file.c_str(), STGM_READ)))
            return {};
    }
    Pidl target;
    // GetIDList can succeed without a list, which leaves target null and gives an empty item, the
    // same as a failure.
    if (FAILED(link->GetIDList(target.Put())))
        target.Reset();
    return ShellItem(std::move(target));
}

} // namespace Shl
