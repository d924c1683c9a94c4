/*
 * Keeps two collections in memory, the named filters of filters.ini and the per-folder view
 * settings of individual.ini, and hands callers a folder's settings with its filter already
 * resolved. Both are loaded on first use, and loading the folder entries pulls in the filters,
 * because a stored entry holds only a filter's index. Changes set a modified flag per collection,
 * and the save functions do nothing while that flag is clear. An entry equal to the defaults is
 * normally not kept, so a change of the defaults or a deleted filter runs over all entries and
 * rewrites the file. DeInitIndividualSettings writes what is pending and drops both collections.
 */
#include "Zivuvuru/Settings/IndividualSettings.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>

#include "Common/CombinedCaptions.h"
#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Zivuvuru/Settings/Common.h"

namespace
{

constexpr wchar_t kFiltersFileName[] = L"filters.ini";
constexpr wchar_t kIndividualFileName[] = L"individual.ini";
// Its name is no number, so the section loops of both loads pass over it like any other
// non-numeric section.
constexpr wchar_t kClosingSection[] = L"IntegrityCheckingSignature";
// The sort text of a view that had no sort column: it means the default.
constexpr wchar_t kEmptySortColumn[] = L"{00000000-0000-0000-0000-000000000000} 0DRCTN=0";
// The view code of the seed entry: medium icons.
constexpr int kSeedViewStyle = 4000;

using TIndividualSettingsMap = std::map<std::wstring, TIndividualSettings>;

// Null means not loaded yet; GetFilters loads on that sign, and SaveFilters returns without
// writing.
std::unique_ptr<TFilters> filters;
// The highest index ever given out, not the highest in use. It is stored in the file so that
// deleting the last filter does not free its number for a new one.
int maxFilterIndex = 0;
bool filtersModified = false;
// filters.ini is there but could not be read: the defaults stand in for it, so a folder's filter
// missing from them is not known to be gone.
bool filtersUnread = false;

// Keyed by the lower-cased folder path. Null means not loaded, which is different from an empty
// map: an empty map is still written when modified.
std::unique_ptr<TIndividualSettingsMap> individualSettings;
bool individualModified = false;

// Zero means that nothing is injected and the clock is used, so day 0 itself cannot be injected.
double injectedToday = 0;

// Days since 30 December 1899 of a calendar date (proleptic Gregorian).
double DateOf(int year, unsigned month, unsigned day)
{
    // The year is counted from March, so that a leap day comes last and shifts no month after it:
    // January 1970 is handled as month 10 of year 1969, with March as month 0.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // The term (153 * m + 2) / 5 gives the days before month m counted from March: 0 for March, 31
    // for April, 61 for May. For 1 January m is 10, which gives 306.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1 January 1970 the era is 4 and the day of era
    // 135080, so 584388 + 135080 - 719468 gives 0.
    const long long daysSince1970 = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    // 1 January 1970 is day 25569 when counted from 30 December 1899.
    return static_cast<double>(daysSince1970 + 25569);
}

double Today()
{
    if (injectedToday != 0)
        return injectedToday;
    // Local time, so the day changes at the user's midnight; the time of day is dropped and the
    // result is a whole number.
    SYSTEMTIME now;
    GetLocalTime(&now);
    return DateOf(now.wYear, now.wMonth, now.wDay);
}

// A date as the file holds it: a plain decimal number with "." whatever the user's locale.
std::wstring DateToText(double date)
{
    char buffer[32];
    // to_chars ignores the locale and writes the shortest text that reads back as the same value,
    // which 32 characters can hold for any double.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, date);
    return ec == std::errc() ? std::wstring(buffer, end) : L"0";
}

// The reverse of DateToText. The whole trimmed text must be a number: "45000" gives 45000, while
// an empty text or "45000x" gives 0, the value that SaveIndividualSettings treats as no date.
double TextToDate(const std::wstring &text)
{
    const std::string narrow = Rtl::ToUtf8(Rtl::Trim(text));
    double value = 0;
    auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return ec == std::errc() && end == narrow.data() + narrow.size() ? value : 0;
}

std::wstring FileOf(const wchar_t *name)
{
    return ZivuvuruConfigurationFolder + name;
}

// A save cut short between its two moves leaves only the ".temp" or ".prev" copy, which the load
// puts back; so these count as the file too.
bool ConfigurationExists(const std::wstring &fileName)
{
    return XFile::FileExists(fileName) || XFile::FileExists(fileName + L".temp") ||
           XFile::FileExists(fileName + L".prev");
}

// Null stands for both a missing and an unreadable configuration, and only the second is logged. A
// caller that must tell them apart has to ask for the file itself, as LoadFilters does.
std::unique_ptr<Rtl::MemIniFile> LoadConfiguration(const wchar_t *tag, const std::wstring &fileName)
{
    if (!ConfigurationExists(fileName))
        return nullptr;
    try
    {
        return CheckAndLoadConfiguration(fileName);
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Load fail", fileName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        return nullptr;
    }
}

// Writes the image, closed by the signature section, through the crash-safe save.
void SaveConfiguration(const wchar_t *tag, const std::wstring &fileName, Rtl::MemIniFile &ini)
{
    if (!XFile::ForceDirectories(ZivuvuruConfigurationFolder))
    {
        XLog::Error(tag, L"ForceDirectories fail", ZivuvuruConfigurationFolder, GetLastError());
        return;
    }
    // The image is first written whole under another name, so a failed write returns with the file
    // in place untouched.
    const std::wstring tempName = fileName + L".temp";
    ini.WriteString(kClosingSection, L"Finish", L"Success");
    try
    {
        ini.SaveToFile(tempName);
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Write fail", tempName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        return;
    }
    FinishSavingConfiguration(fileName, tempName);
}

// Fills the collection that LoadFilters has just created; the pointer must be set before the call.
// The filters get the indexes 1 to 4, and the next one added by the user gets 5.
void AddDefaultFilters()
{
    const struct
    {
        const wchar_t *name;
        const wchar_t *masks;
    } defaults[] = {
        {L"Video", L"*.avi;*.mkv;*.mp4;*.mov;*.wmv;*.flv;*.divx;*.ts;*.mpeg;*.vob;*.3gp;*.webm;*.flv;*.mpg;*.mp4"},
        {L"Audio", L"*.mp3;*.wav;*.flac;*.ape;*.3gp;*.amr;*.m4a;*.m4p;*.ogg;*.oga;*.ra;*.rm;*.wv;*.wma"},
        {L"Images", L"*.jpg;*.jpeg;*.png;*.tiff;*.gif;*.bmp;*.webp;*.psd;*.svg;*.psp;*.tga;*.ai;*.cdr"},
        {L"Documents",
         L"*.doc;*.docx;*.txt;*.rtf;*.xls;*xlsx;*.odt;*.ods;*.pdf;*.djvu;*.mobi;*.epub;*.fb2;*.ppt;*.pptx"},
    };
    int index = 0;
    for (const auto &d : defaults)
    {
        TFilter filter;
        filter.Index = ++index;
        filter.Name = d.name;
        filter.IncludeFilter = d.masks;
        filter.ShowHiddenFiles = DefaultShowHiddenFiles;
        (*filters)[filter.Index] = filter;
    }
    maxFilterIndex = index;
}

// The collection, loaded when a caller needs it before any pane asked for a folder.
void LoadIndividualSettings();
// Code that needs the collection to exist goes through here; the reference is good until the
// collection is reset or loaded again.
TIndividualSettingsMap &Individual()
{
    if (!individualSettings)
        LoadIndividualSettings();
    return *individualSettings;
}

// The key of a folder: its path lower-cased; a shell-namespace path stands for the view's folder.
std::wstring SettingsKey(const std::wstring &path, const Shl::ShellItem &viewFolder)
{
    std::wstring key = path;
    // Only a path that is neither a UNC path nor holds ":\" is replaced, and only when there is a
    // view folder to ask. "C:\Docs" simply becomes "c:\docs", and an empty path keeps the empty
    // key.
    if (!key.empty() && !key.starts_with(L"\\\\") && key.find(L":\\") == std::wstring::npos && viewFolder.Valid())
        key = GetItemIdListFileSystemPath(viewFolder);
    return Rtl::LowerCase(key);
}

// The positions i of the section's "...-i" keys, ascending. A command count bounds nothing by
// itself: a damaged count near 2^31 must not mean as many lookups, nor must one far key.
std::set<int> CommandPositions(const Rtl::MemIniFile &ini, const std::wstring &section)
{
    Rtl::StringList keys;
    ini.ReadSection(section, keys);
    std::set<int> positions;
    for (size_t k = 0; k < keys.Count(); ++k)
    {
        const std::wstring &key = keys[k];
        // The number follows the last dash: "CommandCaption-3" gives 3, and "CommandCount" has no
        // dash and is passed over. The several keys of one command give the same position, which
        // the set holds once.
        const size_t dash = key.rfind(L'-');
        int position;
        if (dash != std::wstring::npos && Rtl::StartsText(L"Command", key) &&
            Rtl::TryStrToInt(std::wstring_view(key).substr(dash + 1), position) && position >= 0)
            positions.insert(position);
    }
    return positions;
}

void LoadIndividualSettings()
{
    constexpr wchar_t tag[] = L"LoadIndividualSettings";
    // The map must exist before anything else runs, since SaveIndividualSettings at the end of
    // this function works on it and would otherwise return without writing.
    individualSettings = std::make_unique<TIndividualSettingsMap>();
    std::unique_ptr<Rtl::MemIniFile> ini = LoadConfiguration(tag, FileOf(kIndividualFileName));
    if (!ini)
    {
        // Without a readable file the collection starts with one entry under the empty path. The
        // modified flag is not set here, so the seed alone causes no write.
        TIndividualSettings seed;
        seed.ViewStyle = kSeedViewStyle;
        seed.SortColumn = DefaultSortColumn;
        seed.LastInvalid = Today();
        (*individualSettings)[L""] = seed;
        return;
    }

    Rtl::StringList sections;
    ini->ReadSections(sections);
    std::set<std::wstring> seen;
    bool erased = false;
    for (size_t n = 0; n < sections.Count(); ++n)
    {
        const std::wstring section = sections[n];
        int number;
        if (!Rtl::TryStrToInt(section, number))
            continue;
        if (!ini->ValueExists(section, L"Path"))
        {
            XLog::Error(tag, L"Invalid entry", section);
            continue;
        }
        // Keys are compared lower-cased, so two sections whose paths differ only in case are
        // duplicates; the first in the file wins.
        const std::wstring path = Rtl::LowerCase(ini->ReadString(section, L"Path"));
        if (!seen.insert(path).second)
        {
            XLog::Error(tag, L"Already exists", path);
            continue;
        }

        TIndividualSettings s;
        s.Filter = ini->ReadInteger(section, L"Filter", 0);
        s.FilterOverwrited = ini->ReadBool(section, L"FilterOver", false);
        bool lostFilter = false;
        // GetFilters has to be asked before filtersUnread is read, because the flag is set by the
        // load which that call may start. With unread filters the index is kept, so the folder
        // gets its filter back once the file can be read again.
        if (s.Filter > 0 && !GetFilters().contains(s.Filter) && !filtersUnread)
        {
            lostFilter = true;
            s.Filter = 0;
        }

        const int count = ini->ReadInteger(section, L"CommandCount", 0);
        for (const int i : CommandPositions(*ini, section))
        {
            // The positions ascend, so the first one at or past the count ends the loop. With a
            // count of 3 and keys for 0, 2 and 7, the commands at 0 and 2 are read and become
            // entries 0 and 1.
            if (i >= count)
                break;
            const std::wstring position = Rtl::IntToStr(i);
            TIndividualCommand command;
            command.Caption = ini->ReadString(section, L"CommandCaption-" + position);
            command.Command = ini->ReadString(section, L"Command-" + position);
            command.Parameters = ini->ReadString(section, L"CommandParameters-" + position);
            command.AsAdmin = ini->ReadBool(section, L"CommandAsAdmin-" + position, false);
            // A program on a drive that is not there now (unplugged, network down) is still the
            // user's choice: its existence is asked when the command is run, not here. Positions
            // without a command (a built-in command's place) close up.
            if (!command.Command.empty())
                s.Commands.push_back(std::move(command));
        }

        // SaveIndividualSettings leaves out a style or sort column equal to the default, so a
        // missing value takes the default in force at the time of the load.
        s.ViewStyle = ini->ReadInteger(section, L"ViewStyle", DefaultViewStyle);
        s.SortColumn = ini->ReadString(section, L"SortColumn", DefaultSortColumn);
        if (s.SortColumn == kEmptySortColumn)
            s.SortColumn = DefaultSortColumn;
        s.Columns = ini->ReadString(section, L"Columns");
        s.GroupBy = ini->ReadString(section, L"GroupBy");
        s.LastInvalid = TextToDate(ini->ReadString(section, L"LastInvalid"));

        // An entry whose only content was the lost filter has nothing left to say and is not taken
        // over. One that also holds, say, a view style or a command stays, with its filter set to
        // 0.
        if (lostFilter && IsDefaultIndividualSettings(s))
            erased = true;
        else
            (*individualSettings)[path] = std::move(s);
    }
    // The entries of lost filters are dropped from the file too, through the crash-safe save like
    // every other write of it.
    if (erased)
    {
        // The save returns early while this flag is clear, so it must be set first.
        individualModified = true;
        SaveIndividualSettings();
    }
}

// Applies a change to every entry; an entry left default is removed. Then both files are written.
template <typename Change> void ChangeEveryEntry(Change change)
{
    // Loads the collection if needed, so the change also reaches folders that no pane has asked
    // for yet.
    TIndividualSettingsMap &map = Individual();
    for (auto it = map.begin(); it != map.end();)
    {
        change(it->second);
        // The test compares with the current default values, so a caller that changes a default
        // must assign it before coming here. Erasing hands back the next iterator, which keeps the
        // walk valid.
        if (IsDefaultIndividualSettings(it->second))
            it = map.erase(it);
        else
            ++it;
    }
    individualModified = true;
    SaveIndividualSettings();
    SaveSettings();
}

// Adds a built-in command to the caller's settings unless it is there already. The special flag
// makes SaveIndividualSettings skip it, so it is added anew on reading and not kept in the file.
void AppendSpecialCommand(TIndividualSettings &settings, const wchar_t *caption, const wchar_t *command)
{
    if (HasIndividualCommand(command, settings.Commands))
        return;
    TIndividualCommand special;
    special.Caption = caption;
    special.Command = command;
    special.IsSpecialCommand = true;
    settings.Commands.push_back(std::move(special));
}

} // namespace

