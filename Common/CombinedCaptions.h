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
// Writes the file when the cache changed; with freeAfter also frees the cache.
void SaveCombinedCaptions(bool freeAfter);
// Discards the cache and reads the file again (on the peer's code 13).
void ReloadCombinedCaptions();
// Frees the cache without saving (process end, tests).
void FreeCombinedCaptions();
