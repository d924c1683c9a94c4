#pragma once
// Announces a shell change from another thread, as the shell or another program would, while the
// calling (main) thread keeps running its queued calls. False when the announcement did not go
// through in time.
#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/Support/TempDir.h"

namespace TestSupport
{

inline bool AnnounceShellChange(LONG event, const std::wstring &path)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        SHChangeNotify(event, SHCNF_PATHW | SHCNF_FLUSH, path.c_str(), nullptr);
        done = true;
    });
    bool through = WaitUntil([&] { return done.load(); });
    worker.join();
    return through;
}

} // namespace TestSupport
