#pragma once
// A temporary folder of one test, removed with everything in it when the test ends.
#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace TestSupport
{

class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder with a trailing backslash.
    const std::wstring &Path() const
    {
        return path_;
    }
    std::wstring File(const std::wstring &name) const
    {
        return path_ + name;
    }

  private:
    std::wstring path_;
};

bool FileExists(const std::wstring &path);
std::string ReadBytes(const std::wstring &path);
void WriteBytes(const std::wstring &path, const std::string &bytes);
// Every file of a folder (not its subfolders) with its bytes, by name.
std::map<std::wstring, std::string> FolderFiles(const std::wstring &folder);

// Polls cond every 10 ms (running queued main-thread calls meanwhile) until it holds or timeoutMs
// passes. Returns the last result of cond.
bool WaitUntil(const std::function<bool()> &cond, unsigned timeoutMs = 5000);

} // namespace TestSupport
