// What the command palette costs against a bare popup, side by side in one run, rounds interleaved,
// medians:
//  1. filtering: 500 commands registered for a real pane of a shown workspace (with the pane's and
//     tab set's own, the palette's rows); one keystroke is the search box's change (the fuzzy search,
//     the sort, the rows' layout and the sizing), then the first paint of what changed; against a bare
//     top-most popup with an edit over the same texts as plain child rows of a scroll parent, filtered
//     by a substring scan and shown, hidden and moved in one DeferWindowPos;
//  2. showing: a later showing for the same pane (its rows reused) until the palette has painted
//     once; against the bare popup, hidden meanwhile, shown, activated and painted once.
// Settings and logs go to a folder under the temporary folder; nothing else is written.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Utils.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Zivuvuru/Program/PaletteHost.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "bench/BareRows.h"
#include "bench/BenchSupport.h"
#include "bench/PaletteWorkspace.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using namespace BenchSupport;

constexpr int Commands = 500;
constexpr int Rounds = 15;
// A showing is short and the machine's load swings: more rounds steady its median.
constexpr int ShowRounds = 41;
constexpr int VisibleRows = 11;

// The typed sequence and back; the search starts empty.
const wchar_t *const Typed[] = {L"c", L"co", L"cop", L"copy", L"cop", L"co", L"c", L""};
constexpr int Steps = static_cast<int>(std::size(Typed));

std::unique_ptr<BareRows::TPopup> bare;

// Captions as a command list has them: verb and object, a few sharing every prefix typed.
std::vector<std::wstring> CommandCaptions()
{
    const wchar_t *verbs[] = {L"Copy",   L"Cut",     L"Paste",  L"Move",   L"Open",   L"Close",  L"Rename",
                              L"Delete", L"Compare", L"Select", L"Sort",   L"Show",   L"Hide",   L"Pin",
                              L"Find",   L"Filter",  L"Create", L"Export", L"Import", L"Refresh"};
    const wchar_t *objects[] = {L"file",     L"folder",    L"path",     L"name",   L"tab",    L"pane",    L"view",
                                L"column",   L"selection", L"shortcut", L"list",   L"layout", L"preview", L"history",
                                L"bookmark", L"workspace", L"filter",   L"colour", L"size",   L"date",    L"type",
                                L"icon",     L"group",     L"archive",  L"link"};
    std::vector<std::wstring> captions;
    for (const wchar_t *object : objects)
        for (const wchar_t *verb : verbs)
            captions.push_back(std::wstring(verb) + L" " + object);
    captions.resize(Commands);
    return captions;
}

// Paints what is invalid in the window and its children, then runs what the paint queued.
void PaintNow(HWND wnd)
{
    RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
}

void Settle()
{
    PumpFor(30);
}

// --- the timed steps

struct KeyTiming
{
    double path = 0;  // the change handler: search, sort, layout, sizing
    double paint = 0; // then the first paint
};

KeyTiming PaletteKey(const wchar_t *text)
{
    KeyTiming t;
    const Clock::time_point start = Clock::now();
    frmFuzzyMenu->edtSearch->SetText(text);
    const Clock::time_point changed = Clock::now();
    PaintNow(frmFuzzyMenu->Handle());
    t.path = Ms(start, changed);
    t.paint = Ms(changed, Clock::now());
    return t;
}

KeyTiming BareKey(const wchar_t *text)
{
    KeyTiming t;
    const Clock::time_point start = Clock::now();
    SetWindowTextW(bare->Edit(), text);
    const Clock::time_point changed = Clock::now();
    PaintNow(bare->Window());
    t.path = Ms(start, changed);
    t.paint = Ms(changed, Clock::now());
    return t;
}

struct ShowTiming
{
    double call = 0;  // the showing call itself
    double shown = 0; // to the end of the first paint
};

