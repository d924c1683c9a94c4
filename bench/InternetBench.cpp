// The internet layer against bare WinINet, both to the service stand-in in one run: a page request
// (LoadInternetPage vs a plain HTTPS GET) and a 10 MB upload (SendMail vs a plain HttpSendRequestEx
// loop of the same form body).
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
#include "Common/XInternet.h"
#include "Platform/Runtime/StringList.h"
#include "bench/BenchSupport.h"
#include "bench/ServiceStubBench.h"

using BenchSupport::BareGet;
using BenchSupport::Clock;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::Ratio;

namespace
{

constexpr const wchar_t *BenchKey = L"Software\\QuorvelleBench\\Internet";

// A plain upload of a ready body in chunks of chunkSize.
bool BarePost(int port, const std::string &body, const std::string &boundary, size_t chunkSize)
{
    HINTERNET session = InternetOpenW(L"bare", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = session ? InternetConnectW(session, L"localhost", INTERNET_PORT(port), nullptr, nullptr,
                                                      INTERNET_SERVICE_HTTP, 0, 0)
                                   : nullptr;
    HINTERNET request = connection ? HttpOpenRequestW(connection, L"POST", L"/sent-bug-report/", nullptr, nullptr,
                                                      nullptr, INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                                   : nullptr;
    const std::wstring header =
        L"Content-Type: multipart/form-data; boundary=" + std::wstring(boundary.begin(), boundary.end());
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.lpcszHeader = header.c_str();
    buffers.dwHeadersLength = buffers.dwHeadersTotal = DWORD(header.size());
    buffers.dwBufferTotal = DWORD(body.size());
    bool ok = request && HttpSendRequestExW(request, &buffers, nullptr, 0, 0);
    for (size_t sent = 0; ok && sent < body.size();)
    {
        DWORD written = 0;
        ok = InternetWriteFile(request, body.data() + sent, DWORD(std::min(chunkSize, body.size() - sent)), &written) &&
             written > 0;
        sent += written;
    }
    ok = ok && HttpEndRequestW(request, nullptr, 0, 0);
    DWORD status = 0, size = sizeof(status);
    ok = ok && HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
         status == 200;
    for (HINTERNET h : {request, connection, session})
        if (h)
            InternetCloseHandle(h);
    return ok;
}

} // namespace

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
    XInternet::LoadInternetPage(L"bench", L"/bench/page", page, nullptr, 10000);
    BareGet(port, L"/bench/page", body);
    for (int i = 0; i < pageRounds; ++i)
    {
        Clock::time_point t0 = Clock::now();
        const bool a = XInternet::LoadInternetPage(L"bench", L"/bench/page", page, nullptr, 10000);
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

    // 10 MB uploads: ours reads the file and builds the form itself; the bare loop sends the same
    // form, built beforehand.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"qz-internet-bench.bin";
    std::string content(10 * 1000 * 1000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    Rtl::WriteFileBytes(file, content);
    Rtl::StringList lines;
    lines.Add(L"bench");
    std::string boundary;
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
