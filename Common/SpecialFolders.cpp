/*
 * Maps shell display names to shell items and answers from that map, and from the disk, what a
 * path text stands for. Collect fills the map except for the "shell:" keys, which Find and Items
 * bring in when a question can need them. The free functions lower-case their text and reach the
 * map through BuiltMap, which builds it on the first question. A name is tried against the cached
 * Libraries and Computer names, then the keys, then the shell's parser. A rebuild clears the map,
 * so pointers into it must not be kept across Collect.
 */
#include "Common/SpecialFolders.h"

#include <windows.h>

#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/Strings.h"

using Shl::SpecialFolderKind;

namespace
{

// The shell's disc-burning object; the headers do not carry its class id.
const CLSID ClsidCDBurn = {0xfbeb8a05, 0xbeee, 0x4442, {0x80, 0x4e, 0x40, 0x9d, 0x6c, 0x45, 0x15, 0xe9}};

bool Contains(std::wstring_view s, std::wstring_view sub)
{
    return s.find(sub) != std::wstring_view::npos;
}

// A drive letter and colon, or a path whose first backslash follows one ("c:\x", "\\srv\x").
bool LooksLikePath(std::wstring_view path)
{
    if (path.size() == 2 && path[1] == L':')
        return true;
    // "c:\x" has its first backslash at 2 and "\\srv\x" at 0, while "computer\c:" has it at 8 and
    // is left to the special names.
    size_t slash = path.find(L'\\');
    return slash == 0 || slash == 2;
}

// A parsed item stands for its target when it is a shortcut.
Shl::ShellItem FollowLink(Shl::ShellItem item)
{
    if (item.IsLink())
        if (Shl::ShellItem target = item.LinkTarget(); target.Valid())
            return target;
    return item;
}

} // namespace

SpecialFolderMap &GetSpecialFolderMap()
{
    static SpecialFolderMap map;
    return map;
}

const Shl::ShellItem *SpecialFolderMap::Find(const std::wstring &key) const
{
    if (key.starts_with(L"shell:"))
        CompleteShellFolders();
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
}

void SpecialFolderMap::AddItem(const std::wstring &name, const Shl::ShellItem &item)
{
    // A later item replaces an earlier one of the same name, so the order of the steps in Collect
    // decides which one stays.
    if (!name.empty() && item.Valid())
        items_[Rtl::LowerCase(name)] = item;
}

bool SpecialFolderMap::Collect(bool refresh, bool force)
{
    if (built_ && !refresh)
        return false;
    uint32_t now = Rtl::TickCount32();
    // With a last build at tick 100000, a refresh at 120000 is refused because 20000 is below
    // 30000; force skips this test. Without refresh, force has no effect on a built map.
    if (built_ && refresh && !force && Rtl::TickElapsed(now, lastBuild_) < RebuildIntervalMs)
        return false;

    // Starting empty lets names that are gone, such as a removed drive, disappear; the "shell:"
    // keys go too and are read again through the flag set below.
    items_.clear();
    for (SpecialFolderKind kind : {SpecialFolderKind::Desktop, SpecialFolderKind::Network, SpecialFolderKind::Libraries,
                                   SpecialFolderKind::UserProfile, SpecialFolderKind::Homegroup})
    {
        Shl::ShellItem item = Shl::ShellItem::FromKind(kind);
        AddItem(item.DisplayName(), item);
    }

    // Libraries exist from Windows 7 on; without them the name stays a placeholder.
    librariesItem = Shl::ShellItem::FromKind(SpecialFolderKind::Libraries);
    librariesName = Rtl::LowerCase(librariesItem.DisplayName());
    if (librariesItem.Valid() && !librariesName.empty())
        for (const Shl::ShellItem &library : librariesItem.Children())
        {
            std::wstring name = library.DisplayName();
            // AddItem cannot catch an empty name here, since the prefix would make the key
            // non-empty.
            if (!name.empty())
                AddItem(librariesName + L"\\" + name, library);
        }
    // An empty librariesName would be a prefix of every path, and ItemPath would then keep the
    // display path for every item.
    if (librariesName.empty())
        librariesName = NoName;

    CollectDesktop();

    profileName = Rtl::LowerCase(Shl::ShellItem::FromKind(SpecialFolderKind::UserProfile).DisplayName());
    homegroupName = Rtl::LowerCase(Shl::ShellItem::FromKind(SpecialFolderKind::Homegroup).DisplayName());

    CollectRecorderDrive();
    CollectComputer();

    shellFoldersPending_ = true;

    built_ = true;
    lastBuild_ = now;
    return true;
}

