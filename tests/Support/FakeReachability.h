#pragma once
// Stands in for the check whether a path can be reached, so a test decides the answer and when it
// comes.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Runtime/Handles.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "tests/Support/TempDir.h"

namespace TestSupport
{

// Answers as set and records what it was asked; may hold its answer back until released or blockMs
// has passed, as a share that does not answer would.
class FakeReachability : public IPathReachability
{
  public:
    bool IsReachable(const std::wstring &path) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            asked_.push_back(path);
        }
        WaitForSingleObject(release_.Get(), blockMs);
        bool answer = reachable;
        ++returned;
        return answer;
    }
    std::vector<std::wstring> Asked()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    // Answers asked from now on wait again (up to blockMs).
    void Hold()
    {
        ResetEvent(release_.Get());
    }
    void Release()
    {
        SetEvent(release_.Get());
    }
    // Releases any held answer and waits until every check asked has returned, so no worker still
    // calls the fake when it goes.
    bool ReleaseAndWait()
    {
        Release();
        return WaitUntil([&] { return returned == int(Asked().size()); });
    }

    std::atomic<bool> reachable{true};
    std::atomic<unsigned> blockMs{0};
    std::atomic<int> returned{0};

  private:
    std::mutex mutex_;
    std::vector<std::wstring> asked_;
    Rtl::UniqueHandle release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

} // namespace TestSupport
