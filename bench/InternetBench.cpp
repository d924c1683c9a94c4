// The internet layer against bare WinINet, both to the service stand-in in one run: a page request
// (LoadInternetPage vs a plain HTTPS GET), a 10 MB download into a file (LoadInternetFile vs a plain
// InternetReadFile loop into a file) and a 10 MB upload (SendMail vs a plain HttpSendRequestEx loop of
// the same form body).
//
//   tests/Support/service-stub start build/bench-stub
//   QZ_SERVICE_STUB=$PWD/build/bench-stub scripts/wine build/x86_64/bench/InternetBench.exe
//   tests/Support/service-stub stop build/bench-stub
#include <windows.h>

#include <wininet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Settings.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/StringList.h"
#include "Service/XInternet.h"
#include "bench/BenchSupport.h"
#include "bench/ServiceStubBench.h"

using BenchSupport::BareGet;
using BenchSupport::Clock;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::Ratio;

namespace
{

// The end of main deletes this key through a literal spelled out again there, so the two must be
// changed together or the bench's settings stay in the registry.
constexpr const wchar_t *BenchKey = L"Software\\QuorvelleBench\\Internet";

// A plain upload of a ready body in chunks of chunkSize.
bool BarePost(int port, const std::string &body, const std::string &boundary, size_t chunkSize)
{
    HINTERNET session = InternetOpenW(L"bare", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // Each handle is opened only when the one before it came, so a failure at any level leaves
    // request null. That makes ok false, the sending steps are skipped one after another, and
    // control still reaches the closing loop.
    HINTERNET connection = session ? InternetConnectW(session, L"localhost", INTERNET_PORT(port), nullptr, nullptr,
                                                      INTERNET_SERVICE_HTTP, 0, 0)
                                   : nullptr;
    HINTERNET request = connection ? HttpOpenRequestW(connection, L"POST", L"/sent-bug-report/", nullptr, nullptr,
                                                      nullptr, INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                                   : nullptr;
    // The boundary is widened character by character, which is right for ASCII text. It must be
    // the one that separates the parts inside body, or the receiver cannot split the form.
    const std::wstring header =
        L"Content-Type: multipart/form-data; boundary=" + std::wstring(boundary.begin(), boundary.end());
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.lpcszHeader = header.c_str();
    // In the wide structure the header length counts characters, not bytes.
    buffers.dwHeadersLength = buffers.dwHeadersTotal = DWORD(header.size());
    // The total becomes the announced length of the body and goes out before any of it, so the
    // loop below has to write exactly this many bytes. The field is a DWORD, which limits a body
    // to less than 4 GiB.
    buffers.dwBufferTotal = DWORD(body.size());
    bool ok = request && HttpSendRequestExW(request, &buffers, nullptr, 0, 0);
    // Moves on by what was written, not by what was asked for. A body of 10000 bytes with
    // chunkSize 4096 goes out as 4096, 4096 and 1808. A write that succeeds with 0 bytes counts as
    // a failure, since sent would stand still and the loop would not end.
    for (size_t sent = 0; ok && sent < body.size();)
    {
        DWORD written = 0;
        ok = InternetWriteFile(request, body.data() + sent, DWORD(std::min(chunkSize, body.size() - sent)), &written) &&
             written > 0;
        sent += written;
    }
    // Closes the request begun by HttpSendRequestExW; the server's answer, and with it the status
    // code, can be asked for after this.
    ok = ok && HttpEndRequestW(request, nullptr, 0, 0);
    DWORD status = 0, size = sizeof(status);
    // The number flag makes WinINet store the status as a DWORD instead of text. Any status but
    // 200 fails the upload, so a refused form is not timed as a good one.
    ok = ok && HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
         status == 200;
    // Request before connection before session, children ahead of their parents, on success and
    // failure alike; handles that were not opened are null and skipped.
    for (HINTERNET h : {request, connection, session})
        if (h)
            InternetCloseHandle(h);
    return ok;
}

// A plain download of path into file: reads of chunkSize bytes, each written as it came.
bool BareDownload(int port, const wchar_t *path, const std::wstring &file, size_t chunkSize)
{
    // CREATE_ALWAYS empties the file left by the round before, so the size main checks afterwards
    // comes from this download and not from an older one.
    Rtl::UniqueHandle out(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        return false;
    // The callback answers true only when the whole piece reached the file; a short write counts
    // as a failure just as a failed one does.
    return BenchSupport::BareRead(port, path, chunkSize, [&out](const char *data, DWORD size) {
        DWORD written = 0;
        return WriteFile(out.Get(), data, size, &written, nullptr) && written == size;
    });
}

} // namespace

// Runs page requests, downloads and uploads in turn and prints one result line for each. Exit code
// 2 means the stand could not be used, 1 that a request failed or the script could not be written,
// 0 that all three were measured.
int main()
{
    BenchSupport::ServiceStand stand;
    if (!BenchSupport::UseServiceStand("InternetBench", BenchKey, stand))
        return 2;
    const int port = stand.Port;

    // Page requests, interleaved so that both see the same machine.
    constexpr int pageRounds = 40;
    std::vector<double> ours, bare;
    std::string body;
    Rtl::StringList page;
    // One untimed request from each side, so that first-use costs stay out of the medians. The
    // results are not looked at here, as a lasting failure shows in the first timed round.
    XInternet::LoadInternetPage(L"bench", L"/bench/page", page, nullptr, 10000);
    BareGet(port, L"/bench/page", body);
    for (int i = 0; i < pageRounds; ++i)
    {
        Clock::time_point t0 = Clock::now();
        const bool a = XInternet::LoadInternetPage(L"bench", L"/bench/page", page, nullptr, 10000);
        // One reading both ends our span and starts the bare one, so no other work falls between
        // the two.
        Clock::time_point t1 = Clock::now();
        const bool b = BareGet(port, L"/bench/page", body);
        Clock::time_point t2 = Clock::now();
        if (!a || !b)
        {
            fprintf(stderr, "InternetBench: a page request failed (ours %d, bare %d)\n", a, b);
            return 1;
        }
        ours.push_back(Ms(t0, t1));
        bare.push_back(Ms(t1, t2));
    }
    const double pageOurs = Median(ours), pageBare = Median(bare);
    printf("page request: LoadInternetPage %.1f ms, bare GET %.1f ms (median of %d), ratio %.2f\n", pageOurs, pageBare,
           pageRounds, Ratio(pageOurs, pageBare));

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);

    // 10 MB downloads into a file: ours through a temporary file and a move, the bare loop straight into
    // its file, both reading 64 KiB at a time.
    constexpr size_t downloadSize = 10 * 1024 * 1024;
    const std::string script = "{\"/bench/file\": {\"body_size\": " + std::to_string(downloadSize) + "}}";
    if (!Rtl::WriteFileBytes(stand.Folder + L"script.json", script))
    {
        fprintf(stderr, "InternetBench: the stand-in's script could not be written\n");
        return 1;
    }
    const std::wstring oursFile = std::wstring(temp) + L"qz-internet-bench-ours.bin";
    const std::wstring bareFile = std::wstring(temp) + L"qz-internet-bench-bare.bin";
    constexpr int downloadRounds = 21;
    std::vector<double> oursDown, bareDown;
    XInternet::LoadInternetFile(L"bench", L"/bench/file", oursFile, nullptr, 60000);
    BareDownload(port, L"/bench/file", bareFile, 65536);
    for (int i = 0; i < downloadRounds; ++i)
    {
        // Each goes first in every other round, so that neither always meets a server just busied.
        bool a = false, b = false;
        double oursMs = 0, bareMs = 0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const Clock::time_point t0 = Clock::now();
            // True for ours in turn 0 of even rounds and in turn 1 of odd ones. With i = 0 ours
            // goes first; with i = 1 turn 0 gives true == false, so the bare loop goes first. Over
            // 21 rounds ours leads 11 times and the bare loop 10.
            if ((turn == 0) == (i % 2 == 0))
            {
                a = XInternet::LoadInternetFile(L"bench", L"/bench/file", oursFile, nullptr, 60000);
                oursMs = Ms(t0, Clock::now());
            }
            else
            {
                b = BareDownload(port, L"/bench/file", bareFile, 65536);
                bareMs = Ms(t0, Clock::now());
            }
        }
        // Zeroed first, so a file that cannot be queried has size 0 and fails the check below.
        // Both spans have ended by now, so the query is not timed. The low half of the size is
        // enough for 10 MiB.
        WIN32_FILE_ATTRIBUTE_DATA oursData = {}, bareData = {};
        GetFileAttributesExW(oursFile.c_str(), GetFileExInfoStandard, &oursData);
        GetFileAttributesExW(bareFile.c_str(), GetFileExInfoStandard, &bareData);
        if (!a || !b || oursData.nFileSizeLow != downloadSize || bareData.nFileSizeLow != downloadSize)
        {
            fprintf(stderr, "InternetBench: a download failed (ours %d, bare %d)\n", a, b);
            return 1;
        }
        oursDown.push_back(oursMs);
        bareDown.push_back(bareMs);
    }
    // Takes the download's entry out of the script again before the uploads start.
    Rtl::WriteFileBytes(stand.Folder + L"script.json", "{}");
    DeleteFileW(oursFile.c_str());
    DeleteFileW(bareFile.c_str());
    const double downOurs = Median(oursDown), downBare = Median(bareDown);
    printf("10 MB download: LoadInternetFile %.0f ms, bare InternetReadFile loop into a file %.0f ms (median of %d), "
           "ratio %.2f\n",
           downOurs, downBare, downloadRounds, Ratio(downOurs, downBare));

    // 10 MB uploads: ours reads the file and builds the form itself; the bare loop sends the same
    // form, built beforehand.
    const std::wstring file = std::wstring(temp) + L"qz-internet-bench.bin";
    // 10,000,000 bytes here against 10,485,760 in the downloads, so the times of the two parts are
    // not for equal amounts of data.
    std::string content(10 * 1000 * 1000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    Rtl::WriteFileBytes(file, content);
    Rtl::StringList lines;
    lines.Add(L"bench");
    std::string boundary;
    // Both bare uploads send this one form, and they need the boundary that belongs to it for
    // their Content-Type header. It is built ahead of the rounds and so costs them nothing.
    const std::string form = XInternet::BuildFormData(
        {{"Content-Disposition: form-data; name=\"report\"; filename=\"qz-internet-bench.bin\"\r\nContent-Type: "
          "application/x-msdownload",
          content},
         {"Content-Disposition: form-data; name=\"subject\"\r\nContent-Type: text/plain", "bench"}},
        boundary);
    constexpr int uploadRounds = 5;
    std::vector<double> oursUp, bareUp, bareUpLarge;
    for (int i = 0; i < uploadRounds; ++i)
    {
        Clock::time_point t0 = Clock::now();
        const bool a = XInternet::SendMail(L"", L"bench", file, lines, nullptr, 60000);
        Clock::time_point t1 = Clock::now();
        const bool b = BarePost(port, form, boundary, 4096);
        Clock::time_point t2 = Clock::now();
        // Same form, larger pieces: about 153 writes instead of about 2442, which shows how much
        // of the bare loop's time depends on the size of a write.
        const bool c = BarePost(port, form, boundary, 65536);
        Clock::time_point t3 = Clock::now();
        if (!a || !b || !c)
        {
            fprintf(stderr, "InternetBench: an upload failed (ours %d, bare %d, bare 64 KiB %d)\n", a, b, c);
            return 1;
        }
        oursUp.push_back(Ms(t0, t1));
        bareUp.push_back(Ms(t1, t2));
        bareUpLarge.push_back(Ms(t2, t3));
    }
    DeleteFileW(file.c_str());
    const double upOurs = Median(oursUp), upBare = Median(bareUp), upBareLarge = Median(bareUpLarge);
    printf("10 MB upload: SendMail %.0f ms, bare HttpSendRequestEx loop %.0f ms in 4 KiB writes (ratio %.2f), "
           "%.0f ms in 64 KiB writes (ratio %.2f); median of %d\n",
           upOurs, upBare, Ratio(upOurs, upBare), upBareLarge, Ratio(upOurs, upBareLarge), uploadRounds);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelleBench\\Internet");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorvelleBench\\Internet");
    return 0;
}
