#include "Common/ConfigFiles.h"

#include <set>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

namespace
{

constexpr wchar_t kLoadTag[] = L"CheckAndLoadConfiguration";
constexpr wchar_t kSaveTag[] = L"FinishSavingConfiguration";
constexpr wchar_t kClosingLine[] = L"Finish=Success";
// "Finish=Success" CR LF plus the empty line that ends the closing section.
constexpr DWORD kTailSize = 18;
// A file in use is usually released within a moment (another program saving or scanning it, a
// virus scanner, a backup). The start-up waits this long at most before it gives the file up.
constexpr ULONGLONG kOpenRetryLimitMs = 3000;
constexpr DWORD kOpenRetryPollMs = 50;

// Files that exist but could not be loaded in this run, upper-cased. The program runs on its
// defaults for them, so saving would put the defaults over the user's file and, one save later,
// push the user's data out of ".prev" too.
std::set<std::wstring> &UnreadFiles()
{
    static std::set<std::wstring> files;
    return files;
}

// The last kTailSize bytes of the file, decoded and trimmed. False when the file cannot be read
// (error tells why) or is too short to hold the closing line (error 0).
bool ReadTail(const std::wstring &fileName, std::wstring &text, DWORD &error)
{
    text.clear();
    error = 0;
    Rtl::UniqueHandle h(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!h || !GetFileSizeEx(h.Get(), &size))
    {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER from{};
    from.QuadPart = size.QuadPart > kTailSize ? size.QuadPart - kTailSize : 0;
    std::string bytes(static_cast<size_t>(size.QuadPart - from.QuadPart), '\0');
    DWORD got = 0;
    if (!SetFilePointerEx(h.Get(), from, nullptr, FILE_BEGIN) ||
        (!bytes.empty() && !ReadFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)))
    {
        error = GetLastError();
        return false;
    }
    bytes.resize(got);
    text = Rtl::Trim(Rtl::FromUtf8(bytes));
    return got == kTailSize;
}

bool HasClosingTail(const std::wstring &fileName)
{
    std::wstring text;
    DWORD error;
    return ReadTail(fileName, text, error) && text == kClosingLine;
}

bool IsClosed(const Rtl::MemIniFile &ini)
{
    return ini.ReadString(L"End", L"Finish") == L"Success" ||
           ini.ReadString(L"IntegrityCheckingSignature", L"Finish") == L"Success";
}

// The file as read (an absent file reads as an empty object); null when the name holds no file to
// open, such as a folder, which is not waited for.
std::unique_ptr<Rtl::MemIniFile> OpenWithRetry(const std::wstring &fileName)
{
    const ULONGLONG deadline = GetTickCount64() + kOpenRetryLimitMs;
    bool first = true;
    while (true)
    {
        try
        {
            return std::make_unique<Rtl::MemIniFile>(fileName);
        }
        catch (const Rtl::EFOpenError &)
        {
            if (first && !XFile::FileExists(fileName))
                return nullptr;
            first = false;
            if (GetTickCount64() >= deadline)
                throw;
        }
        Sleep(kOpenRetryPollMs);
    }
}

// A file that is not UTF-8 still holds what the user had (often one character typed in an
// editor with another encoding); it is moved aside so that neither the recovery nor the next save
// destroys it. A copy put back by the recovery goes aside under a name of its own: the file set
// aside before it is the newer one.
bool SetAsideAsBad(const std::wstring &fileName, bool recovered)
{
    const std::wstring badName = fileName + (recovered ? L".prev.bad" : L".bad");
    if (!MoveFileExW(fileName.c_str(), badName.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        XLog::Error(kLoadTag, L"MoveFile bad fail", fileName, GetLastError());
        return false;
    }
    XLog::Info(kLoadTag, L"Kept as " + badName);
    return true;
}

// recovered: the file under the name is a copy that the recovery has just put back.
std::unique_ptr<Rtl::MemIniFile> Load(const std::wstring &FileName, bool recovered);

// Replaces the file by its ".prev" copy (which is gone afterwards) and loads that.
std::unique_ptr<Rtl::MemIniFile> RecoverPrev(const std::wstring &FileName)
{
    const std::wstring prevName = FileName + L".prev";
    XLog::Info(kLoadTag, L"Recovering ini file");
    if (XFile::FileExists(FileName) && !DeleteFileW(FileName.c_str()))
    {
        XLog::Error(kLoadTag, L"DeleteFile fail", FileName, GetLastError());
        return nullptr;
    }
    if (!MoveFileW(prevName.c_str(), FileName.c_str()))
    {
        XLog::Error(kLoadTag, L"MoveFile fail", FileName, GetLastError());
        return nullptr;
    }
    return Load(FileName, true);
}

std::unique_ptr<Rtl::MemIniFile> Load(const std::wstring &FileName, bool recovered)
{
    const std::wstring prevName = FileName + L".prev";
    // Read first: a complete file, the usual case, needs no look-up of its own. Only what reads as
    // incomplete is told apart from a missing file.
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = OpenWithRetry(FileName);
    }
    catch (const Rtl::EEncodingError &)
    {
        XLog::Error(kLoadTag, L"Wrong encoding", FileName);
        if (!SetAsideAsBad(FileName, recovered) || !XFile::FileExists(prevName))
            return nullptr;
        return RecoverPrev(FileName);
    }
    if (ini && IsClosed(*ini))
        return ini;
    if (!ini || !XFile::FileExists(FileName))
    {
        XLog::Error(kLoadTag, L"Not found", FileName);
        // A save stopped between moving the old file aside and moving the new one in leaves no
        // file under the real name. Starting from defaults here would let the next save push the
        // user's data out of ".prev", so the newest complete copy is put back instead.
        std::wstring source;
        const std::wstring tempName = FileName + L".temp";
        if (XFile::FileExists(tempName) && HasClosingTail(tempName))
            source = tempName;
        else if (XFile::FileExists(prevName))
            source = prevName;
        if (source.empty())
            return nullptr;
        XLog::Info(kLoadTag, L"Recovering ini file");
        if (!MoveFileW(source.c_str(), FileName.c_str()))
        {
            XLog::Error(kLoadTag, L"MoveFile fail", FileName, GetLastError());
            return nullptr;
        }
        return Load(FileName, true);
    }

    XLog::Error(kLoadTag, L"Wrong config", FileName);
    // Without a copy the partial file is still better than the defaults.
    if (!XFile::FileExists(prevName))
        return ini;
    ini.reset();
    return RecoverPrev(FileName);
}

// Loads a copy only when it is complete UTF-8; null otherwise.
std::unique_ptr<Rtl::MemIniFile> LoadCompleteCopy(const std::wstring &copyName)
{
    if (!XFile::FileExists(copyName))
        return nullptr;
    try
    {
        auto ini = OpenWithRetry(copyName);
        if (ini && IsClosed(*ini))
            return ini;
    }
    catch (const Rtl::EEncodingError &)
    {
        // A copy that is no complete UTF-8 is a wrong copy: logged as one below.
    }
    XLog::Error(kLoadTag, L"Wrong config", copyName);
    return nullptr;
}

// Another process owns the file: what the recovery would move into place is only read.
std::unique_ptr<Rtl::MemIniFile> LoadReadOnly(const std::wstring &FileName)
{
    const std::wstring prevName = FileName + L".prev";
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = OpenWithRetry(FileName);
    }
    catch (const Rtl::EEncodingError &)
    {
        XLog::Error(kLoadTag, L"Wrong encoding", FileName);
        return LoadCompleteCopy(prevName);
    }
    if (ini && IsClosed(*ini))
        return ini;
    if (!ini || !XFile::FileExists(FileName))
    {
        XLog::Error(kLoadTag, L"Not found", FileName);
        const std::wstring tempName = FileName + L".temp";
        if (XFile::FileExists(tempName) && HasClosingTail(tempName))
            if (auto copy = LoadCompleteCopy(tempName))
                return copy;
        return LoadCompleteCopy(prevName);
    }
    XLog::Error(kLoadTag, L"Wrong config", FileName);
    if (auto copy = LoadCompleteCopy(prevName))
        return copy;
    return ini;
}

} // namespace

