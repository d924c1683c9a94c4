#pragma once
// The system's browser for a test: while it lives, "https" addresses that the shell is asked to open go
// to UrlRecorder.exe (built beside the test exes), which appends each to a file the test reads back.
// The registered command is put back as it was afterwards.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/Support/TempDir.h"

namespace TestSupport
{

class UrlRecorder
{
  public:
    UrlRecorder();
    ~UrlRecorder();
    UrlRecorder(const UrlRecorder &) = delete;
    UrlRecorder &operator=(const UrlRecorder &) = delete;

    bool Installed() const
    {
        return installed_;
    }
    // The addresses opened so far, in order.
    std::vector<std::wstring> Urls() const;
    // Waits (bounded) until count addresses arrived.
    bool WaitFor(size_t count, unsigned timeoutMs = 10000) const;

  private:
    TempDir dir_;
    std::wstring file_;
    std::optional<std::wstring> previous_;
    bool installed_ = false;
};

} // namespace TestSupport