// Loads on first use. LoadFilters must not call this before it has created the collection, or the
// two would call each other without end.
TFilters &GetFilters()
{
    if (!filters)
        LoadFilters();
    return *filters;
}

// Starts from an empty collection, so a repeated call discards filters held in memory that were
// not saved.
void LoadFilters()
{
    constexpr wchar_t tag[] = L"LoadFilters";
    filters = std::make_unique<TFilters>();
    maxFilterIndex = 0;
    std::unique_ptr<Rtl::MemIniFile> ini = LoadConfiguration(tag, FileOf(kFiltersFileName));
    filtersUnread = !ini && XFile::FileExists(FileOf(kFiltersFileName));
    if (!ini)
    {
        AddDefaultFilters();
        filtersModified = true;
        SaveFilters();
        return;
    }

    maxFilterIndex = ini->ReadInteger(L"Settings", L"MaxFilterIndex", 0);
    Rtl::StringList sections;
    ini->ReadSections(sections);
    for (size_t n = 0; n < sections.Count(); ++n)
    {
        const std::wstring section = sections[n];
        int index;
        // Indexes start at 1, because 0 in a folder's settings means no filter; sections such as
        // "Settings" are passed over as well.
        if (!Rtl::TryStrToInt(section, index) || index < 1)
            continue;
        TFilter filter;
        filter.Index = index;
        filter.Name = ini->ReadString(section, L"Name");
        filter.IncludeFilter = ini->ReadString(section, L"IncludeFilter");
        filter.ExcludeFilter = ini->ReadString(section, L"ExcludeFilter");
        if (filter.IncludeFilter.empty() && filter.ExcludeFilter.empty())
        {
            XLog::Error(tag, L"Empty filter", filter.Name);
            continue;
        }
        // A hand-edited file can name one index twice ("1" and "01"): the first one stays.
        if (filters->contains(index))
        {
            XLog::Error(tag, L"Already exists", section);
            continue;
        }
        filter.ShowHiddenFiles = ini->ReadBool(section, L"ShowHiddenFiles", false);
        filter.IncludeSubFolder = ini->ReadBool(section, L"IncludeSubFolder", false);
        (*filters)[index] = std::move(filter);
        // An index is never given out twice, also when the stored highest one is behind the file.
        maxFilterIndex = std::max(maxFilterIndex, index);
    }
}