std::unique_ptr<Rtl::MemIniFile> CheckAndLoadConfiguration(const std::wstring &FileName, TConfigLoad mode)
{
    if (mode == TConfigLoad::ReadOnly)
        return LoadReadOnly(FileName);
    return CheckAndLoadConfiguration(FileName);
}

std::unique_ptr<Rtl::MemIniFile> CheckAndLoadConfiguration(const std::wstring &FileName)
{
    const std::wstring key = Rtl::UpperCase(FileName);
    // Whatever made the load fail, a file still under its name holds the user's data.
    auto keepIfUnread = [&] {
        if (!XFile::FileExists(FileName))
            return;
        UnreadFiles().insert(key);
        XLog::Error(kLoadTag, L"Not loaded, kept unchanged in this run", FileName);
    };
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = Load(FileName, false);
    }
    catch (...)
    {
        keepIfUnread();
        throw;
    }
    if (ini)
        UnreadFiles().erase(key);
    else
        keepIfUnread();
    return ini;
}

bool FinishSavingConfiguration(const std::wstring &FileName, const std::wstring &TempName)
{
    const std::wstring tempName = TempName.empty() ? FileName + L".temp" : TempName;
    const std::wstring prevName = FileName + L".prev";
    if (!XFile::FileExists(tempName))
    {
        XLog::Error(kSaveTag, L"Not found", FileName);
        return false;
    }
    if (UnreadFiles().contains(Rtl::UpperCase(FileName)))
    {
        XLog::Error(kSaveTag, L"Skipped: the file could not be loaded in this run", FileName);
        // The new content grew from the defaults; left behind, it would pass for the newer save
        // once the file goes missing and win over ".prev".
        if (!DeleteFileW(tempName.c_str()))
            XLog::Error(kSaveTag, L"DeleteFile fail", tempName, GetLastError());
        return false;
    }
    if (!XFile::FileExists(FileName))
    {
        if (!MoveFileW(tempName.c_str(), FileName.c_str()))
        {
            XLog::Error(kSaveTag, L"MoveFile 0 fail", FileName, GetLastError());
            return false;
        }
        return true;
    }
    std::wstring tail;
    DWORD error = 0;
    if (!ReadTail(tempName, tail, error) || tail != kClosingLine)
    {
        XLog::Error(kSaveTag, L"Incorrect in " + FileName, tail, error);
        return false;
    }
    if (XFile::FileExists(prevName) && !DeleteFileW(prevName.c_str()))
    {
        XLog::Error(kSaveTag, L"DeleteFile fail", prevName, GetLastError());
        return false;
    }
    if (!MoveFileW(FileName.c_str(), prevName.c_str()))
    {
        XLog::Error(kSaveTag, L"MoveFile 1 fail", FileName, GetLastError());
        return false;
    }
    if (!MoveFileW(tempName.c_str(), FileName.c_str()))
    {
        XLog::Error(kSaveTag, L"MoveFile 2 fail", FileName, GetLastError());
        return false;
    }
    return true;
}