void SpecialFolderMap::CollectDesktop()
{
    recycleBinPath = NoRecycleBin;
    networkPath.clear();
    controlPanelName.clear();
    Shl::ShellItem desktop = Shl::ShellItem::Desktop();
    AddItem(desktop.DisplayName(), desktop);
    bool controlPanelFound = false;
    for (const Shl::ShellItem &item : desktop.Children())
    {
        SpecialFolderKind kind = item.Kind();
        std::wstring name = item.DisplayName();
        if (kind == SpecialFolderKind::RecycleBin)
            recycleBinPath = Rtl::LowerCase(item.DisplayPath());
        else if (kind == SpecialFolderKind::Network)
            networkPath = Rtl::LowerCase(item.DisplayPath());
        // The desktop also lists the user's own files and folders; only a virtual item can be the
        // Control Panel.
        else if (kind == SpecialFolderKind::Unknown && !controlPanelFound && !item.Attributes(SFGAO_FILESYSTEM))
        {
            controlPanelName = Rtl::LowerCase(name);
            controlPanelFound = true;
        }
        if (kind != SpecialFolderKind::Computer && item.IsFolder())
            AddItem(name, item);
    }
}

void SpecialFolderMap::CollectRecorderDrive()
{
    // Set before any call that can fail: each early return below then leaves the placeholder.
    recorderDrive = NoRecorderDrive;
    try
    {
        Rtl::ComPtr<ICDBurn> burner;
        HRESULT hr = CoCreateInstance(ClsidCDBurn, nullptr, CLSCTX_INPROC_SERVER, IID_ICDBurn, burner.PutVoid());
        if (XLog::IsAbsence(hr))
        {
            XLog::ExpectedAbsence(L"ICDBurn", L"CollectSpecialFolders: ICDBurn not available", XLog::HResultText(hr));
            return;
        }
        if (FAILED(hr))
            throw Rtl::Exception(L"CoCreateInstance CDBurn fail: " + XLog::HResultText(hr));
        BOOL has = FALSE;
        if (FAILED(burner->HasRecordableDrive(&has)) || !has)
            return;
        wchar_t drive[6] = {};
        if (SUCCEEDED(burner->GetRecorderDriveLetter(drive, 6)))
            recorderDrive = Rtl::LowerCase(CleanPath(drive));
    }
    catch (const Rtl::Exception &e)
    {
        XLog::Error(L"CollectSpecialFolders", L"ICDBurn common error", e.Message(), GetLastError());
    }
}

void SpecialFolderMap::CollectComputer()
{
    computerItem = Shl::ShellItem::FromKind(SpecialFolderKind::Computer);
    computerName = Rtl::LowerCase(computerItem.DisplayName());
    if (computerName.empty())
    {
        computerName = NoName;
        return;
    }
    for (const Shl::ShellItem &drive : computerItem.Children(true, false))
    {
        // Computer also lists folders that are no drives (Control Panel, the user's folders).
        std::wstring root = drive.FileSystemPath();
        // A drive root such as "C:\" has exactly 3 characters with the colon at index 1;
        // "C:\Users" has 8 and is skipped.
        if (root.size() != 3 || root[1] != L':')
            continue;
        std::wstring name = drive.DisplayName();
        AddItem(computerName + L"\\" + name, drive);
        AddItem(name, drive);
    }
}

