#pragma once
// How many items a folder's own enumeration yields, counted on a worker: where the view announces no
// end of its listing, a list that holds that many items is complete (ListingReachedFolderCount).
#include <windows.h>

#include <shtypes.h>

#include <functional>
#include <memory>

// Counts the items the shell enumerates in folder, folders and files with hidden ones, leaving out
// those with the hidden attribute unless includeHidden, as the list's admission does; -1 when the
// folder cannot be enumerated. Runs on the calling thread and may take as long as the folder does.
int CountFolderItems(PCIDLIST_ABSOLUTE folder, bool includeHidden);

// One count on a worker thread; the answer arrives on the main thread through done(count), -1 when
// the folder could not be counted. Cancelling or destroying the object before the answer drops it;
// Start cancels the count before it.
class TFolderItemCount
{
  public:
    TFolderItemCount();
    ~TFolderItemCount();
    TFolderItemCount(const TFolderItemCount &) = delete;
    TFolderItemCount &operator=(const TFolderItemCount &) = delete;

    void Start(PCIDLIST_ABSOLUTE folder, bool includeHidden, std::function<void(int count)> done);
    void Cancel();
    bool Running() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};
