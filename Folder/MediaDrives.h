#pragma once
// Removable media inserted and drives added while the program runs: they show among the recent folders.
#include <vector>

#include "Folder/ExternalDialogsRules.h"

// Appends the media and drives that appeared to a recent-folder list, in the order they came.
void AppendMediaRecent(std::vector<TRecentFolder> &list);
