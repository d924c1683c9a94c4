#pragma once

// Publishes the open folders in the shared block the folder menus read.
void CollectActivePaths();
namespace OpenFoldersBlockTesting
{
// Unmaps the block and forgets the last run, so that the next CollectActivePaths runs as the first.
void Reset();
} // namespace OpenFoldersBlockTesting
