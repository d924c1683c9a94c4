/*
 * Works out what a pane command should do and returns the answer as a value; launching, navigating
 * and drawing are left to the caller. No function keeps state between calls, and facts about
 * files, the environment and size formats arrive as arguments or callbacks. DecideQuickSearchEnter
 * tries one reading of the typed text after another and stops at the first that fits, so the order
 * of its tests is their priority. The other functions are independent rules for names, sorting,
 * view styles, the status label and cmd.exe.
 */
#include "Zivuvuru/Pane/PaneCommandRules.h"

#include <algorithm>

#include "Platform/Runtime/Strings.h"

namespace
{

// A drive root already ends in a backslash: "C:\" and "a" give "C:\a". An empty folder would give
// "\a", so callers test for that first.
std::wstring JoinPath(const std::wstring &folder, const std::wstring &name)
{
    if (!folder.empty() && folder.back() == L'\\')
        return folder + name;
    return folder + L"\\" + name;
}

// The text after the last "\" or ":".
std::wstring NamePart(const std::wstring &path)
{
    const size_t cut = path.find_last_of(L"\\:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Looks only at the last component, so the dot in "C:\v1.2\tool" does not count.
bool HasExtension(const std::wstring &path)
{
    return NamePart(path).find(L'.') != std::wstring::npos;
}

// Only the last extension decides, in any letter case: "A.ZIP" is a zip file, "a.zip.txt" is not.
bool IsZip(const std::wstring &path)
{
    const std::wstring name = NamePart(path);
    const size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && Rtl::LowerCase(name.substr(dot)) == L".zip";
}

TQuickSearchEnter OpenFile(const std::wstring &path)
{
    if (IsZip(path))
        return {TQuickSearchAction::Navigate, path, {}};
    return {TQuickSearchAction::Launch, path, {}};
}

} // namespace

TQuickSearchEnter DecideQuickSearchEnter(const std::wstring &typed, const std::wstring &currentPath,
                                         const TQuickSearchFacts &facts)
{
    std::wstring text = Rtl::Trim(typed);
    if (text.empty())
        return {};
    // Expansion needs a leading "%" and a second one: "%TEMP%\x" is expanded, while "%x" and "50%"
    // stay as typed.
    if (text[0] == L'%' && text.find(L'%', 1) != std::wstring::npos)
        text = facts.ExpandEnvironment(text);
    // Taken after the expansion, so later comparisons see the expanded text.
    const std::wstring lower = Rtl::LowerCase(text);
    // An empty display name is skipped, or it would match a text that expanded to nothing.
    if (!facts.ControlPanelName.empty() && lower == Rtl::LowerCase(facts.ControlPanelName))
        return {TQuickSearchAction::Launch, L"shell:ControlPanelFolder", {}};
    // A text beginning with two backslashes navigates even when DirectoryExists denies it, so the
    // pane deals with an unreachable share.
    if (facts.DirectoryExists(text) || text.starts_with(L"\\\\") || facts.IsSpecialFolderName(text))
        return {TQuickSearchAction::Navigate, text, {}};
    if (facts.FileExists(text))
        return OpenFile(text);
    if (!currentPath.empty())
    {
        // Tried only after the text failed as typed, so a full path wins over a name in the shown
        // folder.
        const std::wstring inFolder = JoinPath(currentPath, text);
        if (facts.DirectoryExists(inFolder))
            return {TQuickSearchAction::Navigate, inFolder, {}};
        if (facts.FileExists(inFolder))
            return OpenFile(inFolder);
    }
    // Only a short scheme passes for a URL; anything longer before "://" is no address the shell opens.
    if (const size_t scheme = text.find(L"://"); scheme != std::wstring::npos)
    {
        // The position equals the scheme's length: "https" has 5 characters and passes, "gopher"
        // has 6 and is refused.
        if (scheme >= 6)
            return {};
        return {TQuickSearchAction::Launch, text, {}};
    }

    std::wstring program = text;
    std::wstring parameters;
    // Tested before the plain blank, so a program path with blanks stays whole: "C:\My Apps\t.exe
    // /x" splits into "C:\My Apps\t.exe" and "/x". The position found in lower is used to cut
    // text, so the two must keep the same length.
    if (const size_t exe = lower.find(L".exe "); exe != std::wstring::npos)
    {
        program = text.substr(0, exe + 4);
        parameters = text.substr(exe + 4);
    }
    else if (const size_t blank = text.find(L' '); blank != std::wstring::npos)
    {
        program = text.substr(0, blank);
        parameters = text.substr(blank);
    }
    program = Rtl::Trim(program);
    parameters = Rtl::Trim(parameters);
    if (parameters.size() > QuickSearchParametersMax)
        parameters.resize(QuickSearchParametersMax);
    // A path with a blank was cut at the blank: its head ("C:\Program") is no program the user named,
    // so it must not turn into one ("C:\Program.exe").
    const bool pathWithBlank = text.find(L'\\') != std::wstring::npos && text.find(L' ') != std::wstring::npos;
    // "calc" becomes "calc.exe", while a name that has a dot, such as "tool.com", stays as it is.
    if (!pathWithBlank && !program.empty() && program.back() != L'\\' && !HasExtension(program))
        program += L".exe";

    // A program given with a folder must exist there; the shown folder and the search path are not
    // tried.
    if (program.find(L'\\') != std::wstring::npos)
    {
        if (facts.FileExists(program))
            return {TQuickSearchAction::Launch, program, parameters};
        return {};
    }
    // The shown folder comes before the search path, so a program there wins over one of the same
    // name elsewhere.
    if (!currentPath.empty())
    {
        const std::wstring inFolder = JoinPath(currentPath, program);
        if (facts.FileExists(inFolder))
            return {TQuickSearchAction::Launch, inFolder, parameters};
    }
    const std::wstring found = facts.SearchPath(program);
    const bool single = facts.VisibleItemCount == 1;
    if (found.empty())
    {
        // The one item left is what the user narrowed to only when its name begins with the text.
        if (single && Rtl::StartsText(text, facts.SingleItemName))
            return {TQuickSearchAction::OpenSingleItem, facts.SingleItemName, {}};
        return {};
    }
    // A text that is exactly the one visible item's name does not launch a program of that name
    // from the search path.
    if (single && parameters.empty() && lower == Rtl::LowerCase(facts.SingleItemName))
        return {};
    return {TQuickSearchAction::Launch, found, parameters};
}

// The number goes before the extension: "New.txt", then "New (2).txt". The loop ends only when
// exists answers false.
std::wstring NewItemName(const std::wstring &base, const std::wstring &extension,
                         const std::function<bool(const std::wstring &name)> &exists)
{
    std::wstring name = base + extension;
    for (int counter = 2; exists(name); ++counter)
        name = base + L" (" + Rtl::IntToStr(counter) + L")" + extension;
    return name;
}

// Only one mark is removed, so "&Open" gives "Open" and "A && B" gives "A & B".
std::wstring CaptionWithoutAccelerator(const std::wstring &caption)
{
    std::wstring text = caption;
    if (const size_t mark = text.find(L'&'); mark != std::wstring::npos)
        text.erase(mark, 1);
    return text;
}

namespace
{

// NextSortText spells the same mark out in its literals; the two must stay equal.
constexpr std::wstring_view DirectionMark = L"DRCTN=";

} // namespace

int SortDirectionOf(const std::wstring &sortText)
{
    const size_t mark = sortText.rfind(DirectionMark);
    if (mark == std::wstring::npos)
        return 1;
    // The whole rest after the last mark must be "1": "SizeDRCTN=1" gives 1, "SizeDRCTN=-1" gives
    // -1.
    return sortText.substr(mark + DirectionMark.size()) == L"1" ? 1 : -1;
}

std::optional<std::wstring> NextSortText(const std::wstring &columnText, const std::wstring &viewSort,
                                         const std::wstring &storedSort, bool withDirection)
{
    std::wstring next = columnText;
    if (withDirection)
    {
        const std::wstring current = viewSort.empty() ? storedSort : viewSort;
        // Only this column sorted ascending turns to descending. With "SizeDRCTN=1" current, a
        // click on Size gives "SizeDRCTN=-1", and a click on Name gives "NameDRCTN=1".
        const bool ascendingNow = current == columnText + L"DRCTN=1";
        next += ascendingNow ? L"DRCTN=-1" : L"DRCTN=1";
    }
    // Compared with the stored text, not the view's, so the result can be empty even when the view
    // is sorted differently.
    if (next == storedSort)
        return std::nullopt;
    return next;
}

TZivuvuruViewStyles SupportedViewStyles()
{
    TZivuvuruViewStyles styles;
    // Relies on the style codes running without gaps from esUnknown to esAuto; esUnknown itself is
    // never included.
    for (int ordinal = esUnknown; ordinal <= esAuto; ++ordinal)
    {
        const auto style = static_cast<TZivuvuruViewStyle>(ordinal);
        if (style != esUnknown && IsViewStyleSupporting(style))
            styles.Include(style);
    }
    return styles;
}

std::optional<TZivuvuruViewStyle> NextViewStyle(TZivuvuruViewStyle current, TZivuvuruViewStyles configured,
                                                TZivuvuruViewStyles supported)
{
    const auto usable = static_cast<uint16_t>(configured.Bits() & supported.Bits());
    // Eleven steps visit every style from esUnknown to esAuto once; a set holding none of them (only
    // ordinals past esAuto) would otherwise be searched for ever.
    int style = current;
    for (int step = 0; step < 11; ++step)
    {
        // Wraps after esAuto. The current style is tested last, so it is returned when it is the
        // only usable one.
        style = style == esAuto ? esUnknown : style + 1;
        // The mask has 16 bits. A current style past esAuto counts upwards without wrapping, and
        // this bound keeps the shift inside the mask.
        if (style < 16 && ((usable >> style) & 1u) != 0)
            return static_cast<TZivuvuruViewStyle>(style);
    }
    return std::nullopt;
}

TStatusLabel StatusLabelFor(bool fixedDrive, int itemCount, int selectedCount, uint64_t selectedSize,
                            const std::function<std::wstring(uint64_t)> &formatSize)
{
    const auto countText = [](int count) {
        return count == 1 ? std::wstring(L"1 item") : Rtl::IntToStr(count) + L" items";
    };
    TStatusLabel label;
    if (fixedDrive)
    {
        if (selectedCount == 0)
        {
            label.ClearSelectAll = true;
            label.Visible = itemCount > 0;
            if (label.Visible)
                label.Text = countText(itemCount);
            return label;
        }
        // False only when the selection covers every item.
        label.ClearSelectAll = selectedCount != itemCount;
        label.Visible = true;
        // A size of 0 falls back to the count. Otherwise one file shows just its size, and three
        // show "3 items" followed by their total.
        if (selectedSize > 0)
            label.Text = selectedCount == 1 ? formatSize(selectedSize)
                                            : Rtl::IntToStr(selectedCount) + L" items " + formatSize(selectedSize);
        else
            label.Text = countText(selectedCount);
        return label;
    }
    if (itemCount == 0)
    {
        label.ClearSelectAll = true;
        return label;
    }
    label.ClearSelectAll = selectedCount != itemCount;
    label.Visible = true;
    // Off a fixed drive formatSize is never called; the label counts the selection, or all items
    // when nothing is selected.
    label.Text = countText(selectedCount > 0 ? selectedCount : itemCount);
    return label;
}

// Parts may come in any order. In a strip of 400, with the left group ending at 120 and the right
// one starting at 300, 180 is free; with no parts the full width is.
int StatusLabelRoom(int stripWidth, const std::vector<TToolbarPart> &parts)
{
    int leftEnd = 0;
    int rightStart = stripWidth;
    for (const TToolbarPart &part : parts)
        if (part.RightHand)
            rightStart = std::min(rightStart, part.Left);
        else
            leftEnd = std::max(leftEnd, part.Left + part.Width);
    return std::max(0, rightStart - leftEnd);
}

TCommandPromptLaunch CommandPromptLaunch(const std::wstring &path, bool launchKeepsDirectory)
{
    TCommandPromptLaunch launch;
    // "C:" and "C:\x" count as drive paths, "C:x" does not. The third character is read only when
    // there is one.
    const bool drivePath = path.size() >= 2 && path[1] == L':' && (path.size() == 2 || path[2] == L'\\');
    if (drivePath && launchKeepsDirectory)
    {
        // A bare "C:" means the drive's current folder to Windows, so the backslash is added to
        // name the root.
        launch.Directory = path.size() == 2 ? path + L"\\" : path;
        return launch;
    }
    // cmd.exe expands %name% inside quotes too, and a caret escapes nothing there. On its command line
    // it leaves an undefined variable as typed, so each "%" closes the quoted run and opens the next:
    // any two of them then enclose a name that begins with a quote, which no variable has. pushd joins
    // the runs into one path.
    std::wstring quoted = L"\"";
    // For example, \\srv\a%b becomes "\\srv\a"%"b".
    for (wchar_t c : path)
    {
        if (c == L'%')
            quoted += L"\"%\"";
        else
            quoted += c;
    }
    quoted += L"\"";
    // pushd gives a UNC path a temporary drive letter, which lets cmd.exe work in it, and /k keeps
    // the prompt open afterwards.
    launch.Parameters = L"/s /k pushd " + quoted;
    return launch;
}
