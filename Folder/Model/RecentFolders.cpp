/*
 * Hands callers one shared change event, built on first use.
 */
#include "Folder/Model/RecentFolders.h"

TChangeEvent &RecentFoldersChanged()
{
    static TChangeEvent changed;
    return changed;
}
