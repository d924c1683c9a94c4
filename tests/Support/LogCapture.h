#pragma once
// The main log started without its writer thread into a temporary folder of the test, so the test
// reads back what the code under test logged, and nothing lands in the user's log folder.
#include <string>

#include "Common/Logger.h"
#include "Platform/Runtime/StringList.h"
#include "tests/Support/TempDir.h"

namespace TestSupport
{

class LogCapture
{
  public:
    void Start()
    {
        LoggerTesting::Reset();
        LoggerTesting::SetDebugMode(false);
        LoggerTesting::StartWithoutThread(dir_.Path());
    }
    void Stop()
    {
        LoggerTesting::Reset();
    }
    // The main log's file in the folder.
    std::wstring File() const
    {
        return dir_.File(L"zivuvuru.log");
    }
    // Everything logged so far, written out first.
    std::wstring Text() const
    {
        XLog::SaveAllLogs(false);
        Rtl::StringList lines;
        lines.LoadFromFile(File());
        return lines.Text();
    }
    // The file exactly as written out: its UTF-16 units, line ends and any byte order mark kept.
    std::wstring Raw() const
    {
        XLog::SaveAllLogs(false);
        const std::string bytes = ReadBytes(File());
        return std::wstring(reinterpret_cast<const wchar_t *>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }
    bool Contains(const std::wstring &text) const
    {
        return Text().find(text) != std::wstring::npos;
    }

  private:
    TempDir dir_;
};

} // namespace TestSupport
