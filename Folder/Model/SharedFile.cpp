#include "Folder/Model/SharedFile.h"

#include <winternl.h>

#include "Common/ConfigFiles.h"
#include "Common/Logger.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Runtime/StringList.h"

TSharedFile::TSharedFile(std::wstring fileName, std::wstring mutexName)
    : fileName_(std::move(fileName)), mutexName_(std::move(mutexName))
{
}

void TSharedFile::SetFileName(std::wstring fileName)
{
    if (fileName == fileName_)
        return;
    fileName_ = std::move(fileName);
    Forget();
}

TSharedFile::Lock TSharedFile::Acquire(DWORD timeoutMs)
{
    if (!mutex_)
    {
        mutex_.Reset(CreateMutexW(nullptr, FALSE, mutexName_.c_str()));
        if (!mutex_)
        {
            XLog::Error(L"TSharedFile.Acquire", L"CreateMutex fail", mutexName_, GetLastError());
            return {};
        }
    }
    const DWORD wait = WaitForSingleObject(mutex_.Get(), timeoutMs);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
    {
        if (wait == WAIT_ABANDONED)
            XLog::Info(L"TSharedFile.Acquire", L"Abandoned by its holder: " + mutexName_);
        return Lock(mutex_.Get());
    }
    XLog::Error(L"TSharedFile.Acquire", wait == WAIT_TIMEOUT ? L"Time-out" : L"Wait fail", fileName_,
                wait == WAIT_TIMEOUT ? 0 : GetLastError());
    return {};
}

namespace
{

// The file's id alone. GetFileInformationByHandle and the id query of GetFileInformationByHandleEx also
// ask the volume for its serial number, which under Wine is a round trip to another process: several
// times the cost of the rest of a check.
bool FileIndex(HANDLE h, ULONGLONG &index)
{
    using NtQueryInformationFileFn = LONG(WINAPI *)(HANDLE, IO_STATUS_BLOCK *, void *, ULONG, int);
    constexpr int kFileInternalInformation = 6;
    static const auto query =
        Rtl::ProcAddress<NtQueryInformationFileFn>(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile");
    IO_STATUS_BLOCK io{};
    LARGE_INTEGER id{};
    if (query && query(h, &io, &id, sizeof id, kFileInternalInformation) >= 0)
    {
        index = static_cast<ULONGLONG>(id.QuadPart);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return false;
    index = (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace

TSharedFile::Stamp TSharedFile::StampOf(HANDLE h)
{
    Stamp stamp;
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) || standard.Directory)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<ULONGLONG>(standard.EndOfFile.QuadPart);
    stamp.written.dwLowDateTime = basic.LastWriteTime.LowPart;
    stamp.written.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.HighPart);
    // A save moves a new file in: its id differs even when size and time stamp come out equal.
    FileIndex(h, stamp.index);
    return stamp;
}

TSharedFile::Stamp TSharedFile::Current() const
{
    return StampOf(fileName_);
}

TSharedFile::Stamp TSharedFile::StampOf(const std::wstring &fileName)
{
    Stamp stamp;
    if (fileName.empty())
        return stamp;
    // One open answers all (this runs on every change and every reload notice); attribute access
    // passes also a file another process holds open without sharing.
    Rtl::UniqueHandle h(CreateFileW(fileName.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h)
    {
        stamp = StampOf(h.Get());
        if (stamp.exists)
            return stamp;
    }
    // A file that cannot be opened at all still counts by its attributes (without an index).
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Stamp{};
    stamp.exists = true;
    stamp.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = data.ftLastWriteTime;
    return stamp;
}

bool TSharedFile::Changed() const
{
    return !(Current() == known_);
}

void TSharedFile::Remember()
{
    known_ = Current();
}

void TSharedFile::Forget()
{
    known_ = Stamp{};
    // A missing file is what a process that never read it expects; any file is news.
}

std::unique_ptr<Rtl::MemIniFile> RestoreSetAsideFile(const std::wstring &fileName, const std::wstring &closingSection)
{
    constexpr wchar_t tag[] = L"RestoreSetAsideFile";
    const std::wstring badName = fileName + L".bad";
    Rtl::StringList lines;
    if (!lines.LoadFromFile(badName))
    {
        XLog::Error(tag, L"Cannot read", badName, GetLastError());
        return nullptr;
    }
    auto ini = std::make_unique<Rtl::MemIniFile>();
    ini->SetStrings(lines);
    // Whatever the file held, the copy put back is whole: the closing section comes last.
    ini->EraseSection(closingSection);
    ini->WriteString(closingSection, L"Finish", L"Success");
    const std::wstring tempName = fileName + L".temp";
    try
    {
        ini->SaveToFile(tempName);
    }
    catch (const Rtl::Exception &e)
    {
        XLog::Error(tag, e.ClassName() + L": " + e.Message(), tempName);
        return ini;
    }
    if (FinishSavingConfiguration(fileName, tempName))
        XLog::Info(tag, L"Read with replacement characters and put back: " + fileName);
    return ini;
}