void SpecialFolderMap::CompleteShellFolders() const
{
    if (!shellFoldersPending_)
        return;
    // Cleared before the reading, so a registry key that cannot be opened is not tried again on
    // each question, only after the next rebuild.
    shellFoldersPending_ = false;
    // HKLM comes second so that its folders win over the user's of the same name.
    CollectShellFolders(HKEY_CURRENT_USER, 0);
    CollectShellFolders(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
}

void SpecialFolderMap::CollectShellFolders(HKEY root, REGSAM view) const
{
    Rtl::UniqueRegKey key;
    if (RegOpenKeyExW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ | view, key.Put()) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        // The call overwrites both lengths with what it stored, so they are set anew for each
        // value.
        DWORD nameLength = 256;
        wchar_t data[MAX_PATH * 2];
        // One character is held back for the terminator written below: 520 characters are 1040
        // bytes, so at most 1038 are read and index 519 stays free.
        DWORD dataSize = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        LONG r = RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data),
                               &dataSize);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || nameLength == 0)
            continue;
        // A registry string need not be stored with a terminator.
        data[dataSize / sizeof(wchar_t)] = 0;
        std::wstring path = XFile::ExpandPath(data);
        if (path.empty() || !XFile::DirectoryExists(path))
            continue;
        Shl::ShellItem item = Shl::ShellItem::Parse(path);
        if (item.Valid())
            items_[L"shell:" + Rtl::LowerCase(std::wstring(name, nameLength))] = std::move(item);
    }
}

bool CollectSpecialFolders(bool refresh, bool force)
{
    return GetSpecialFolderMap().Collect(refresh, force);
}

namespace
{

// The map, built on the first question.
SpecialFolderMap &BuiltMap()
{
    SpecialFolderMap &map = GetSpecialFolderMap();
    if (!map.Built())
        map.Collect(false, false);
    return map;
}

} // namespace

// Tries the map's answers first and asks the parser last. When that last parse fails, item is left
// as it was.
bool GetSpecialFolderIdList(std::wstring_view name, Shl::ShellItem &item)
{
    SpecialFolderMap &map = BuiltMap();
    std::wstring lower = Rtl::LowerCase(name);
    if (lower == map.librariesName)
    {
        item = map.librariesItem;
        return item.Valid();
    }
    if (lower == map.computerName)
    {
        item = map.computerItem;
        return item.Valid();
    }
    if (const Shl::ShellItem *found = map.Find(lower))
    {
        item = *found;
        return true;
    }
    // The recursion at the end of this block stops because a rebuild has just restarted the 30 s
    // interval, so the second Collect returns false. That rebuild also empties the map that best
    // points into.
    if (Contains(lower, L"\\"))
    {
        // The longest key the name continues, so "libraries\music\x" resolves below the library.
        const std::pair<const std::wstring, Shl::ShellItem> *best = nullptr;
        // For "libraries\music\x" both "libraries" (9 characters) and "libraries\music" (15) fit,
        // and the longer wins. The backslash test keeps a key "music" from matching "musicbox\x",
        // and the size test wants at least one character after the backslash.
        for (const auto &entry : map.Items())
            if (lower.size() > entry.first.size() + 1 && lower.starts_with(entry.first) &&
                lower[entry.first.size()] == L'\\' && (!best || entry.first.size() > best->first.size()))
                best = &entry;
        if (best)
        {
            // Cut from the name in its original case, with the key's length as offset: 15 + 1
            // leaves "x". This relies on lower-casing keeping the length.
            std::wstring_view rest = name.substr(best->first.size() + 1, MAX_PATH);
            Shl::ShellItem resolved = best->second.ParseRelative(rest);
            if (resolved.Valid())
            {
                item = FollowLink(std::move(resolved));
                return true;
            }
        }
        // A library or drive added since the last build.
        if ((lower.starts_with(map.librariesName + L"\\") || lower.starts_with(map.computerName + L"\\")) &&
            map.Collect(true, false))
            return GetSpecialFolderIdList(name, item);
    }
    Shl::ShellItem parsed = Shl::ShellItem::Parse(name);
    if (!parsed.Valid())
        return false;
    item = FollowLink(std::move(parsed));
    return true;
}

bool IsSpecialFolderName(std::wstring_view text)
{
    if (text.empty())
        return false;
    SpecialFolderMap &map = BuiltMap();
    std::wstring lower = Rtl::LowerCase(text);
    return lower == map.librariesName || lower == map.computerName || map.Find(lower) != nullptr;
}

