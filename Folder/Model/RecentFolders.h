#pragma once
// The recent-folder data (dialog folders, pins, media drives) as one source of change: raised after
// each change the main program's recent lists show; the lists subscribe.
#include "Folder/Model/ChangeEvent.h"

TChangeEvent &RecentFoldersChanged();
