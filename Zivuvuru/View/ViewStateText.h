#pragma once
// The text forms in which the program keeps a folder's view state: the view code (view style and icon
// size), the sort text, the column text and the grouping text. The texts name columns by the shell's
// property keys, so they survive restarts and name any column the shell offers.
#include <windows.h>

#include <shobjidl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The list view's view styles and icon sizes, in the numbering the view codes are built on.
namespace JamViewMode
{
enum Style : int
{
    vmIcon,
    vmSmallIcon,
    vmList,
    vmDetails,
    vmThumbnail,
    vmTile,
    vmContent,
    vmAuto,
};
enum IconSize : int
{
    isSmall,
    is32x32,
    isMedium,
    isLarge,
    isExtraLarge,
};
} // namespace JamViewMode

// A visible column of the details view and its width in pixels.
struct TShellColumn
{
    PROPERTYKEY Key;
    UINT Width;
};

// View code: (style + 1) * 1000 + icon size; the automatic view is -1000, which reads back as the
// automatic view (its 8000 would read back as mode 8, which no view takes).
int ViewStyleCode(int style, int iconSize);
// Reads a view code back into the mode the pane applies (1 to 7, -1 automatic) and the icon size:
// a code of magnitude 1000 or more is split at its thousands, a smaller one is the mode itself.
void ViewStyleCodeToMode(int code, int &mode, int &iconSize);

// Sort text: the key as the shell writes it ("{fmtid} pid"), "DRCTN=" and the direction (1
// ascending, -1 descending). Nothing when the shell cannot write the key.
std::optional<std::wstring> SortColumnText(const SORTCOLUMN &column);
// The column of a sort text; a stored direction 0 reads as descending. On failure, error says why.
bool ParseSortColumnText(std::wstring_view text, SORTCOLUMN &column, std::wstring &error);

// Column text: the count, "|", then "{fmtid};pid;width|" per column.
std::wstring ColumnsText(const std::vector<TShellColumn> &columns);
// The columns of a column text. The count is taken no further than the entries the text holds, and
// never beyond MaxColumnsInText. On failure, error says why.
inline constexpr size_t MaxColumnsInText = 256;
bool ParseColumnsText(std::wstring_view text, std::vector<TShellColumn> &columns, std::wstring &error);

// Grouping text: "{fmtid};pid;ascending" with ascending 0 or 1.
std::wstring GroupByText(const PROPERTYKEY &key, bool ascending);
bool ParseGroupByText(std::wstring_view text, PROPERTYKEY &key, bool &ascending, std::wstring &error);

// A stored text can be of any size; a log line names no more of it than this, and "..." after it.
inline constexpr size_t MaxLoggedText = 1000;
std::wstring LoggedText(std::wstring_view text);
