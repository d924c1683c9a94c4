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

TSharedFile::Stamp TSharedFile::StampOf(HANDLE h)
{
    Stamp stamp;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return stamp;
    stamp.exists = true;
    stamp.size = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.written = info.ftLastWriteTime;
    // A save moves a new file in: its index differs even when size and time stamp come out equal.
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

TSharedFile::Stamp TSharedFile::Current() const
{
    Stamp stamp;
    if (fileName_.empty())
        return stamp;
    // One open answers all: this runs on every save and every reload notice.
    Rtl::UniqueHandle h(CreateFileW(fileName_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h)
    {
        stamp = StampOf(h.Get());
        if (stamp.exists)
            return stamp;
    }
    // A file that cannot be opened at all still counts by its attributes (without an index).
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(fileName_.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Stamp{};
    stamp.exists = true;
    stamp.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = data.ftLastWriteTime;
    stamp.volume = 0;
    stamp.index = 0;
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
