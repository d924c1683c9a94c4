#pragma once
// A switch for the tests of the view's word and the poll's ticks: with the folder's own count
// (FolderItemCount.h) left out, only those decide when a listing ends.
namespace FolderItemCountTesting
{
// Off: the pane starts no count. On by default.
void SetEnabled(bool enabled);
bool Enabled();
} // namespace FolderItemCountTesting
