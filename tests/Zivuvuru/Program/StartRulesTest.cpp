/*
 * Replays small timelines against TStartRequests and checks which answer a request without a
 * folder gets. Each case is a list of events with made-up ticks, so neither a clock nor a window
 * is involved and the result depends only on the order of the calls and the numbers passed. Begin,
 * End and Folder events just feed the object; the checks happen at NoFolder events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zivuvuru/Program/StartRules.h"

namespace
{

// One thing that happens at a start, at a tick: the first instance's own request begins or ends, a
// folder (own or handed over) opens, or a request without a folder asks what to do.
struct Event
{
    // What has no default and comes first, so a row's braces must start with it; the later members
    // may be left off.
    enum
    {
        Begin,
        End,
        Folder,
        NoFolder,
    } What;
    // Not passed on for Begin, which takes no tick; there it only shows where the timeline starts.
    uint32_t Tick = 0;
    const wchar_t *Path = L"";
    // Read at NoFolder events only; on other events it has no effect.
    TNoFolderRequest Expected = TNoFolderRequest::OpenComputer;
};

constexpr TNoFolderRequest Open = TNoFolderRequest::OpenComputer;
constexpr TNoFolderRequest Keep = TNoFolderRequest::KeepFolderInFront;

// Two instances started together, one with a folder and one without, in either order and with the
// hand-over arriving during the start or after it; and requests that belong to no start.
TEST(StartRules, ARequestWithoutAFolderNeverTakesTheFrontFromAFolderOfTheSameStart)
{
    struct Case
    {
        const char *Name;
        std::vector<Event> Events;
    };
    const uint32_t t = 1000;
    // The grace counts from the End tick and is half open: StartGraceMs - 1 after End still keeps
    // the folder, StartGraceMs exactly does not. One row opens its folder 1100 ms after End (t +
    // 2000 against t + 900) and expects it to count, so a StartGraceMs of 1100 or less fails
    // there. In the wrap row, 0x00000100 - 0xFFFFFFF0 is 0x110 in unsigned 32-bit arithmetic, 272
    // ms after End, although the later tick is the smaller number.
    const Case cases[] = {
        {"first with the folder, the other hands over after its windows",
         {{Event::Begin, t},
          {Event::Folder, t + 10, L"C:\\Work"},
          {Event::End, t + 900},
          {Event::NoFolder, t + 1500, L"", Keep}}},
        {"first with the folder, the other hands over while it is being opened",
         {{Event::Begin, t},
          {Event::Folder, t + 10, L"C:\\Work"},
          {Event::NoFolder, t + 20, L"", Keep},
          {Event::End, t + 900}}},
        {"first without a folder, the folder is handed over in the middle of its own request",
         {{Event::Begin, t},
          {Event::Folder, t + 300, L"C:\\Work"},
          {Event::NoFolder, t + 800, L"", Keep},
          {Event::End, t + 900}}},
        {"first without a folder, the folder is handed over after its windows",
         {{Event::Begin, t},
          {Event::NoFolder, t + 800, L"", Open},
          {Event::End, t + 900},
          {Event::Folder, t + 2000, L"C:\\Work"},
          {Event::NoFolder, t + 2100, L"", Keep}}},
        {"the grace ends: a later request opens the computer folder",
         {{Event::Begin, t},
          {Event::Folder, t + 10, L"C:\\Work"},
          {Event::End, t + 900},
          {Event::NoFolder, t + 900 + StartGraceMs - 1, L"", Keep},
          {Event::NoFolder, t + 900 + StartGraceMs, L"", Open}}},
        {"a folder after the grace is no folder of the start",
         {{Event::Begin, t},
          {Event::End, t + 900},
          {Event::Folder, t + 900 + StartGraceMs, L"C:\\Later"},
          {Event::NoFolder, t + 900 + StartGraceMs + 1, L"", Open}}},
        {"no folder in the start", {{Event::Begin, t}, {Event::End, t + 900}, {Event::NoFolder, t + 1000, L"", Open}}},
        {"no start (a process that never began one)",
         {{Event::Folder, t, L"C:\\Work"}, {Event::NoFolder, t + 1, L"", Open}}},
        {"across the wrap of the tick counter",
         {{Event::Begin, 0xFFFFFF00u},
          {Event::Folder, 0xFFFFFF10u, L"C:\\Work"},
          {Event::End, 0xFFFFFFF0u},
          {Event::NoFolder, 0x00000100u, L"", Keep},
          {Event::NoFolder, 0xFFFFFFF0u + StartGraceMs, L"", Open}}},
    };
    for (const Case &c : cases)
    {
        // A new object for each case, so that no start or folder carries over into the next row.
        TStartRequests start;
        for (size_t i = 0; i < c.Events.size(); ++i)
        {
            const Event &e = c.Events[i];
            switch (e.What)
            {
            case Event::Begin:
                start.Begin();
                break;
            case Event::End:
                start.End(e.Tick);
                break;
            case Event::Folder:
                start.FolderOpening(e.Path, e.Tick);
                break;
            case Event::NoFolder:
                EXPECT_EQ(start.NoFolderRequest(e.Tick), e.Expected) << c.Name << ", event " << i;
                if (e.Expected == Keep)
                {
                    // The path is fixed because the rows expecting Keep all open C:\Work; a new
                    // row that keeps another folder needs its own expected path.
                    EXPECT_EQ(start.Folder(), L"C:\\Work") << c.Name << ", event " << i;
                }
                break;
            }
        }
    }
}

} // namespace
