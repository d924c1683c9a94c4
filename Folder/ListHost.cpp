/*
 * Keeps the current list host; null restores the default, so it is never null.
 */
#include "Folder/ListHost.h"

namespace
{
TPlainFolderListHost defaultHost;
IFolderListHost *currentHost = &defaultHost;
} // namespace

IFolderListHost &FolderListHost()
{
    return *currentHost;
}

void SetFolderListHost(IFolderListHost *host)
{
    currentHost = host ? host : &defaultHost;
}
