#pragma once
// The named search filters ("filters.ini") and the settings a user gave single folders
// ("individual.ini"): filter, view style, sort column, columns, grouping and pinned commands. Both
// are process-wide collections, created on first use, saved through the crash-safe configuration
// routines in the "Zivuvuru configuration" folder. The view texts (sort column, columns, grouping)
// and the view-style code are the shell list view's own; they are stored here as they come.
// Main thread only.
#include <map>
#include <string>
#include <vector>

namespace Shl
{
class ShellItem;
}

struct TFilter
{
    int Index = 0; // 1 or more, never given out twice
    std::wstring Name;
    std::wstring IncludeFilter; // ";"-separated masks of the items shown ("*" for all)
    std::wstring ExcludeFilter; // ";"-separated masks of the items hidden
    bool ShowHiddenFiles = false;
    bool IncludeSubFolder = false; // stored and edited with the filter only
};

// A command button pinned to a folder.
struct TIndividualCommand
{
    std::wstring Caption;
    std::wstring Command; // lower-cased program or file
    std::wstring Parameters;
    bool AsAdmin = false;
    // A built-in command of the folder (Recycle Bin, recorder drive): shown, never written.
    bool IsSpecialCommand = false;
};

struct TIndividualSettings
{
    int Filter = 0; // index of the folder's filter; 0 none
    int FilterParent = 0;
    bool FilterOverwrited = false; // "FilterOver"
    bool FilterSub = false;
    // The filter in force, taken from the folder's filter (else "*", "" and the default); never stored.
    std::wstring IncludeFilter;
    std::wstring ExcludeFilter;
    bool ShowHiddenFiles = false;
    int ViewStyle = 0;
    std::wstring SortColumn;
    std::wstring Columns;
    std::wstring GroupBy;
    std::vector<TIndividualCommand> Commands; // in button order
    double LastInvalid = 0;                   // a date (days since 30 December 1899); 0 none
};

using TFilters = std::map<int, TFilter>;

// The filters by index; loaded from "filters.ini" on first use.
TFilters &GetFilters();
// Fills the filter collection from "filters.ini"; a missing or unreadable file gives the four
// default filters, which are saved at once.
void LoadFilters();
// Writes "filters.ini" when a filter changed.
void SaveFilters();
// index -1 adds the filter under a new index; an existing index replaces that filter. Returns the
// index, or -1 (logged) for an index that does not exist. Saves "filters.ini" at once.
int AddOrUpdateFilter(TFilter filter, int index);
// Removes the filter and clears it from every folder that used it; saves both files and the
// main settings.
void DeleteFilter(int index);

// The settings in force for the folder path. A shell-namespace path (neither "\\" nor ":\") stands
// for the folder the pane's view shows, viewFolder.
void GetIndividualSettings(const std::wstring &path, const Shl::ShellItem &viewFolder, TIndividualSettings &settings);
// Stores the folder's settings in memory (a default record removes the folder's entry); the next
// SaveIndividualSettings writes them.
void AddOrUpdateIndividualSettings(const std::wstring &path, const TIndividualSettings &settings,
                                   const Shl::ShellItem &viewFolder);
// Pins a command to a folder and saves; false when the file does not exist or the same command
// without parameters is already pinned there.
bool AddIndividualCommand(const std::wstring &folderPath, std::wstring caption, std::wstring command,
                          const std::wstring &parameters, bool asAdmin);
// Removes the folder's command at position index and saves.
void RemoveIndividualCommand(const std::wstring &folderPath, int index);
// Set the default for every folder (entries left default are removed) and save both files.
void SetDefaultSortColumn(const std::wstring &sortColumn);
void SetDefaultViewStyle(int viewStyle);
// Writes "individual.ini" when the per-folder settings changed.
void SaveIndividualSettings();
// Shutdown: saves and frees both collections, then saves and frees the combined-captions cache.
void DeInitIndividualSettings();

// The settings of a folder without own settings.
void InitIndividualSettings(TIndividualSettings &settings);
// True when the entry holds nothing of its own (the derived filter fields and LastInvalid do not count).
bool IsDefaultIndividualSettings(const TIndividualSettings &settings);
bool HasIndividualCommand(const std::wstring &command, const std::vector<TIndividualCommand> &commands);

namespace IndividualSettingsTesting
{
// The date the seed entry takes as today; 0 goes back to the system's date.
void SetToday(double date);
// Forgets both collections without saving.
void Reset();
int MaxFilterIndex();
} // namespace IndividualSettingsTesting