ShowTiming PaletteShow(TZivuvuruInstance *pane, TfrmWorkspace *workspace)
{
    ShowTiming t;
    const Clock::time_point start = Clock::now();
    ShowCommandPalette(pane, workspace, true, L"", true, true);
    t.call = Ms(start, Clock::now());
    PaintNow(frmFuzzyMenu->Handle());
    t.shown = Ms(start, Clock::now());
    return t;
}

ShowTiming BareShow(int x, int y)
{
    ShowTiming t;
    const Clock::time_point start = Clock::now();
    RECT pr;
    GetWindowRect(bare->Window(), &pr);
    SetWindowPos(bare->Window(), HWND_TOPMOST, x, y, pr.right - pr.left, pr.bottom - pr.top, SWP_SHOWWINDOW);
    SetForegroundWindow(bare->Window());
    SetFocus(bare->Edit());
    t.call = Ms(start, Clock::now());
    PaintNow(bare->Window());
    t.shown = Ms(start, Clock::now());
    return t;
}

void PrintRatio(const char *what, double palette, double bare, double goal)
{
    const double ratio = Ratio(palette, bare);
    std::printf("   %-34s: %.2fx (goal <= %.1fx) %s\n", what, ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main()
{
    StartBenchProgram();
    InstallPaletteHost();
    const std::wstring folder = RunFolder(L"qz-palette-bench");
    KeepProgramDataIn(folder);
    int rc = 0;
    {
        // The workspace's commands: 500 of them, registered as a workspace registers its list.
        TPaletteWorkspace palette;
        if (!OpenPaletteWorkspace(folder, CommandCaptions(), palette))
            return 1;
        TfrmWorkspace *workspace = palette.Window.get();
        TZivuvuruInstance *pane = palette.Pane;
        PumpFor(50);

        // The first showing makes the form and the rows; the timed ones reuse them.
        if (!ShowCommandPalette(pane, workspace, true, L"", true, true))
        {
            std::printf("the palette did not show\n");
            return 1;
        }
        PaintNow(frmFuzzyMenu->Handle());
        const int rows = frmFuzzyMenu->Container->Count();
        const RECT paletteRect = frmFuzzyMenu->BoundsRect();
        const int width = paletteRect.right - paletteRect.left;
        std::vector<std::wstring> rowTexts;
        for (const TFuzzyMenuItem *row : frmFuzzyMenu->Container->Items)
            rowTexts.push_back(row->FuzzyItem.Section + L": " + row->FuzzyItem.Caption);
        bare = std::make_unique<BareRows::TPopup>(rowTexts, 0, 0, width, VisibleRows);
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int bareX = std::max(static_cast<int>(paletteRect.right) + 4, screenWidth - width - 4);
        const int bareY = paletteRect.top;
        SetWindowPos(bare->Window(), HWND_TOPMOST, bareX, bareY, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        PaintNow(bare->Window());
        Settle();

        // 1. filtering: both stay shown, the palette active; the rounds alternate which goes first.
        std::vector<std::vector<double>> palettePath(Steps), palettePaint(Steps), barePath(Steps), barePaint(Steps);
        std::vector<double> paletteAllPath, paletteAll, bareAllPath, bareAll;
        std::vector<int> paletteMatches(Steps), bareMatches(Steps);
        for (const wchar_t *text : Typed) // untimed once: the code and the fonts are loaded
        {
            PaletteKey(text);
            BareKey(text);
        }
        for (int r = 0; r < Rounds; ++r)
            for (int k = 0; k < 2; ++k)
            {
                const bool palette = (r + k) % 2 == 0;
                for (int s = 0; s < Steps; ++s)
                {
                    const KeyTiming t = palette ? PaletteKey(Typed[s]) : BareKey(Typed[s]);
                    auto &path = palette ? palettePath : barePath;
                    auto &paint = palette ? palettePaint : barePaint;
                    path[static_cast<size_t>(s)].push_back(t.path);
                    paint[static_cast<size_t>(s)].push_back(t.paint);
                    (palette ? paletteAllPath : bareAllPath).push_back(t.path);
                    (palette ? paletteAll : bareAll).push_back(t.path + t.paint);
                    if (palette)
                        paletteMatches[static_cast<size_t>(s)] = frmFuzzyMenu->Container->Count();
                    else
                        bareMatches[static_cast<size_t>(s)] = bare->Shown();
                }
                Settle();
            }

        std::printf("1. filtering %d palette rows (%d commands registered), per keystroke, %d rounds (medians, ms)\n",
                    rows, Commands, Rounds);
        std::printf("   %-6s %22s %22s\n", "typed", "palette: change+paint", "bare: change+paint");
        for (int s = 0; s < Steps; ++s)
        {
            const auto i = static_cast<size_t>(s);
            std::printf("   %-6ls %4d rows %5.2f + %5.2f   %4d rows %5.2f + %5.2f\n", *Typed[s] ? Typed[s] : L"(none)",
                        paletteMatches[i], Median(palettePath[i]), Median(palettePaint[i]), bareMatches[i],
                        Median(barePath[i]), Median(barePaint[i]));
        }
        std::printf("   all keystrokes: palette %.2f (change %.2f), bare %.2f (change %.2f)\n", Median(paletteAll),
                    Median(paletteAllPath), Median(bareAll), Median(bareAllPath));

        // 2. showing: the palette for the same pane again, its rows reused; the bare popup shown and
        // activated. Each is hidden before the other shows.
        frmFuzzyMenu->ClosePalette();
        ShowWindow(bare->Window(), SW_HIDE);
        Settle();
        const TFuzzyMenuItem *firstRow =
            frmFuzzyMenu->Container->Items.empty() ? nullptr : frmFuzzyMenu->Container->Items.front();
        bool reused = true;
        std::vector<double> paletteShown, paletteCall, bareShownMs, bareCall;
        for (int r = 0; r < ShowRounds; ++r)
            for (int k = 0; k < 2; ++k)
            {
                if ((r + k) % 2 == 0)
                {
                    const ShowTiming t = PaletteShow(pane, workspace);
                    paletteShown.push_back(t.shown);
                    paletteCall.push_back(t.call);
                    reused = reused && !frmFuzzyMenu->Container->Items.empty() &&
                             frmFuzzyMenu->Container->Items.front() == firstRow;
                    frmFuzzyMenu->ClosePalette();
                }
                else
                {
                    const ShowTiming t = BareShow(paletteRect.left, paletteRect.top);
                    bareShownMs.push_back(t.shown);
                    bareCall.push_back(t.call);
                    ShowWindow(bare->Window(), SW_HIDE);
                }
                Settle();
            }
        std::printf("2. showing to the first full paint, %d rounds (medians, ms)\n", ShowRounds);
        std::printf("   palette, rows reused (%s)          : %6.2f (call %.2f)\n", reused ? "yes" : "NO",
                    Median(paletteShown), Median(paletteCall));
        std::printf("   bare popup, edit and %d rows       : %6.2f (call %.2f)\n", VisibleRows, Median(bareShownMs),
                    Median(bareCall));

        std::printf("ratios\n");
        PrintRatio("filtering, change + paint", Median(paletteAll), Median(bareAll), 2.0);
        PrintRatio("filtering, change alone", Median(paletteAllPath), Median(bareAllPath), 2.0);
        PrintRatio("showing", Median(paletteShown), Median(bareShownMs), 1.2);
        std::fflush(stdout);

        bare.reset();
        if (frmFuzzyMenu)
            frmFuzzyMenu->ClosePalette();
        palette.Window.reset();
        palette.Actions.reset();
        ClearZivuvuruPool();
    }
    XLog::CloseAllLogs();
    LoggerTesting::WaitForThreadEnd(10000);
    RemoveFolder(folder);
    OleUninitialize();
    return rc;
}