// Writes the whole collection as a new image, one section per filter named by its index, so a
// deleted filter disappears simply by not being written.
void SaveFilters()
{
    if (!filters || !filtersModified)
        return;
    Rtl::MemIniFile ini;
    ini.WriteInteger(L"Settings", L"MaxFilterIndex", maxFilterIndex);
    for (const auto &[index, filter] : *filters)
    {
        const std::wstring section = Rtl::IntToStr(index);
        ini.WriteString(section, L"Name", filter.Name);
        ini.WriteString(section, L"IncludeFilter", filter.IncludeFilter);
        ini.WriteString(section, L"ExcludeFilter", filter.ExcludeFilter);
        ini.WriteBool(section, L"ShowHiddenFiles", filter.ShowHiddenFiles);
        ini.WriteBool(section, L"IncludeSubFolder", filter.IncludeSubFolder);
    }
    SaveConfiguration(L"SaveFilters", FileOf(kFiltersFileName), ini);
    filtersModified = false;
}

// An index of -1 adds the filter under a fresh number, and any other index must exist already.
// Returns the index used, or -1 when it is unknown. With a highest index of 4 the new filter gets
// 5; if 5 is then deleted, the next one gets 6.
int AddOrUpdateFilter(TFilter filter, int index)
{
    TFilters &all = GetFilters();
    if (index == -1)
        index = ++maxFilterIndex;
    else if (!all.contains(index))
    {
        XLog::Error(L"AddOrUpdateFilter", L"ID not found", Rtl::IntToStr(index));
        return -1;
    }
    // The index inside the filter is overwritten, so it always agrees with the map key whatever
    // the caller had put there.
    filter.Index = index;
    all[index] = std::move(filter);
    filtersModified = true;
    SaveFilters();
    return index;
}

