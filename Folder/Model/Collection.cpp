/*
 * Keeps the favourites in memory and in one INI file that two programs share. The first lookup
 * loads the file, imports old registry values or builds defaults. Later edits go through Change(),
 * which takes the file's mutex, rereads the file if it changed elsewhere, applies the edit, writes
 * the whole file and raises OnChanged(). A reread replaces the entry objects, so edits first map
 * the caller's pointer to the current entry with Resolve(). A file that exists but cannot be read
 * is not overwritten. Entries answer folder and existence questions through shared caches, so that
 * a sleeping disk stays asleep.
 */
#include "Folder/Model/Collection.h"

#include <shlobj.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "Common/ConfigFiles.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/SharedFile.h"
#include "Folder/Targets/CommonSystem.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// Joined to the configuration folder by FavoritesFileName(). Saving and loading also use the same
// name with .temp, .prev and .bad added.
constexpr wchar_t kFileName[] = L"favorites.ini";
// Both programs take it around every read and change of the file.
constexpr wchar_t kMutexName[] = L"QuorvelleFolderFavoritesFile";
constexpr wchar_t kLegacyKey[] = L"Software\\VantrelTools\\Quorvelle Folder\\Path";
// Written as the last section of the file. Its name is not a number, so ReadEntries() passes over
// it.
constexpr wchar_t kClosingSection[] = L"IntegrityCheckingSignature";
constexpr wchar_t kLoadTag[] = L"LoadFolderConfiguration";

// Null until the first GetFavoriteCollection() call. Rereads and reloads replace the content of
// this object and not the object, so a reference to it stays good, while an entry taken from it
// may no longer belong to it.
std::unique_ptr<TFavoriteCollection> collection;
TSharedFile sharedFile(L"", kMutexName);
// The file exists but could not be read in this run: the collection stays empty, and nothing is
// saved over the file until a later read of it succeeds.
bool unreadable = false;
std::wstring legacyKeyOverride;
std::function<bool(const std::wstring &)> diskSleepOverride;

// The first answer for a path stays unless a forced test replaces it.
using TPathAnswers = std::unordered_map<std::wstring, bool>;
// The answers are shared by all entries and outlive them. The 50 is a starting bucket count, not a
// limit on the number of paths.
TPathAnswers &ExistenceCache()
{
    static TPathAnswers cache(50);
    return cache;
}
TPathAnswers &FolderCache()
{
    static TPathAnswers cache(50);
    return cache;
}
void StoreAnswer(TPathAnswers &cache, const std::wstring &path, bool answer, bool replace)
{
    // Lower-casing makes C:\Temp and c:\temp share one answer; CachedAnswer() must form its key
    // the same way.
    const std::wstring key = Rtl::LowerCase(path);
    if (replace)
        cache[key] = answer;
    else
        cache.emplace(key, answer);
}
// Null means the path was never asked about, which a plain false could not tell from a stored
// "no".
const bool *CachedAnswer(const TPathAnswers &cache, const std::wstring &path)
{
    auto found = cache.find(Rtl::LowerCase(path));
    return found == cache.end() ? nullptr : &found->second;
}

bool DiskSleeps(const std::wstring &path)
{
    return diskSleepOverride ? diskSleepOverride(path) : XFile::DiskSleep(path);
}

// The name is set again at each use, so a configuration folder that is set or changed later is
// picked up.
TSharedFile &File()
{
    sharedFile.SetFileName(FolderCollection::FavoritesFileName());
    return sharedFile;
}

TFavoriteCollection &Collection()
{
    return FolderCollection::GetFavoriteCollection();
}

// Control characters would break the file's lines, or hide in a caption.
std::wstring DropControlCharacters(std::wstring text)
{
    std::erase_if(text, [](wchar_t c) { return c < L' '; });
    return text;
}

bool SamePath(const std::wstring &a, const std::wstring &b)
{
    return Rtl::LowerCase(a) == Rtl::LowerCase(b);
}

// Missing and Unreadable must stay apart: the first lets the caller import old values or build
// defaults, the second forbids writing anything in the file's place.
enum class TRead
{
    Loaded,
    Missing,
    Unreadable,
};

// Groups keep unique positive indices; a favourite's group index names a group or is 0.
void MendGroups(TFavoriteCollection &into)
{
    // The first group with a positive index keeps it; groups with a repeated, zero or negative
    // index wait in renumber. All good indices have to be claimed before new ones are given, or a
    // new number could collide with a group further down.
    std::set<int> owned;
    std::vector<TFavorite *> renumber;
    for (const TFavoritePtr &f : into)
        if (f->ItemType == ftGroup)
        {
            if (f->GroupIndex > 0 && owned.insert(f->GroupIndex).second)
                continue;
            renumber.push_back(f.get());
        }
    for (TFavorite *group : renumber)
    {
        // The search for a free number starts at the group's own index, or at 1. With groups 1, 1
        // and 3 the second one tries 1, finds it owned and takes 2. Favourites that name index 1
        // stay with the first group.
        int index = std::max(group->GroupIndex, 1);
        while (owned.contains(index))
            ++index;
        XLog::Error(kLoadTag, L"Group index taken",
                    Rtl::Format(L"%s: %d -> %d", {group->Caption, group->GroupIndex, index}));
        group->GroupIndex = index;
        owned.insert(index);
    }
    for (const TFavoritePtr &f : into)
        if (f->ItemType == ftFavorite && f->GroupIndex != 0 && !owned.contains(f->GroupIndex))
        {
            XLog::Error(kLoadTag, L"Group not found", Rtl::Format(L"%s: %d", {f->Path, f->GroupIndex}));
            f->GroupIndex = 0;
        }
}

// The keys of one section, each as first written (a repeated key does not count), looked at once.
struct TSectionValues
{
    // The text is kept raw here; ReadEntries() converts the numbers and cleans the strings.
    std::wstring caption, path, params, asAdmin, itemType, groupIndex;
    bool hasItemType = false;

