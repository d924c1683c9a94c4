#include "Folder/SharedFile.h"

#include "Common/Logger.h"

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

TSharedFile::Stamp TSharedFile::Current() const
{
    Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Answers also for a file another process holds open without sharing.
    if (fileName_.empty() || !GetFileAttributesExW(fileName_.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return stamp;
    stamp.exists = true;
    stamp.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = data.ftLastWriteTime;
    // A save moves a new file in: its index differs even when size and time stamp come out equal.
    Rtl::UniqueHandle h(CreateFileW(fileName_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (h && GetFileInformationByHandle(h.Get(), &info))
    {
        stamp.volume = info.dwVolumeSerialNumber;
        stamp.index = (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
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
