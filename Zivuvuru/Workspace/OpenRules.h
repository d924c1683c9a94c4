#pragma once
// The decisions of the open routines as plain functions: the number and icon of the next temporary
// workspace, the making of temporary IDs, the check of a monitor index that came from another
// process, and the choice of the pane that already shows a folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- numbers and icons of temporary workspaces

// The highest icon a temporary workspace shows its number with; above it the icon is 1.
inline constexpr int HighestTemporaryIcon = 8;

// One more than the highest number of the existing temporary workspaces, at least 1.
int NextTemporaryNumber(const std::vector<int> &existingNumbers);
// The icon of the temporary workspace with this number: the number itself up to 8, else 1.
int TemporaryIconIndex(int number);

// The most temporary workspace windows open at once. A storm of requests (a script, a peer gone
// wrong) would otherwise open windows until the system's window and menu resources run out.
inline constexpr int MaxTemporaryWorkspaces = 50;

// --- temporary IDs

// "TMP", the tick and the counter: "TMP<tick>-<counter>". The counter keeps two windows made in the
// same tick apart; the separator keeps tick 1 counter 23 apart from tick 12 counter 3.
std::wstring MakeTemporaryID(uint64_t tick, uint64_t counter);

// Makes temporary IDs from an injectable tick source and its own counter.
class TTemporaryIdMaker
{
  public:
    explicit TTemporaryIdMaker(std::function<uint64_t()> tick, uint64_t firstCounter = 1);
    std::wstring Next();

  private:
    std::function<uint64_t()> FTick;
    uint64_t FCounter;
};

// The process-wide maker on the system's 64-bit tick count; safe to call from any thread.
std::wstring NewTemporaryID();

// --- monitor indexes

// A monitor index as given by a request, checked against the monitors present: an index that names
// no present monitor (negative, or at or beyond monitorCount) is -1, "no monitor given".
int CheckedMonitorIndex(int index, int monitorCount);

// --- the pane that already shows a folder

// One pane as the open routines see it, in the order of the workspace list and the grid cells.
struct TOpenCandidate
{
    bool Temporary = false;        // its workspace is a temporary one
    bool WorkspaceVisible = false; // its workspace window is visible
    bool TabsVisible = false;      // its tab set is visible
    bool PaneExists = false;       // the tab's pane has been made (a lazy tab has none)
    int Monitor = -1;              // the monitor its workspace window lies on
    std::wstring Path;
    uint64_t LastActive = 0; // tick of its last activation
};

// The index of the candidate that shows path (compared lower-cased with the system's case mapping,
// separators as they are) in a visible tab set of a visible temporary workspace, the most recently
// active first; the first in order wins a tie. The monitor filter applies when monitorNum >= 0 and
// more than one monitor is present. -1 when no candidate shows path.
int ChooseExistingPane(const std::vector<TOpenCandidate> &candidates, const std::wstring &path, int monitorNum,
                       int monitorCount);