    void Read(const Rtl::StringList &lines)
    {
        // The arrays seen, values and keys run in parallel: position k means the same key in all
        // three. A new key needs a place in each of them, and hasItemType relies on ItemType
        // staying at position 4.
        bool seen[6] = {};
        std::wstring *values[6] = {&path, &caption, &asAdmin, &params, &itemType, &groupIndex};
        static constexpr std::wstring_view keys[6] = {L"Path",   L"Caption",  L"AsAdmin",
                                                      L"Params", L"ItemType", L"GroupIndex"};
        for (size_t i = 0; i < lines.Count(); ++i)
        {
            const std::wstring &line = lines[i];
            // The line is split at the first equals sign, so a path or parameter that holds
            // further ones stays whole.
            const size_t equals = line.find(L'=');
            if (equals == std::wstring::npos)
                continue;
            const std::wstring_view name = std::wstring_view(line).substr(0, equals);
            for (int k = 0; k < 6; ++k)
                if (!seen[k] && Rtl::SameText(name, keys[k]))
                {
                    seen[k] = true;
                    *values[k] = line.substr(equals + 1);
                    break;
                }
        }
        hasItemType = seen[4];
    }
};

// Text that is empty or not a number gives def instead of failing the load.
int IntegerOr(const std::wstring &text, int def)
{
    int value;
    return Rtl::TryStrToInt(text, value) ? value : def;
}

void ReadEntries(const Rtl::MemIniFile &ini, TFavoriteCollection &into)
{
    Rtl::StringList sections, lines;
    ini.ReadSections(sections);
    for (size_t i = 0; i < sections.Count(); ++i)
    {
        const std::wstring name = sections[i];
        int number = 0;
        // Entries are the sections with a number for a name. The number only marks the section as
        // an entry: the order in the collection is the order of the sections in the file, and gaps
        // do no harm.
        if (!Rtl::TryStrToInt(name, number) || number == -1)
            continue;
        ini.ReadSectionValues(name, lines);
        TSectionValues values;
        values.Read(lines);
        auto f = std::make_shared<TFavorite>(DropControlCharacters(std::move(values.caption)),
                                             DropControlCharacters(std::move(values.path)),
                                             DropControlCharacters(std::move(values.params)));
        // One of the two is enough: a group has no path, and an empty path with a caption stands
        // for the computer folder.
        if (f->Caption.empty() && f->Path.empty())
        {
            XLog::Error(kLoadTag, L"Empty entry", name);
            continue;
        }
        f->AsAdmin = IntegerOr(values.asAdmin, 0) != 0;
        int kind = 0;
        if (values.hasItemType &&
            (!Rtl::TryStrToInt(Rtl::Trim(values.itemType), kind) || (kind != ftFavorite && kind != ftGroup)))
        {
            // Only favourites and groups are ever saved; anything else would be shown as what it is not.
            XLog::Error(kLoadTag, L"Wrong ItemType", name + L": " + values.itemType);
            kind = ftFavorite;
        }
        f->ItemType = static_cast<TFavoriteType>(kind);
        f->GroupIndex = IntegerOr(values.groupIndex, 0);
        into.Add(std::move(f));
    }
    // This has to wait until all entries are in, because a favourite may stand in the file before
    // its group.
    MendGroups(into);
}

// Reads the file into `into` (emptied first); writes nothing but what the crash-safe loader moves.
TRead ReadFile(TFavoriteCollection &into)
{
    into.Clear();
    const std::wstring name = FolderCollection::FavoritesFileName();
    const bool existed = XFile::FileExists(name);
    // All three names are checked before the file counts as missing. The loader may still recover
    // the list from .prev or .temp, while the answer Missing leads to first-run defaults.
    if (!existed && !XFile::FileExists(name + L".prev") && !XFile::FileExists(name + L".temp"))
        return TRead::Missing;
    // The stamp is taken before the load, so that a .bad file left by an earlier run is not
    // mistaken for one set aside just now.
    const TSharedFile::Stamp setAside = TSharedFile::StampOf(name + L".bad");
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = CheckAndLoadConfiguration(name);
    }
    catch (const Rtl::Exception &e)
    {
        XLog::Error(kLoadTag, e.ClassName() + L": " + e.Message(), name);
        return TRead::Unreadable;
    }
    // One byte of another encoding must not hide every favourite (nor the older copy stand in for the
    // newest list): the file the loader set aside just now is read again, leniently, and put back.
    if (existed && !(TSharedFile::StampOf(name + L".bad") == setAside))
        if (auto restored = RestoreSetAsideFile(name, kClosingSection))
            ini = std::move(restored);
    // With nothing loaded, a file that was there before or is there now counts as unreadable, so
    // that no defaults are written over it.
    if (!ini)
        return existed || XFile::FileExists(name) ? TRead::Unreadable : TRead::Missing;
    ReadEntries(*ini, into);
    File().Remember();
    return TRead::Loaded;
}

// Reads the file again into the process-wide collection (entries shown elsewhere stay alive). False
// when it cannot be read.
bool Reread()
{
    // Reading into a separate collection leaves the current entries untouched when the read fails.
    TFavoriteCollection fresh;
    switch (ReadFile(fresh))
    {
    case TRead::Unreadable:
        unreadable = true;
        return false;
    case TRead::Missing:
        // ReadFile() remembers the file's stamp only after a load, so the missing file is noted
        // here. The collection then becomes empty, as the file is gone.
        File().Remember();
        break;
    case TRead::Loaded:
        break;
    }
    unreadable = false;
    Collection() = std::move(fresh);
    return true;
}

// "key=value" as the in-memory INI file would store it: no control characters, no blanks at the end.
void AppendValue(std::wstring &text, std::wstring_view key, const std::wstring &value)
{
    text += key;
    text += L'=';
    const size_t start = text.size();
    // Only blanks at the end are cut. The start mark keeps that loop inside this value, so an
    // empty value leaves "key=" intact.
    for (wchar_t ch : value)
        if (ch >= L' ')
            text += ch;
    while (text.size() > start && text.back() == L' ')
        text.pop_back();
    text += L"\r\n";
}