bool IsVirtualLocation(std::wstring_view path)
{
    if (path.empty())
        return true;
    SpecialFolderMap &map = BuiltMap();
    std::wstring lower = Rtl::LowerCase(path);
    if (lower == map.librariesName || lower == map.computerName)
        return true;
    // Keys like "libraries\music" hold a backslash and answer false; a bare key, such as the name
    // of a virtual desktop item, answers true.
    return !Contains(lower, L"\\") && map.Find(lower) != nullptr;
}

bool IsFolderPath(std::wstring_view path)
{
    if (path.empty())
        return false;
    std::wstring text(path);
    if (!LooksLikePath(path))
    {
        Shl::ShellItem item;
        return IsSpecialFolderName(path) && GetSpecialFolderIdList(path, item) && item.IsFolder();
    }
    std::wstring lower = Rtl::LowerCase(path);
    std::wstring_view ext = Rtl::ExtractFileExt(path);
    // Network and removable media are judged by the name: touching them may block for long.
    if (path.starts_with(L"\\\\") || (path.size() >= 2 && path[1] == L':' && !IsFixedDrivePath(text)))
    {
        if (ext.empty() || Rtl::SameText(ext, L".zip") || Contains(lower, L".zip/"))
            return true;
        // A name such as "v1.2" has an extension and may still be a folder, so here the medium is
        // asked after all.
        return XFile::DirectoryExists(text);
    }
    if (XFile::DirectoryExists(text))
        return true;
    // A folder inside a zip does not exist for the file system, so the shell's parser has to find
    // it.
    if (Contains(lower, L".zip\\"))
    {
        Shl::ShellItem item;
        return GetSpecialFolderIdList(path, item);
    }
    // A local zip that exists is a folder here and also a file for IsFilePath, so a caller asking
    // both must choose the order.
    if (Rtl::SameText(ext, L".zip"))
        return XFile::FileExists(text);
    return false;
}

bool IsFilePath(std::wstring_view path)
{
    if (path.empty())
        return false;
    size_t slash = path.find(L'\\');
    if (slash != 0 && slash != 2)
    {
        Shl::ShellItem item;
        if (IsSpecialFolderName(path) && GetSpecialFolderIdList(path, item))
            return !item.IsFolder();
    }
    if (!Contains(path, L"\\"))
        return false;
    std::wstring text(path);
    // Only the name is judged: "\\srv\a.txt" is a file, "\\srv\readme" is not, and neither is
    // looked up.
    if (path.starts_with(L"\\\\") || (path.size() >= 2 && path[1] == L':' && !IsFixedDrivePath(text)))
        return !Rtl::ExtractFileExt(path).empty();
    if (XFile::FileExists(text))
        return true;
    if (Contains(Rtl::LowerCase(path), L".zip\\"))
    {
        Shl::ShellItem item;
        return GetSpecialFolderIdList(path, item);
    }
    return false;
}

namespace
{

// The item's display path where it lies under Libraries (or, with keepSpecialNames, is itself a
// special folder); otherwise its file-system path when it has one.
std::wstring ItemPath(const Shl::ShellItem &item, bool keepSpecialNames)
{
    std::wstring path = CleanPath(item.DisplayPath());
    if (!Rtl::LowerCase(path).starts_with(BuiltMap().librariesName) && !(keepSpecialNames && IsSpecialFolderName(path)))
    {
        std::wstring fileSystem = item.FileSystemPath();
        if (!fileSystem.empty())
            path = CleanPath(fileSystem);
    }
    return path;
}

} // namespace

std::wstring GetItemIdListPath(const Shl::ShellItem &item)
{
    return ItemPath(item, true);
}

// Differs from GetItemIdListPath for special folders outside Libraries, which become their path on
// disk where they have one; library items keep the display path here too.
std::wstring GetItemIdListFileSystemPath(const Shl::ShellItem &item)
{
    return ItemPath(item, false);
}

std::wstring GetCaptionFromPath(const std::wstring &path)
{
    // The disk is asked first, so a purely virtual name is logged as an error and gives an empty
    // caption.
    if (!XFile::DirectoryExists(path))
    {
        XLog::Error(L"GetCaptionFromPath", L"Path not exists", path, 0);
        return {};
    }
    return Shl::ShellItem::Parse(path).DisplayName();
}
