#pragma once
// Folders that share a name ("Documents", "bin") are shown as "parent\name" once two different
// folders with that name have been seen. The cache lives in each program, is saved to "combined.ini"
// as soon as a name becomes ambiguous, and the peer program is told to reload it (code 13).
#include <string>
#include <string_view>

// Records path under name; true when the name is now ambiguous.
bool AddCaption(std::wstring_view name, std::wstring_view path);
// The caption to show for the folder path whose display name is name.
std::wstring GetCombinedCaption(std::wstring_view name, std::wstring_view path, bool force);
void LoadCombinedCaptions();
// Writes the file when the cache changed, with the names and paths the file holds now added to the
// cache first; with freeAfter also frees the cache.
void SaveCombinedCaptions(bool freeAfter);
// Adds what the file holds to the cache (on the peer's code 13); the cache keeps what it knows.
void ReloadCombinedCaptions();
// Frees the cache without saving (process end, tests).
void FreeCombinedCaptions();

namespace CombinedCaptionsTesting
{
// The process ID that names the temporary file of a save (0: the process's own).
void SetProcessId(unsigned long id);
} // namespace CombinedCaptionsTesting