// Writes the new file whole and stamps it through the same handle, so that knowing it after the move
// costs no second look at the disk. Its time is set explicitly: a file system may otherwise set it
// again when the handle closes, and the stamp would no longer match the file.
bool WriteTemporaryFile(const std::wstring &tempName, const std::string &bytes, TSharedFile::Stamp &written)
{
    Rtl::UniqueHandle h(CreateFileW(tempName.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
    {
        XLog::Error(L"SaveFolderConfiguration", L"CreateFile fail", tempName, GetLastError());
        return false;
    }
    DWORD done = 0;
    // A short write counts as a failure too; otherwise a cut-off file could be moved over the good
    // one.
    if (!::WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done != bytes.size())
    {
        XLog::Error(L"SaveFolderConfiguration", L"WriteFile fail", tempName, GetLastError());
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(h.Get(), nullptr, nullptr, &now);
    written = TSharedFile::StampOf(h.Get());
    return true;
}

bool WriteFile()
{
    const std::wstring name = FolderCollection::FavoritesFileName();
    if (name.empty())
    {
        XLog::Error(L"SaveFolderConfiguration", L"No configuration folder");
        return false;
    }
    // A failure here is only logged. If the folder really is not there, creating the temporary
    // file fails next and ends the save.
    if (!XFile::ForceDirectories(FolderConfigurationFolder))
        XLog::Error(L"SaveFolderConfiguration", L"ForceDirectories fail", FolderConfigurationFolder, GetLastError());
    // Every change rewrites the whole file, so its text is built in one pass, byte for byte what the
    // in-memory INI file would write, instead of being parsed into one and serialised again.
    std::wstring text;
    const TFavoriteCollection &c = Collection();
    // The section number is the entry's position. Entries of other types are skipped but still use
    // up their number, so entries 0, 1 and 3 may be written without a 2, which the reader accepts.
    for (int i = 0; i < c.Count(); ++i)
    {
        const TFavorite &f = *c[i];
        if (f.ItemType != ftFavorite && f.ItemType != ftGroup)
            continue;
        text += L"[" + Rtl::IntToStr(i) + L"]\r\n";
        AppendValue(text, L"Path", f.Path);
        AppendValue(text, L"Caption", f.Caption);
        if (f.AsAdmin)
            text += L"AsAdmin=1\r\n";
        if (!f.Params.empty())
            AppendValue(text, L"Params", f.Params);
        text += L"ItemType=" + Rtl::IntToStr(f.ItemType) + L"\r\n";
        text += L"GroupIndex=" + Rtl::IntToStr(f.GroupIndex) + L"\r\n\r\n";
    }
    text += std::wstring(L"[") + kClosingSection + L"]\r\nFinish=Success\r\n\r\n";
    TSharedFile::Stamp written;
    // The text goes to the .temp file first, with a UTF-8 byte order mark in front. The real file
    // is touched only after all bytes are written, so a failed write leaves the old list in place.
    if (!WriteTemporaryFile(name + L".temp", "\xEF\xBB\xBF" + Rtl::ToUtf8(text), written))
        return false;
    if (!FinishSavingConfiguration(name))
        return false;
    // The stamp of our own save is remembered, so the next change does not take it for a foreign
    // one and reread the file. The other program is told only after the file is complete.
    File().Remember(written);
    SendFolderZivuvuruMessage(pcFavoritesSaved, 0, false);
    return true;
}

// One change of the collection: under the file's mutex, on the file's current content, then saved.
// change answers whether it changed anything.
bool Change(const wchar_t *tag, const std::function<bool()> &change)
{
    // Forces the first load before this function takes the lock, as loading takes the lock itself.
    Collection();
    if (FolderCollection::FavoritesFileName().empty())
    {
        XLog::Error(tag, L"No configuration folder");
        return false;
    }
    TSharedFile::Lock lock = File().Acquire();
    if (!lock)
    {
        MessageBeep(MB_ICONHAND);
        return false;
    }
    // A change must start from what is on disk, or saving would wipe out what the other program
    // wrote meanwhile. After a reread the entries are new objects, so change has to look up its
    // entries itself when it runs, not before Change() is called.
    if ((unreadable || File().Changed()) && !Reread())
    {
        XLog::Error(tag, L"Favorites file cannot be read, change refused", File().FileName());
        MessageBeep(MB_ICONHAND);
        return false;
    }
    // A change that answers false must have left the collection as it was, because nothing is
    // saved and no view is told.
    if (!change())
        return false;
    // The lists show the collection as it is now, saved or not.
    const bool saved = WriteFile();
    FolderCollection::OnChanged().Raise();
    return saved;
}

// The entry of the current collection that stands for favorite, which may come from a collection
// read before: a group by its index, a favourite by its path.
TFavoritePtr Resolve(const TFavoritePtr &favorite)
{
    // An entry that is still in the collection is returned as it is. A stale one is matched by
    // group index or path, so a favourite whose path was changed elsewhere is no longer found and
    // gives null.
    if (!favorite)
        return nullptr;
    if (Collection().IndexOf(favorite.get()) >= 0)
        return favorite;
    if (favorite->ItemType == ftGroup)
        return FolderCollection::FindFavoriteGroup(favorite->GroupIndex);
    if (favorite->ItemType == ftFavorite)
        return FolderCollection::FindFavoriteByPath(favorite->Path);
    return nullptr;
}

bool DoMove(const TFavoritePtr &favorite, int newIndex)
{
    TFavoriteCollection &c = Collection();
    const int current = c.IndexOf(favorite.get());
    if (current < 0)
        return false;
    int to;
    // An index outside the list, negative ones included, means the last place.
    if (newIndex < 0 || newIndex >= c.Count())
        to = c.Count() - 1;
    else if (newIndex < current)
        to = newIndex;
    else
        to = newIndex + 1 >= c.Count() ? c.Count() - 1 : newIndex + 1;
    c.Move(current, to);
    return true;
}

bool DoAdd(const std::wstring &rawPath, int index, const std::wstring &rawCaption, const std::wstring &params,
           int groupIndex, bool asAdmin)
{
    // The path is cleaned before the lookup, so that different spellings of one folder are
    // compared in the same form.
    std::wstring path = CleanPath(rawPath);
    TFavoritePtr existing = FolderCollection::FindFavoriteByPath(path);
    if (existing)
    {
        // Without a position, a path that is already there is refused. With one, the existing
        // entry is moved there, and the caption, parameters, group and administrator flag passed
        // in are ignored.
        if (index < 0)
        {
            XLog::Error(L"AddToFavorites", L"Already exists", path);
            return false;
        }
        return DoMove(existing, index);
    }
    std::wstring caption = rawCaption;
    Shl::ShellItem browser;
    FolderCollection::GetPathAndCaption(path, caption, browser);
    // A path without a shell item (a program, a shortcut) numbers its own caption.
    std::wstring base = browser.Valid() ? browser.DisplayName() : std::wstring();
    if (base.empty())
        base = caption;
    // Numbering starts at 2: if "Docs" is taken, "Docs (2)" is tried, then "Docs (3)". The base is
    // the shell's name when there is one, so a taken caption "Work" for the folder Docs also
    // becomes "Docs (2)".
    for (int n = 2; FolderCollection::FindFavoriteByCaption(caption); ++n)
        caption = base + L" (" + Rtl::IntToStr(n) + L")";
    auto f = std::make_shared<TFavorite>(DropControlCharacters(caption), DropControlCharacters(path),
                                         DropControlCharacters(params));
    f->GroupIndex = groupIndex;
    f->AsAdmin = asAdmin;
    TFavoriteCollection &c = Collection();
    // Any other index, the count itself included, appends the entry.
    if (index >= 0 && index < c.Count())
        c.Insert(index, std::move(f));
    else
        c.Add(std::move(f));
    return true;
}

// Deletes a group that has no favourites left and answers true only when it did. A group that
// still has members is left alone without an error, so callers may ask after each removal.
bool DoCheckToRemoveGroup(const TFavoritePtr &item)
{
    constexpr wchar_t tag[] = L"CheckToRemoveFavoriteGroup";
    if (!item)
    {
        XLog::Error(tag, L"not Assigned(Item)");
        return false;
    }
    if (item->GroupIndex <= 0)
    {
        XLog::Error(tag, L"GroupIndex = 0", item->Caption);
        return false;
    }
    if (item->ItemType != ftGroup)
    {
        XLog::Error(tag, L"Try to remove non group", item->Caption);
        return false;
    }
    TFavoriteCollection &c = Collection();
    for (const TFavoritePtr &f : c)
        if (f->ItemType == ftFavorite && f->GroupIndex == item->GroupIndex)
            return false;
    const int index = c.IndexOf(item.get());
    if (index < 0)
        return false;
    c.Delete(index);
    return true;
}

bool DoRemove(const TFavoritePtr &favorite)
{
    TFavoriteCollection &c = Collection();
    const int index = favorite ? c.IndexOf(favorite.get()) : -1;
    if (index < 0)
    {
        XLog::Error(L"RemoveFromFavorites", L"Not found", favorite ? favorite->Caption : std::wstring());
        return false;
    }
    if (favorite->ItemType == ftGroup)
    {
        // Hidden members would be lost to the user yet still fill the file: they go to the top level.
        for (const TFavoritePtr &f : c)
            if (f->ItemType == ftFavorite && f->GroupIndex == favorite->GroupIndex)
                f->GroupIndex = 0;
        c.Delete(index);
    }
    else if (favorite->GroupIndex <= 0)
        c.Delete(index);
    else
    {
        // Taking out the last member takes out its group as well. The answer of the check is not
        // needed, since removing the favourite is already a change to save.
        TFavoritePtr group = FolderCollection::FindFavoriteGroup(favorite->GroupIndex);
        c.Delete(index);
        DoCheckToRemoveGroup(group);
    }
    return true;
}

std::wstring LegacyKey()
{
    // The override is set only by SetLegacyKey(); an empty one means the normal key.
    return legacyKeyOverride.empty() ? std::wstring(kLegacyKey) : legacyKeyOverride;
}

// When known is set it decides and csidl is not used; when it is null, csidl names the folder.
struct TDefaultFolder
{
    const wchar_t *name;
    int csidl;
    const KNOWNFOLDERID *known;
};

Shl::ShellItem DefaultFolderItem(const TDefaultFolder &folder)
{
    if (!folder.known)
        return Shl::ShellItem::FromCsidl(folder.csidl);
    Shl::Pidl pidl;
    // A failure leaves an empty identifier list, so the item is not valid and the caller skips the
    // folder.
    if (FAILED(SHGetKnownFolderIDList(*folder.known, KF_FLAG_DEFAULT, nullptr, pidl.Put())))
        pidl.Reset();
    return Shl::ShellItem(std::move(pidl));
}

void AddDefaultShellFolders()
{
    static const TDefaultFolder folders[] = {
        {L"SF_DESKTOP", CSIDL_DESKTOP, nullptr},   {L"SF_DOWNLOADS", 0, &FOLDERID_Downloads},
        {L"SF_PERSONAL", CSIDL_PERSONAL, nullptr}, {L"SF_MYPICTURES", CSIDL_MYPICTURES, nullptr},
        {L"SF_MY_MUSIC", CSIDL_MYMUSIC, nullptr},  {L"SF_MY_VIDEOS", CSIDL_MYVIDEO, nullptr},
        {L"SF_LIBRARIES", 0, &FOLDERID_Libraries}, {L"SF_BITBUCKET", CSIDL_BITBUCKET, nullptr},
    };
    for (const TDefaultFolder &folder : folders)
    {
        const Shl::ShellItem item = DefaultFolderItem(folder);
        std::wstring path;
        if (item.Valid())
        {
            const std::wstring fullPath = item.FileSystemPath();
            XLog::Info(L"Add", L"DisplayPath=" + item.DisplayPath() + L" DisplayName=" + item.DisplayName() +
                                   L" Name=" + folder.name + L" Path=" + fullPath);
            // Folders without a place in the file system are stored under their display path.
            path = fullPath.empty() ? item.DisplayPath() : fullPath;
        }
        if (path.empty())
        {
            XLog::Error(L"LoadFolderConfiguration.Add", L"FullPath failed", folder.name);
            continue;
        }
        if (!IsFolderPath(path))
            continue;
        path = CleanPath(path);
        // Checking here first keeps DoAdd() from logging an error when two of the folders share
        // one path. Saved searches are left out.
        if (Rtl::LowerCase(Rtl::ExtractFileExt(path)) != L".search-ms" && !FolderCollection::FindFavoriteByPath(path))
            DoAdd(path, -1, {}, {}, 0, false);
    }
}

void AddDefaultLinks()
{
    if (LinksFolder.empty())
        return;
    const std::wstring folder = Rtl::WithTrailingBackslash(LinksFolder);
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"*.lnk").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::wstring arguments, workingDirectory, target;
        GetShortcutPath(folder + data.cFileName, arguments, workingDirectory, target);
        target = CleanPath(target);
        if (FolderCollection::FindFavoriteByPath(target))
            continue;
        std::wstring caption = data.cFileName;
        // Cuts the four characters of ".lnk": "Desktop.lnk" has 11 characters, so "Desktop" with 7
        // remains. A shorter name becomes empty and is skipped below.
        caption.resize(caption.size() > 4 ? caption.size() - 4 : 0);
        if (caption.empty() || target.empty())
            continue;
        auto f = std::make_shared<TFavorite>(caption, target, arguments);
        // The entry is added directly, so the link's own name stays the caption even if another
        // favourite has it. The unforced test does not wake a sleeping disk: such a target counts
        // as existing unless a stored answer says otherwise.
        if (f->IsExists(false))
            Collection().Add(std::move(f));
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

void AddDefaultDrives()
{
    wchar_t buffer[512] = {};
    const DWORD length = GetLogicalDriveStringsW(ARRAYSIZE(buffer) - 1, buffer);
    if (length == 0 || length >= ARRAYSIZE(buffer))
    {
        XLog::Error(kLoadTag, L"GetLogicalDriveStrings fail", {}, GetLastError());
        return;
    }
    for (const wchar_t *root = buffer; *root; root += wcslen(root) + 1)
    {
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_CDROM)
            DoAdd(std::wstring(root, 2), -1, {}, {}, 0, false);
    }
}

// The order of the steps is the order the user sees. DoAdd() refuses a path that an earlier step
// has added. The program names are joined directly to the Windows path, which therefore must end
// in a backslash.
void BuildFirstRunDefaults()
{
    AddDefaultShellFolders();
    AddDefaultLinks();
    DoAdd(L"", -1, {}, {}, 0, false);
    AddDefaultDrives();
    const std::wstring windows = XFile::GetWindowsPath();
    DoAdd(windows + L"notepad.exe", -1, L"Notepad", {}, 0, false);
    DoAdd(windows + L"System32\\calc.exe", -1, L"Calculator", {}, 0, false);
}

} // namespace

TFavorite::TFavorite(std::wstring ACaption, std::wstring APath, std::wstring AParams)
    : Caption(std::move(ACaption)), Path(std::move(APath)), Params(std::move(AParams))
{
}

// The answer is kept in the entry after the first real look at the disk. With force the disk is
// asked again, awake or not, and the shared answer is replaced. An answer given for a sleeping
// disk is not kept, so a later call asks again.
bool TFavorite::IsFolder(bool force)
{
    if (IsFolderExtracted && !force)
        return FIsFolder;
    if (force || !DiskSleeps(Path))
    {
        FIsFolder = Path.empty() || IsFolderPath(Path);
        IsFolderExtracted = true;
        StoreAnswer(FolderCache(), Path, FIsFolder, force);
        return FIsFolder;
    }
    // A sleeping disk is not woken for a menu: the last answer, or a guess from the name.
    if (const bool *cached = CachedAnswer(FolderCache(), Path))
        return *cached;
    // The length includes the dot. "report.docx" has an extension of 5 and is taken for a file;
    // "Projects" with 0, or "data.backup" with 7, is taken for a folder.
    const size_t extension = Rtl::ExtractFileExt(Path).size();
    return !(extension >= 2 && extension <= 6);
}

// Works as IsFolder() does, with a cache of its own. Workspaces, menus and groups have no path to
// look for and always answer false, even with force.
bool TFavorite::IsExists(bool force)
{
    if (ItemType == ftWorkspace || ItemType == ftMenu || ItemType == ftGroup)
        return false;
    if (IsExistsExtracted && !force)
        return FIsExists;
    if (force || !DiskSleeps(Path))
    {
        FIsExists = IsFolder(force) || IsFilePath(Path);
        IsExistsExtracted = true;
        StoreAnswer(ExistenceCache(), Path, FIsExists, force);
        return FIsExists;
    }
    const bool *cached = CachedAnswer(ExistenceCache(), Path);
    // With no stored answer an entry on a sleeping disk counts as existing, so it is not shown as
    // missing merely because the disk is asleep.
    return cached ? *cached : true;
}

// Lets a new entry object take over what an older one for the same path found out, without asking
// the disk again. Only answers still unknown here are filled in, and the paths must match exactly,
// case included.
void TFavorite::TakeKnownAnswers(const TFavorite &other)
{
    if (Path != other.Path)
        return;
    if (!IsFolderExtracted && other.IsFolderExtracted)
    {
        FIsFolder = other.FIsFolder;
        IsFolderExtracted = true;
    }
    if (!IsExistsExtracted && other.IsExistsExtracted)
    {
        FIsExists = other.FIsExists;
        IsExistsExtracted = true;
    }
}

bool TFavorite::IsOpenSaveDialogFriendly(TWindowType windowType)
{
    if (ItemType == ftWorkspace || ItemType == ftMenu)
        return false;
    // A group fits when at least one member does, so an empty group never fits. Leaving other
    // groups out of the loop keeps this call from going deeper than one level.
    if (ItemType == ftGroup)
    {
        // Members carry the group's index; the members decide, each under the same dialog's rule.
        for (const TFavoritePtr &member : FolderCollection::GetFavoriteCollection())
            if (member.get() != this && member->GroupIndex == GroupIndex && member->ItemType != ftGroup &&
                member->ItemType != ftWorkspace && member->ItemType != ftMenu &&
                member->IsOpenSaveDialogFriendly(windowType))
                return true;
        return false;
    }
    if (Path.empty() || !IsFolder(false))
        return false;
    const std::wstring lower = Rtl::LowerCase(Path);
    // Archives are refused both as the folder itself, D:\a.zip, and anywhere above it,
    // D:\a.zip\docs.
    if (lower.find(L".zip\\") != std::wstring::npos || Rtl::LowerCase(Rtl::ExtractFileExt(Path)) == L".zip")
        return false;
    if (IsSpecialFolderName(Path))
        return false;
    // The installer's folder dialog takes drive paths only.
    if (windowType == wtBrowseFolderInno && (Path.size() < 2 || Path[1] != L':'))
        return false;
    return true;
}

// Compares object identity, not content: an equal entry from an earlier read of the file is not
// found. Null gives -1 too as long as no empty pointer was added.
int TFavoriteCollection::IndexOf(const TFavorite *favorite) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == favorite)
            return static_cast<int>(i);
    return -1;
}