void DeleteFilter(int index)
{
    TFilters &all = GetFilters();
    if (!all.contains(index))
    {
        XLog::Error(L"DeleteFilter", L"ID not found", Rtl::IntToStr(index));
        return;
    }
    // The highest index is left as it is, so a later filter cannot take this number and show up in
    // folders that still name it.
    all.erase(index);
    filtersModified = true;
    SaveFilters();
    // Folders that used the filter fall back to none; those that had nothing else set lose their
    // entry.
    ChangeEveryEntry([index](TIndividualSettings &s) {
        if (s.Filter == index)
            s.Filter = 0;
    });
}

// Fills the caller's copy and leaves the stored entry alone. A folder without an entry gets the
// defaults, and asking for it creates none.
void GetIndividualSettings(const std::wstring &path, const Shl::ShellItem &viewFolder, TIndividualSettings &settings)
{
    TIndividualSettingsMap &map = Individual();
    const std::wstring key = SettingsKey(path, viewFolder);
    bool filterFound = false;
    auto it = map.find(key);
    if (it == map.end())
        InitIndividualSettings(settings);
    else
    {
        settings = it->second;
        if (settings.Filter > 0)
        {
            const TFilters &all = GetFilters();
            auto f = all.find(settings.Filter);
            // The masks and the hidden-files choice are taken from the filter at each call, so an
            // edited filter takes effect without touching the folder entries that name it.
            if (f != all.end())
            {
                filterFound = true;
                settings.IncludeFilter = f->second.IncludeFilter;
                settings.ExcludeFilter = f->second.ExcludeFilter;
                settings.ShowHiddenFiles = f->second.ShowHiddenFiles;
            }
            else
                XLog::Error(L"GetIndividualSettings", L"Filter not found " + Rtl::IntToStr(settings.Filter), key);
        }
    }

    // The special folders are collected at the first request only; the two comparisons below need
    // their paths.
    SpecialFolderMap &special = GetSpecialFolderMap();
    if (!special.Built())
        special.Collect(false, false);
    if (key == special.recycleBinPath)
        AppendSpecialCommand(settings, L"Empty Recycle Bin", L"EmptyRecycleBin");
    if (key == special.recorderDrive)
        AppendSpecialCommand(settings, L"Finish Burning", L"FinishBurning");

    // Reached for a folder without an entry, without a filter or with an index that is not found:
    // it lists everything, and hidden files follow the general default.
    if (!filterFound)
    {
        settings.IncludeFilter = L"*";
        settings.ExcludeFilter.clear();
        settings.ShowHiddenFiles = DefaultShowHiddenFiles;
    }
}

