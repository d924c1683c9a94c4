// The gzip thread over 2.5 MB of log-like text against zlib's own gzip writer (gzopen, gzwrite,
// gzclose) on the same file read through the same 1 MiB buffer. Both at zlib's default level; ours
// also stamps the copy with the source's time and attributes. Medians of interleaved rounds, the
// order swapped every round; beside them what a thread alone costs, which ours pays and bare not. Files only under the
// prefix's temporary folder.
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/FileTools.h"
#include "bench/LogLikeText.h"

namespace
{

constexpr DWORD BufSize = 0x100000;

double NowMs()
{
    LARGE_INTEGER t, freq;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&freq);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long long FileSize(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

bool Ours(const std::wstring &source, const std::wstring &dest)
{
    TGZipThread thread(source, dest, false, BufSize);
    thread.WaitFor();
    return thread.Done() && thread.ErrorCode() == 0;
}

bool Bare(const std::wstring &source, const std::wstring &dest)
{
    HANDLE in = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    gzFile out = gzopen_w(dest.c_str(), "wb");
    bool ok = out != nullptr;
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufSize);
    DWORD got = 0;
    while (ok && ReadFile(in, buffer.get(), BufSize, &got, nullptr) && got > 0)
        ok = gzwrite(out, buffer.get(), got) == static_cast<int>(got);
    if (out)
        ok = gzclose(out) == Z_OK && ok;
    CloseHandle(in);
    return ok;
}

// What any thread costs: started, run empty and ended.
class EmptyThread : public Rtl::Thread
{
  protected:
    void Execute() override
    {
    }
};

bool ThreadAlone()
{
    EmptyThread thread;
    thread.Start();
    thread.WaitFor();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"GZipBench\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring source = folder + L"zivuvuru.log", ours = folder + L"ours.gz", bare = folder + L"bare.gz";
    const std::string text = Bench::LogLike(2500000, 29);
    HANDLE h = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);

    bool ok = Ours(source, ours) && Bare(source, bare);                    // warm the file cache and the code
    const int rounds = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 15; // GZipBench.exe [rounds]
    std::vector<double> oursMs, bareMs, threadMs;
    for (int round = 0; round < rounds && ok; ++round)
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool oursNow = (round + turn) % 2 == 0;
            const double t0 = NowMs();
            ok = oursNow ? Ours(source, ours) : Bare(source, bare);
            (oursNow ? oursMs : bareMs).push_back(NowMs() - t0);
            if (turn == 1)
            {
                const double t1 = NowMs();
                ThreadAlone();
                threadMs.push_back(NowMs() - t1);
            }
        }
    if (!ok)
    {
        printf("GZipBench: a run failed\n");
        return 1;
    }
    const double o = Median(oursMs), b = Median(bareMs);
    printf("GZipBench (%d-bit): %zu bytes of log-like text; gzip file ours %lld bytes, bare %lld bytes\n",
           static_cast<int>(sizeof(void *) * 8), text.size(), FileSize(ours), FileSize(bare));
    printf("  TGZipThread:                 median %7.1f ms of %d\n", o, rounds);
    printf("  bare gzopen/gzwrite/gzclose: median %7.1f ms of %d\n", b, rounds);
    printf("  ratio:                       %7.2fx (aim <= 1.3x)\n", b > 0 ? o / b : 0.0);
    printf("  of ours, an empty thread's start and end: median %.1f ms\n", Median(threadMs));
    for (const std::wstring &f : {source, ours, bare})
        DeleteFileW(f.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
