#pragma once
// The requests that meet while the program starts: the first instance's own command line and the
// hand-overs of instances started beside it, in whatever order they arrive. A folder asked for in a
// start keeps the front: a request of the same start without a folder (only "open the program")
// never puts the computer folder before it.
#include <cstdint>
#include <string>

// How long after the first instance's own request a hand-over still belongs to its start: an instance
// started beside it waits for the first's message window, and under load hands over only later.
inline constexpr uint32_t StartGraceMs = 5000;

enum class TNoFolderRequest
{
    OpenComputer,      // as at any other time: the computer folder opens
    KeepFolderInFront, // the folder of this start is brought forward instead
};

// Times are 32-bit tick counts; the comparisons hold across the wrap of the counter.
class TStartRequests
{
  public:
    // The first instance begins taking requests (its message window is published).
    void Begin();
    // Its own command line has been worked.
    void End(uint32_t now);
    // A folder is about to open. Told before its window shows: a request that arrives while the
    // window is being made already knows of it.
    void FolderOpening(const std::wstring &path, uint32_t now);
    // What a request without a folder does now.
    TNoFolderRequest NoFolderRequest(uint32_t now) const;
    // The folder of this start; empty when none opened in it.
    const std::wstring &Folder() const
    {
        return folder_;
    }

  private:
    bool InStart(uint32_t now) const;

    enum class TPhase
    {
        NotStarted,
        Starting,
        Started,
    } phase_ = TPhase::NotStarted;
    uint32_t endTick_ = 0;
    std::wstring folder_;
};