// Changes the collection in memory only; the file follows with the next SaveIndividualSettings.
// The collection must be loaded already, as this function logs and returns instead of loading it.
void AddOrUpdateIndividualSettings(const std::wstring &path, const TIndividualSettings &settings,
                                   const Shl::ShellItem &viewFolder)
{
    if (!individualSettings)
    {
        XLog::Error(L"AddOrUpdateIndividualSettings", L"not Assigned(IndividualSettings)");
        return;
    }
    const std::wstring key = SettingsKey(path, viewFolder);
    // Default settings are expressed by having no entry, so the old one is erased; if there was
    // none, nothing has changed and no write is due.
    if (IsDefaultIndividualSettings(settings))
    {
        if (individualSettings->erase(key) != 0)
            individualModified = true;
    }
    else
    {
        (*individualSettings)[key] = settings;
        individualModified = true;
    }
}

bool AddIndividualCommand(const std::wstring &folderPath, std::wstring caption, std::wstring command,
                          const std::wstring &parameters, bool asAdmin)
{
    // The caption is taken before the command is lower-cased, so it keeps the user's spelling:
    // "C:\Tools\Edit.exe" gives "Edit". Other extensions stay in the caption.
    if (caption.empty())
    {
        caption = Rtl::ExtractFileName(command);
        if (Rtl::LowerCase(Rtl::ExtractFileExt(caption)) == L".exe")
            caption.resize(caption.size() - 4);
    }
    command = Rtl::LowerCase(command);
    if (!IsFilePath(command))
    {
        XLog::Error(L"AddIndividualCommand", L"File not exists", command);
        return false;
    }

    TIndividualSettingsMap &map = Individual();
    const std::wstring key = Rtl::LowerCase(folderPath);
    // The entry is built as a copy, either of the stored one or of the defaults, and put into the
    // map only after the command has been added, so an early return leaves the collection as it
    // was.
    TIndividualSettings entry;
    auto it = map.find(key);
    if (it != map.end())
    {
        for (const TIndividualCommand &c : it->second.Commands)
            if (c.Command == command && c.Parameters.empty())
                return false;
        entry = it->second;
    }
    else
        InitIndividualSettings(entry);

    TIndividualCommand added;
    added.Caption = std::move(caption);
    added.Command = std::move(command);
    added.Parameters = parameters;
    added.AsAdmin = asAdmin;
    entry.Commands.push_back(std::move(added));
    map[key] = std::move(entry);
    individualModified = true;
    SaveIndividualSettings();
    return true;
}

