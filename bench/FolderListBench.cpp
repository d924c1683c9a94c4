// What a folder-menu list costs against bare windows, side by side in one run, rounds interleaved,
// medians:
//  1. building and showing 50 favourites: the list made over the shared collection, told its target,
//     laid out and painted once; against 50 plain child windows of the same size created in a bare
//     parent, shown and painted once;
//  2. one keystroke of search over 200 favourites: the list's search (locale lower case, fuzzy match,
//     sort, placing the rows); against a lower-case substring scan of the same 200 captions whose rows
//     are shown, hidden and moved in one DeferWindowPos.
// Favourites, settings and logs go to a folder under the temporary folder, removed at the end.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils.h"
#include "Folder/Model/Collection.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Item.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "bench/BareRows.h"
#include "bench/BenchSupport.h"

namespace
{

using namespace BenchSupport;

// The first part fills the collection with 50 captions and the second with 200. The first 50
// captions are the same in both, because Captions numbers them from zero.
constexpr int ShownRows = 50;
constexpr int SearchRows = 200;
// Odd, so one measured round is the middle one in the first part. The second part runs one round
// more and drops it, which leaves 15 x 8 = 120 samples per side.
constexpr int Rounds = 15;
constexpr int Width = 300;

// Each entry differs from the one before by one character, typed or deleted. The empty text at the
// end brings back the full list, so the next round's "d" narrows all rows again.
const wchar_t *const Typed[] = {L"d", L"do", L"doc", L"docs", L"doc", L"do", L"d", L""};

// The words repeat every 12 captions and the number keeps each caption unique: 0 gives "Documents
// 0", 12 gives "Documents 12". They must be unique because FillFavorites names folders after them.
// Of 200 captions, 17 start with "Documents" and 16 with "Docs", so "doc" occurs in 33 and "docs"
// in 16.
std::vector<std::wstring> Captions(int count)
{
    const wchar_t *words[] = {L"Documents", L"Downloads", L"Pictures", L"Music",  L"Projects", L"Reports",
                              L"Invoices",  L"Drafts",    L"Backup",   L"Photos", L"Sources",  L"Docs"};
    std::vector<std::wstring> captions;
    for (int i = 0; i < count; ++i)
        captions.push_back(std::wstring(words[i % std::size(words)]) + L" " + std::to_wstring(i));
    return captions;
}

// Replaces the collection's whole content. The folder must end in a backslash, since the caption
// is appended to it directly.
void FillFavorites(const std::wstring &folder, const std::vector<std::wstring> &captions)
{
    TFavoriteCollection &all = FolderCollection::GetFavoriteCollection();
    all.Clear();
    for (const std::wstring &caption : captions)
    {
        const std::wstring path = folder + caption;
        // Gives the favourite a real folder to point to. On the second fill the first 50 folders
        // exist already; the call then just fails and the existing folder serves.
        CreateDirectoryW(path.c_str(), nullptr);
        all.Add(std::make_shared<TFavorite>(caption, path, L""));
    }
}

// Without RDW_INVALIDATE only areas already marked for update are painted, so a row that did not
// change adds no paint cost. Pumping the queue afterwards handles messages that would otherwise
// run in the next timed step.
void PaintNow(HWND wnd)
{
    RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
}

// --- 1. building and showing

double ListBuild(Ui::TForm &form)
{
    const Clock::time_point start = Clock::now();
    auto *list = new TFolders(&form, nullptr, true, true, false, TFolderClick(), Ui::clWindow, 0, ctMain);
    list->UpdateState(wtZivuvuru, true, true, true, true, NoPathEntered);
    list->Search(L"", true);
    PaintNow(form.Handle());
    const double ms = Ms(start, Clock::now());
    // Deleting the list and repainting the emptied form come after the clock is read, so each
    // round starts from a bare form and pays only for building.
    delete list;
    PaintNow(form.Handle());
    return ms;
}

// The row texts come in ready-made, so preparing them is not timed. Destroying the rows is left
// out too, as in ListBuild.
double BareBuild(HWND parent, const std::vector<BareRows::TRowText> &captions)
{
    const Clock::time_point start = Clock::now();
    std::vector<HWND> rows = BareRows::MakeRows(parent, captions, Width);
    PaintNow(parent);
    const double ms = Ms(start, Clock::now());
    for (HWND row : rows)
        DestroyWindow(row);
    PaintNow(parent);
    return ms;
}

// --- 2. one keystroke

void PrintRatio(const char *what, double list, double bare, double goal)
{
    // The goal decides only the printed word, not the exit code. For example, 2.2 ms against 2.0
    // ms is 1.10x and meets a goal of 1.2, while 2.6 ms is 1.30x and does not.
    const double ratio = Ratio(list, bare);
    std::printf("   %-30s: list %.2f ms, bare %.2f ms, %.2fx (goal <= %.1fx) %s\n", what, list, bare, ratio, goal,
                ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main()
{
    StartBenchProgram();
    const std::wstring folder = RunFolder(L"qz-folder-list-bench");
    KeepProgramDataIn(folder);
    // The rows as the list's entries draw them: Tahoma at 8 points.
    const HFONT bareFont =
        CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    {
        // An empty favourites file: the collection starts empty and is filled in memory.
        {
            const char empty[] = "\xEF\xBB\xBF[IntegrityCheckingSignature]\r\nFinish=Success\r\n";
            // Share mode 0 keeps others from opening the file while this handle is open, so it is
            // closed before the collection is first used below.
            HANDLE file = CreateFileW((folder + L"favorites.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            // The size less one leaves the literal's terminating zero out of the file.
            WriteFile(file, empty, sizeof(empty) - 1, &written, nullptr);
            CloseHandle(file);
        }
        FolderCollection::GetFavoriteCollection().Clear();

        auto form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(0, 0, Width + 20, 700);
        form->SetColor(Ui::clWindow);
        form->Show();
        auto bareParentForm = std::make_unique<Ui::TForm>(nullptr);
        // The first form spans x 0 to 320 and this one 340 to 660, so they have the same size and
        // neither covers the other.
        bareParentForm->SetBounds(Width + 40, 0, Width + 20, 700);
        bareParentForm->SetColor(Ui::clWindow);
        bareParentForm->Show();
        const HWND bareParent = bareParentForm->Handle();
        PumpFor(50);

        // 1. building and showing 50 rows.
        const std::vector<std::wstring> shownCaptions = Captions(ShownRows);
        FillFavorites(folder, shownCaptions);
        const std::vector<BareRows::TRowText> shownTexts = BareRows::RowTexts(shownCaptions, bareFont);
        ListBuild(*form); // untimed once: icons, fonts and code are loaded
        BareBuild(bareParent, shownTexts);
        std::vector<double> listBuild, bareBuild;
        for (int r = 0; r < Rounds; ++r)
        {
            // The side that goes first changes each round, so whatever the first leaves behind,
            // such as warm caches, does not always favour the same side.
            if (r % 2 == 0)
            {
                listBuild.push_back(ListBuild(*form));
                bareBuild.push_back(BareBuild(bareParent, shownTexts));
            }
            else
            {
                bareBuild.push_back(BareBuild(bareParent, shownTexts));
                listBuild.push_back(ListBuild(*form));
            }
        }

        // 2. one keystroke over 200 rows.
        const std::vector<std::wstring> searchCaptions = Captions(SearchRows);
        FillFavorites(folder, searchCaptions);
        // One list serves all keystrokes, so only searching is timed here and not building.
        auto *list = new TFolders(form.get(), nullptr, true, true, false, TFolderClick(), Ui::clWindow, 0, ctMain);
        list->UpdateState(wtZivuvuru, true, true, true, true, NoPathEntered);
        list->Search(L"", true);
        PaintNow(form->Handle());
        const std::vector<BareRows::TRowText> searchTexts = BareRows::RowTexts(searchCaptions, bareFont);
        BareRows::TSearch bare(BareRows::MakeRows(bareParent, searchTexts, Width), searchCaptions);
        // Puts the bare rows into the same unfiltered start state as the list.
        bare.Apply(L"", Width);
        PaintNow(bareParent);

        std::vector<double> listKey, bareKey, listPaint, barePaint;
        std::vector<int> listMatches(std::size(Typed)), bareMatches(std::size(Typed));
        for (int r = 0; r < Rounds + 1; ++r)
            for (size_t s = 0; s < std::size(Typed); ++s)
            {
                // Search and paint are timed apart. The list's paint and its pending messages are
                // finished before the bare side's clock starts, so neither side pays for the
                // other's work.
                Clock::time_point start = Clock::now();
                list->Search(Typed[s], false);
                const double listMs = Ms(start, Clock::now());
                start = Clock::now();
                PaintNow(form->Handle());
                const double listPaintMs = Ms(start, Clock::now());
                start = Clock::now();
                bare.Apply(Typed[s], Width);
                const double bareMs = Ms(start, Clock::now());
                start = Clock::now();
                PaintNow(bareParent);
                const double barePaintMs = Ms(start, Clock::now());
                // Read outside the timed spans and overwritten each round, so the table shows the
                // last round's counts.
                listMatches[s] = list->Count();
                bareMatches[s] = bare.Shown();
                if (r == 0)
                    continue; // untimed once
                listKey.push_back(listMs);
                bareKey.push_back(bareMs);
                listPaint.push_back(listPaintMs);
                barePaint.push_back(barePaintMs);
            }

        std::printf("1. building and showing %d rows, %d rounds (medians)\n", ShownRows, Rounds);
        PrintRatio("build + first paint", Median(listBuild), Median(bareBuild), 1.2);
        std::printf("2. one keystroke over %d rows, %d rounds x %zu keys (medians)\n", SearchRows, Rounds,
                    std::size(Typed));
        for (size_t s = 0; s < std::size(Typed); ++s)
            std::printf("   %-6ls list %3d rows, bare %3d rows\n", *Typed[s] ? Typed[s] : L"(none)", listMatches[s],
                        bareMatches[s]);
        // The goal here is a fixed 16 ms for the list alone; the ratio is printed for information
        // and has no goal.
        std::printf("   %-30s: list %.2f ms (goal <= 16 ms) %s, bare %.2f ms, %.2fx\n", "match, sort, place",
                    Median(listKey), Median(listKey) <= 16.0 ? "met" : "NOT met", Median(bareKey),
                    Ratio(Median(listKey), Median(bareKey)));
        std::printf("   %-30s: list %.2f ms, bare %.2f ms\n", "then the paint", Median(listPaint), Median(barePaint));
        // Deleted by hand while its form still exists; the form goes only at the end of this
        // block.
        delete list;
        for (HWND row : bare.Rows())
            DestroyWindow(row);
    }
    // Waits until the block has ended, when the rows and forms that drew with the font are gone.
    DeleteObject(bareFont);
    RemoveFolder(folder);
    return 0;
}