void TFavoriteCollection::Add(TFavoritePtr favorite)
{
    items_.push_back(std::move(favorite));
}

void TFavoriteCollection::Insert(int index, TFavoritePtr favorite)
{
    // A position out of range is drawn to the nearest end instead of failing.
    items_.insert(items_.begin() + std::clamp(index, 0, Count()), std::move(favorite));
}

// The index is not checked, so callers have to pass one that exists, as IndexOf() gives.
void TFavoriteCollection::Delete(int index)
{
    items_.erase(items_.begin() + index);
}

// The target position counts after the entry was taken out. In A B C D, moving 0 to 2 leaves B C D
// and then gives B C A D. from must exist; to is clamped.
void TFavoriteCollection::Move(int from, int to)
{
    TFavoritePtr item = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + std::clamp(to, 0, Count()), std::move(item));
}

void TFavoriteCollection::Clear()
{
    items_.clear();
}

namespace FolderCollection
{

std::wstring FavoritesFileName()
{
    return FolderConfigurationFolder.empty() ? std::wstring()
                                             : Rtl::WithTrailingBackslash(FolderConfigurationFolder) + kFileName;
}

TChangeEvent &OnChanged()
{
    static TChangeEvent changed;
    return changed;
}

TFavoriteCollection &GetFavoriteCollection()
{
    if (!collection)
    {
        // Reachable while it loads: the defaults are added through the routines that look it up.
        collection = std::make_unique<TFavoriteCollection>();
        LoadFolderConfiguration();
    }
    return *collection;
}

// Fills the collection from the first source that works: the file, the old registry values, then
// the defaults. An unreadable file stops the search with an empty collection and sets unreadable,
// which makes Change() try the file again before any edit.
void LoadFolderConfiguration()
{
    TFavoriteCollection &c = Collection();
    c.Clear();
    unreadable = false;
    if (FavoritesFileName().empty())
    {
        XLog::Error(kLoadTag, L"No configuration folder");
        return;
    }
    // Held also while the defaults are built, so the other program cannot build them at the same time.
    TSharedFile::Lock lock = File().Acquire();
    TRead read = ReadFile(c);
    // The import only writes a new favorites file; the entries reach the collection through the
    // same reading code as any other file.
    if (read == TRead::Missing && ImportLegacyFavorites())
        read = ReadFile(c);
    if (read == TRead::Unreadable)
    {
        // The user's file is still there (or set aside): no defaults over it or in its place.
        unreadable = true;
        return;
    }
    if (read == TRead::Loaded)
        return;
    File().Remember();
    BuildFirstRunDefaults();
    // The defaults are saved at once, so the next start reads them like a list of the user's own.
    // An empty result is not written, and building is tried again at the next load.
    if (c.Count() > 0)
        WriteFile();
}

// Saves by way of a change that alters nothing. If the file was changed elsewhere, Change() first
// replaces the collection with the file's content, so an edit made directly in memory would be
// lost; ChangeFavorite() is the way to edit an entry.
bool SaveFolderConfiguration()
{
    return Change(L"SaveFolderConfiguration", [] { return true; });
}

// Does nothing before the first use, since that will read the file anyway. An unreadable file is
// tried again even when its stamp has not changed.
void ReloadFavorites()
{
    if (!collection)
    {
        XLog::Info(L"ReloadFavorites", L"Not loaded");
        return;
    }
    TSharedFile::Lock lock = File().Acquire();
    if (!unreadable && !File().Changed())
    {
        XLog::Info(L"ReloadFavorites", L"Unchanged");
        return;
    }
    XLog::Info(L"ReloadFavorites", L"Changed");
    // Rows and editors that show an old entry keep it; the rest goes once the lists are rebuilt.
    TFavoriteCollection old = std::move(*collection);
    *collection = TFavoriteCollection();
    LoadFolderConfiguration();
    OnChanged().Raise();
}

// Ignores case but does not clean the path, so callers clean it first. Groups are never returned,
// although their empty path would match an empty search.
TFavoritePtr FindFavoriteByPath(const std::wstring &path)
{
    const std::wstring lower = Rtl::LowerCase(path);
    // Lower-casing keeps the length: only a path as long is lower-cased (a menu asks at every showing).
    for (const TFavoritePtr &f : Collection())
        if (f->ItemType == ftFavorite && f->Path.size() == path.size() && Rtl::LowerCase(f->Path) == lower)
            return f;
    return nullptr;
}

// Looks at favourites only, so a group may have the same caption as a favourite.
TFavoritePtr FindFavoriteByCaption(const std::wstring &caption)
{
    const std::wstring lower = Rtl::LowerCase(caption);
    for (const TFavoritePtr &f : Collection())
        if (f->ItemType == ftFavorite && Rtl::LowerCase(f->Caption) == lower)
            return f;
    return nullptr;
}

TFavoritePtr FindFavoriteGroup(int groupIndex)
{
    for (const TFavoritePtr &f : Collection())
        if (f->ItemType == ftGroup && f->GroupIndex == groupIndex)
            return f;
    return nullptr;
}

std::vector<TFavoritePtr> GetFavoriteGroups()
{
    std::vector<TFavoritePtr> groups;
    for (const TFavoritePtr &f : Collection())
        if (f->ItemType == ftGroup)
            groups.push_back(f);
    return groups;
}

// Turns a path into the form to store, fills in an empty caption and hands out the shell item if
// there is one. A caption that the caller gave is kept. The computer's name is turned into an
// empty path, which stands for the computer folder.
void GetPathAndCaption(std::wstring &path, std::wstring &caption, Shl::ShellItem &browser)
{
    browser = Shl::ShellItem();
    if (!path.empty() && Rtl::SameText(path, GetMyComputerName()))
        path.clear();
    const std::wstring extension = Rtl::LowerCase(Rtl::ExtractFileExt(path));
    if (extension == L".lnk" || extension == L".exe")
    {
        // Programs and shortcuts get their file name without the four characters of the extension:
        // "setup.exe" gives "setup". The return below leaves browser empty, which DoAdd() takes as
        // the sign to number the given caption.
        if (caption.empty())
        {
            caption = Rtl::ExtractFileName(path);
            caption.resize(caption.size() > 4 ? caption.size() - 4 : 0);
        }
        return;
    }
    Shl::ShellItem item;
    if (path.empty())
        browser = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
    else if (GetSpecialFolderIdList(path, item))
    {
        browser = item;
        const std::wstring itemPath = GetItemIdListPath(item);
        // A difference in case alone leaves the caller's spelling as it is.
        if (!SamePath(itemPath, path))
            path = itemPath;
        if (path.empty())
            path = item.DisplayPath();
        path = CleanPath(path);
    }
    else if (!IsSpecialFolderName(path))
    {
        // To Windows "C:" means the current folder of that drive, so the root is looked up with a
        // backslash. The stored path stays "C:".
        const bool bareDrive = path.size() == 2 && path[1] == L':';
        browser = Shl::ShellItem::Parse(bareDrive ? path + L"\\" : path);
        if (!browser.Valid() && IsFixedDrivePath(path))
            XLog::Error(L"GetPathAndCaption", L"TShellBrowser.Create fail", path);
    }
    else if (caption.empty())
        caption = path;
    // The caption falls back from the shell's name to the last part of the path, and then to the
    // whole path when that part is empty, as it is for a root.
    if (caption.empty() && browser.Valid())
        caption = browser.DisplayName();
    if (caption.empty())
        caption = Rtl::ExtractFileName(path);
    if (caption.empty())
        caption = path;
}

// False can also mean that the entry is in the list but could not be saved; Change() tells the
// views in that case as well.
bool AddToFavorites(const std::wstring &path, int index, const std::wstring &caption, const std::wstring &params,
                    int groupIndex, bool asAdmin)
{
    return Change(L"AddToFavorites", [&] { return DoAdd(path, index, caption, params, groupIndex, asAdmin); });
}

bool MoveFavorite(const TFavoritePtr &favorite, int newIndex)
{
    // Resolve() may give null for an entry that is gone; DoMove() then finds no position and
    // changes nothing.
    return Change(L"MoveFavorite", [&] { return DoMove(Resolve(favorite), newIndex); });
}

bool RemoveFromFavorites(const TFavoritePtr &favorite)
{
    return Change(L"RemoveFromFavorites", [&] {
        TFavoritePtr current = Resolve(favorite);
        // The caller's pointer is passed on when nothing matches, so that DoRemove() can log its
        // caption. It is not in the collection, so nothing is removed.
        return DoRemove(current ? current : favorite);
    });
}

// Null means the change was refused before it began. A group that was added but not saved is still
// returned.
TFavoritePtr CreateFavoriteGroup(const std::wstring &caption)
{
    TFavoritePtr group;
    Change(L"CreateFavoriteGroup", [&] {
        // The new index is one above the highest in use: groups 1 and 4 give 5, not the free 2.
        int highest = 0;
        for (const TFavoritePtr &f : Collection())
            if (f->ItemType == ftGroup)
                highest = std::max(highest, f->GroupIndex);
        group = std::make_shared<TFavorite>(DropControlCharacters(caption), L"", L"");
        group->ItemType = ftGroup;
        group->GroupIndex = highest + 1;
        Collection().Add(group);
        return true;
    });
    return group;
}

void CheckToRemoveFavoriteGroup(const TFavoritePtr &item)
{
    Change(L"CheckToRemoveFavoriteGroup", [&] {
        TFavoritePtr current = Resolve(item);
        return DoCheckToRemoveGroup(current ? current : item);
    });
}

// Puts a favourite back on the top level, and deletes its group if it was the last member.
void RemoveItemFromFavoriteGroup(const TFavoritePtr &favorite)
{
    constexpr wchar_t tag[] = L"RemoveItemFromFavoriteGroup";
    Change(tag, [&] {
        TFavoritePtr f = Resolve(favorite);
        if (!f)
        {
            XLog::Error(tag, L"Not found", favorite ? favorite->Caption : std::wstring());
            return false;
        }
        if (f->ItemType == ftGroup)
        {
            XLog::Error(tag, L"Try to remove group", f->Caption);
            return false;
        }
        if (f->GroupIndex <= 0)
        {
            XLog::Error(tag, L"GroupIndex = 0", f->Caption);
            return false;
        }
        TFavoritePtr group = FindFavoriteGroup(f->GroupIndex);
        // The index has to be cleared before the check, or the favourite would still count as a
        // member and keep the group alive.
        f->GroupIndex = 0;
        if (group)
            DoCheckToRemoveGroup(group);
        else
            XLog::Error(tag, L"Group was not found", f->Caption);
        return true;
    });
}

void AddItemToFavoriteGroup(const TFavoritePtr &favorite, const TFavoritePtr &target)
{
    constexpr wchar_t tag[] = L"AddItemToFavoriteGroup";
    Change(tag, [&] {
        TFavoritePtr f = Resolve(favorite);
        TFavoritePtr group = Resolve(target);
        if (!f || !group)
        {
            XLog::Error(tag, L"Not found", favorite ? favorite->Caption : std::wstring());
            return false;
        }
        if (f->ItemType == ftGroup)
        {
            XLog::Error(tag, L"Already group", f->Caption);
            return false;
        }
        // Being in another group is logged but does not stop the move; the new index simply
        // replaces the old one.
        if (f->GroupIndex > 0)
            XLog::Error(tag, L"Already in group", f->Caption);
        f->GroupIndex = group->GroupIndex;
        return true;
    });
}

// change gets the current entry, which may be another object than favorite, so it must edit the
// one passed in. The texts are cleaned afterwards, because a line break in one of them would split
// its line in the file.
bool ChangeFavorite(const TFavoritePtr &favorite, const std::function<void(TFavorite &)> &change)
{
    return Change(L"ChangeFavorite", [&] {
        TFavoritePtr f = Resolve(favorite);
        if (!f)
        {
            XLog::Error(L"ChangeFavorite", L"Not found", favorite ? favorite->Caption : std::wstring());
            return false;
        }
        change(*f);
        f->Caption = DropControlCharacters(f->Caption);
        f->Path = DropControlCharacters(f->Path);
        f->Params = DropControlCharacters(f->Params);
        return true;
    });
}

// Splits at the last dollar sign: "D:\Docs$2" gives "D:\Docs" and 2, and "a$b$1" gives "a$b" and
// 1. Without a dollar, or with one at the very end, the text stays whole and n is 0.
void SplitLegacyValue(const std::wstring &text, int &n, std::wstring &rest)
{
    rest = text;
    n = 0;
    const size_t dollar = text.rfind(L'$');
    if (dollar == std::wstring::npos || dollar + 1 == text.size())
        return;
    rest = text.substr(0, dollar);
    n = Rtl::StrToIntDef(std::wstring_view(text).substr(dollar + 1), 0);
}

// Copies the names and texts out of the registry in the order they are listed, which matters
// because a submenu's entries are found by their place after it. False means no key or nothing
// usable.
bool ImportLegacyFavorites()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, LegacyKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::vector<std::wstring> names, values;
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, &longestData,
                         nullptr, nullptr) == ERROR_SUCCESS)
    {
        // The name buffer has room for the ending zero, which the longest length does not count.
        // The data buffer keeps one spare character that the call is not told about.
        std::wstring name(longestName + 1, L'\0');
        std::vector<BYTE> data(longestData + sizeof(wchar_t));
        for (DWORD i = 0; i < count; ++i)
        {
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size() - sizeof(wchar_t));
            DWORD type = 0;
            if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
                continue;
            std::wstring value;
            if (type == REG_SZ || type == REG_EXPAND_SZ)
            {
                value.assign(reinterpret_cast<const wchar_t *>(data.data()), size / sizeof(wchar_t));
                // Stored strings may end in one zero, several or none, so they are stripped here.
                // A value that is not text stays empty but keeps its place beside its name.
                while (!value.empty() && value.back() == L'\0')
                    value.pop_back();
            }
            names.emplace_back(name.c_str(), nameLength);
            values.push_back(std::move(value));
        }
    }
    RegCloseKey(key);
    return ConvertLegacyFavorites(names, values);
}