void RemoveIndividualCommand(const std::wstring &folderPath, int index)
{
    constexpr wchar_t tag[] = L"RemoveIndividualCommand";
    TIndividualSettingsMap &map = Individual();
    auto it = map.find(Rtl::LowerCase(folderPath));
    if (it == map.end())
    {
        XLog::Error(tag, L"Not found " + Rtl::IntToStr(index), folderPath);
        return;
    }
    std::vector<TIndividualCommand> &commands = it->second.Commands;
    if (commands.empty())
    {
        XLog::Error(tag, L"CommandCount = 0");
        return;
    }
    // The negative case must be tested first, because the cast would turn it into a huge unsigned
    // number.
    if (index < 0 || static_cast<size_t>(index) >= commands.size())
    {
        XLog::Error(tag, L"Index invalid", Rtl::IntToStr(index));
        return;
    }
    commands.erase(commands.begin() + index);
    individualModified = true;
    SaveIndividualSettings();
}

void SetDefaultSortColumn(const std::wstring &sortColumn)
{
    // The default is set before the walk, so an entry that differed from the defaults by its sort
    // column alone is recognised as default and removed.
    DefaultSortColumn = sortColumn;
    ChangeEveryEntry([&sortColumn](TIndividualSettings &s) { s.SortColumn = sortColumn; });
}

void SetDefaultViewStyle(int viewStyle)
{
    // From Vista on the shell list view's codes carry the icon size: the short form of a style
    // means its standard size.
    if (IsVistaOrLater && viewStyle > -1000 && viewStyle < 1000)
        viewStyle *= 1000;
    // Assigned after the scaling, so that the default and the entries hold the same form and
    // compare equal.
    DefaultViewStyle = viewStyle;
    ChangeEveryEntry([viewStyle](TIndividualSettings &s) { s.ViewStyle = viewStyle; });
}

