// Media and drives come with the device watch; until then none appeared.
#include "Folder/MediaDrives.h"

void AppendMediaRecent(std::vector<TRecentFolder> &)
{
}
