// Building the bug-report archive of 18 log-like files (2.5 MB) with TZip against the bare work on
// the same bytes: raw deflate (the writer's settings) and CRC-32 in memory. Then the archive is built
// on a worker, as the bug report does, while the main thread runs a 10 ms timer: its longest gap.
// Files only under the prefix's temporary folder.
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Common/FileTools.h"
#include "bench/LogLikeText.h"

namespace
{

// Converts a difference of performance counter ticks to milliseconds. The cast to double comes
// before the multiplication and division, so fractions of a millisecond survive.
double Ms(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// Takes its own copy, so the caller's times keep their run order. With the 9 runs here it returns
// v[4]; an even count would give the upper of the two middle values. The vector must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::wstring Folder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"ZipBench\\";
    // The parent comes first because CreateDirectoryW makes only the last part of a path. A folder
    // left from an earlier run makes the call fail, which is ignored, and the folder is used
    // again.
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"Log").c_str(), nullptr);
    return folder;
}

void WriteFileBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

void BuildArchive(const std::wstring &folder, const std::vector<std::wstring> &files)
{
    TZip zip(folder + L"bug-report.zip", folder, 0x100000);
    for (const std::wstring &f : files)
        zip.Add(f);
    zip.Close();
}

// The bare work: deflate with the writer's settings and the CRC, all in memory.
size_t Bare(const std::vector<std::string> &data)
{
    size_t total = 0;
    std::vector<unsigned char> out;
    for (const std::string &d : data)
    {
        z_stream s{};
        // Negative window bits (-15) select raw deflate without the zlib header and checksum,
        // which is why the CRC is computed separately below.
        deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound needs the initialised stream. A buffer of that size lets the single
        // Z_FINISH call below take the whole input, so no output loop is needed.
        out.resize(deflateBound(&s, static_cast<uLong>(d.size())));
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(d.data()));
        s.avail_in = static_cast<uInt>(d.size());
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, Z_FINISH);
        total += s.total_out;
        deflateEnd(&s);
        // The volatile store keeps a result that nothing else reads.
        volatile uLong crc = crc32(0, reinterpret_cast<const Bytef *>(d.data()), static_cast<uInt>(d.size()));
        (void)crc;
    }
    return total;
}

} // namespace

int main()
{
    const std::wstring folder = Folder();
    // 18 files of different sizes, 2.5 MB together.
    std::vector<std::wstring> files;
    std::vector<std::string> data;
    size_t total = 0;
    for (int i = 0; i < 18; ++i)
    {
        // Integer division rounds down: i = 0 gives 14619 bytes and i = 17 gives 263157, so the
        // sum is slightly under 2.5 MB. The largest product, 45000000, fits an int.
        const size_t size = 2500000 * (i + 1) / 171; // 1 + 2 + ... + 18 = 171
        data.push_back(Bench::LogLike(size, 17u + i));
        total += size;
        files.push_back(folder + (i < 3 ? L"options" + std::to_wstring(i) + L".ini"
                                        : L"Log\\zivuvuru" + std::to_wstring(i) + L".log"));
        WriteFileBytes(files.back(), data.back());
    }

    BuildArchive(folder, files); // warm the file cache and the code
    Bare(data);
    std::vector<double> zipTimes, bareTimes;
    size_t compressed = 0;
    // Both kinds of work run in every round, so a slow spell of the machine tends to touch both
    // medians.
    for (int run = 0; run < 9; ++run)
    {
        LARGE_INTEGER t0 = Now();
        BuildArchive(folder, files);
        LARGE_INTEGER t1 = Now();
        compressed = Bare(data);
        LARGE_INTEGER t2 = Now();
        zipTimes.push_back(Ms(t0, t1));
        bareTimes.push_back(Ms(t1, t2));
    }

    // The build on a worker while the main thread's timer ticks every 10 ms.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // Without a window the ticks go to this thread's message queue, and the returned id is what
    // KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    std::atomic<bool> done{false};
    LARGE_INTEGER started = Now();
    std::thread worker([&] {
        BuildArchive(folder, files);
        done = true;
    });
    double longestGap = 0;
    LARGE_INTEGER last = started;
    while (!done)
    {
        // No handles are waited on: a message wakes the loop, and the 100 ms limit makes it look
        // at done again even if none arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_TIMER)
            {
                const LARGE_INTEGER now = Now();
                // Pending timer ticks are merged into one message, so a stall shows as a single
                // long gap: ticks handled at 10, 20 and 65 ms give 45.
                longestGap = std::max(longestGap, Ms(last, now));
                last = now;
            }
    }
    // Measured before the join, from before the thread was created, so it includes the thread's
    // start and the loop's delay in seeing done.
    const double workerBuild = Ms(started, Now());
    worker.join();
    KillTimer(nullptr, timer);

    WIN32_FILE_ATTRIBUTE_DATA archive{};
    GetFileAttributesExW((folder + L"bug-report.zip").c_str(), GetFileExInfoStandard, &archive);
    const double zipMs = Median(zipTimes), bareMs = Median(bareTimes);
    printf("ZipBench (%d-bit): 18 files, %zu bytes; archive %lu bytes (bare deflate output %zu bytes)\n",
           static_cast<int>(sizeof(void *) * 8), total, archive.nFileSizeLow, compressed);
    printf("  TZip build:              median %8.1f ms of 9\n", zipMs);
    printf("  bare deflate + CRC:      median %8.1f ms of 9\n", bareMs);
    printf("  ratio:                   %8.2fx (aim <= 1.5x)\n", bareMs > 0 ? zipMs / bareMs : 0.0);
    printf("  build on a worker:       %8.1f ms; longest gap of the main thread's 10 ms timer %.1f ms (aim <= 50)\n",
           workerBuild, longestGap);
    // Files go first, then Log, then its parent, since RemoveDirectoryW removes only empty
    // folders.
    for (const std::wstring &f : files)
        DeleteFileW(f.c_str());
    DeleteFileW((folder + L"bug-report.zip").c_str());
    RemoveDirectoryW((folder + L"Log").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