void SaveIndividualSettings()
{
    if (!individualSettings || !individualModified)
        return;
    // An empty collection still goes through the crash-safe save: the file is replaced, never
    // deleted first, so the previous one stays as ".prev".
    Rtl::MemIniFile ini;
    int number = 0;
    // Sections are numbered afresh from 1 in path order at each save, so a section number does not
    // identify a folder; the Path value does.
    for (const auto &[path, s] : *individualSettings)
    {
        const std::wstring section = Rtl::IntToStr(++number);
        ini.WriteString(section, L"Path", path);
        // Values equal to their default are left out, and the load fills them in again. Each
        // condition here has to match the fallback that LoadIndividualSettings uses for the same
        // key.
        if (s.Filter != 0)
            ini.WriteInteger(section, L"Filter", s.Filter);
        if (s.FilterOverwrited)
            ini.WriteBool(section, L"FilterOver", true);
        if (s.ViewStyle != DefaultViewStyle)
            ini.WriteInteger(section, L"ViewStyle", s.ViewStyle);
        if (s.SortColumn != DefaultSortColumn)
            ini.WriteString(section, L"SortColumn", s.SortColumn);
        if (s.LastInvalid > 0)
            ini.WriteString(section, L"LastInvalid", DateToText(s.LastInvalid));
        if (!s.Columns.empty())
            ini.WriteString(section, L"Columns", s.Columns);
        if (!s.GroupBy.empty())
            ini.WriteString(section, L"GroupBy", s.GroupBy);
        if (!s.Commands.empty())
            ini.WriteInteger(section, L"CommandCount", static_cast<int>(s.Commands.size()));
        for (size_t i = 0; i < s.Commands.size(); ++i)
        {
            const TIndividualCommand &c = s.Commands[i];
            // A special command leaves a gap in the numbers while the count includes it: with one
            // at position 1 of 3, the keys are written for 0 and 2, and the load closes the gap.
            if (c.IsSpecialCommand)
                continue;
            const std::wstring n = Rtl::IntToStr(static_cast<long long>(i));
            ini.WriteString(section, L"CommandCaption-" + n, c.Caption);
            ini.WriteString(section, L"Command-" + n, c.Command);
            if (!c.Parameters.empty())
                ini.WriteString(section, L"CommandParameters-" + n, c.Parameters);
            if (c.AsAdmin)
                ini.WriteBool(section, L"CommandAsAdmin-" + n, true);
        }
    }
    SaveConfiguration(L"SaveIndividualSettings", FileOf(kIndividualFileName), ini);
    individualModified = false;
}

// Each collection is saved before it is dropped, since the save functions write nothing once the
// pointer is null. A later getter call would load from the files again.
void DeInitIndividualSettings()
{
    SaveIndividualSettings();
    individualSettings.reset();
    SaveFilters();
    filters.reset();
    SaveCombinedCaptions(true);
}

// Resets the whole structure first, so commands, columns and grouping left from an earlier use of
// the same variable do not survive.
void InitIndividualSettings(TIndividualSettings &settings)
{
    settings = {};
    settings.ViewStyle = DefaultViewStyle;
    settings.SortColumn = DefaultSortColumn;
    settings.IncludeFilter = L"*";
    settings.ShowHiddenFiles = DefaultShowHiddenFiles;
}

// Decides whether an entry is worth keeping. LastInvalid, the masks and the hidden-files choice
// are not looked at, so a folder that differs only in these counts as default.
bool IsDefaultIndividualSettings(const TIndividualSettings &settings)
{
    return !settings.FilterOverwrited && settings.Filter <= 0 && settings.ViewStyle == DefaultViewStyle &&
           settings.SortColumn == DefaultSortColumn && settings.Columns.empty() && settings.GroupBy.empty() &&
           settings.Commands.empty();
}

// Compares the exact text including case, and ignores parameters and caption.
bool HasIndividualCommand(const std::wstring &command, const std::vector<TIndividualCommand> &commands)
{
    return std::any_of(commands.begin(), commands.end(),
                       [&command](const TIndividualCommand &c) { return c.Command == command; });
}

namespace IndividualSettingsTesting
{

// Passing 0 returns to the real clock.
void SetToday(double date)
{
    injectedToday = date;
}

// Drops both collections without saving, so the next use reads the files again as at a fresh
// start. The injected date and the default view style and sort column stay as they are.
void Reset()
{
    filters.reset();
    maxFilterIndex = 0;
    filtersModified = false;
    filtersUnread = false;
    individualSettings.reset();
    individualModified = false;
}

// Reads the counter without starting a load, so it is 0 until the filters have been loaded.
int MaxFilterIndex()
{
    return maxFilterIndex;
}

} // namespace IndividualSettingsTesting
