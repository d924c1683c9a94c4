#pragma once
// Pinned folders: they stay in the recent-folder lists until unpinned. The pins come with the recent
// folders; until then nothing is pinned and pinning is only recorded for tests.
#include <functional>
#include <string>
#include <vector>

#include "Folder/ExternalDialogsRules.h"

bool IsPinned(const std::wstring &path);
void PinsAdd(const std::wstring &caption, const std::wstring &path, bool notify, bool refresh);
// Pins after resolving a shortcut, and records the folder as a recent folder.
void PinPath(const std::wstring &caption, const std::wstring &path, bool notify);
void PinsRemove(const std::wstring &path, bool notify);
// Appends the pins to a recent-folder list, in the order they were made.
void AppendPins(std::vector<TRecentFolder> &list);

namespace PinsTesting
{
// Sees every call ("add", "pin", "remove") with its caption and path; null: none.
using THook = std::function<void(const std::wstring &call, const std::wstring &caption, const std::wstring &path)>;
void SetHook(THook hook);
} // namespace PinsTesting