// The name holds the path and the value the caption. "Submenu1" with "Work", then "D:\Docs$2" with
// "Docs", gives group 1 in section 0 and a favourite with group index 1 in section 1. A following
// "E:\Old$1" lands on the top level.
bool ConvertLegacyFavorites(const std::vector<std::wstring> &names, const std::vector<std::wstring> &values)
{
    const std::wstring fileName = FavoritesFileName();
    if (fileName.empty())
        return false;
    Rtl::MemIniFile ini;
    int section = -1, group = 0;
    bool written = false;
    for (size_t k = 0; k < names.size(); ++k)
    {
        int n = 0;
        std::wstring text;
        const std::wstring value = k < values.size() ? values[k] : std::wstring();
        if (names[k].starts_with(L"Submenu"))
        {
            // A submenu counts only if the next name ends in "$2". One that is last or has no such
            // entry after it is dropped, and uses up neither a section number nor a group index.
            if (k + 1 == names.size())
                continue;
            SplitLegacyValue(names[k + 1], n, text);
            if (n != 2)
                continue;
            const std::wstring s = Rtl::IntToStr(++section);
            ++group;
            SplitLegacyValue(value, n, text);
            ini.WriteString(s, L"Caption", DropControlCharacters(text));
            ini.WriteString(s, L"Path", L"");
            ini.WriteInteger(s, L"ItemType", ftGroup);
            ini.WriteInteger(s, L"GroupIndex", group);
            continue;
        }
        const std::wstring s = Rtl::IntToStr(++section);
        SplitLegacyValue(value, n, text);
        ini.WriteString(s, L"Caption", DropControlCharacters(text));
        SplitLegacyValue(names[k], n, text);
        ini.WriteString(s, L"Path", DropControlCharacters(CleanPath(text)));
        ini.WriteInteger(s, L"ItemType", ftFavorite);
        ini.WriteInteger(s, L"GroupIndex", n == 2 ? group : 0);
        written = true;
    }
    ini.WriteString(kClosingSection, L"Finish", L"Success");
    // Without a single favourite no file is written, so the caller goes on to build the defaults.
    if (!written)
        return false;
    XFile::ForceDirectories(FolderConfigurationFolder);
    try
    {
        // Saved in the same two steps as WriteFile(): a whole .temp file with the closing section,
        // which then takes the place of the real one.
        ini.SaveToFile(fileName + L".temp");
    }
    catch (const Rtl::Exception &e)
    {
        XLog::Error(L"ConvertLegacyFavorites", e.ClassName() + L": " + e.Message(), fileName);
        return false;
    }
    if (!FinishSavingConfiguration(fileName))
        return false;
    File().Remember();
    SendFolderZivuvuruMessage(pcFavoritesSaved, 0, false);
    return true;
}

} // namespace FolderCollection

namespace FolderCollectionTesting
{

// Brings the module back to its state before the first load, so the next lookup reads the file
// again. The registry key and disk sleep overrides stay as they were set.
void Reset()
{
    collection.reset();
    unreadable = false;
    ExistenceCache().clear();
    FolderCache().clear();
    sharedFile.SetFileName(L"");
    sharedFile.Forget();
}

// An empty subKey brings back the normal key.
void SetLegacyKey(const std::wstring &subKey)
{
    legacyKeyOverride = subKey;
}

// A null function brings back the real disk test.
void SetDiskSleep(std::function<bool(const std::wstring &path)> sleeping)
{
    diskSleepOverride = std::move(sleeping);
}

} // namespace FolderCollectionTesting
