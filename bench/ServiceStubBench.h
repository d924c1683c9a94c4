#pragma once
// The service stand-in as a bench sees it (started by hand, its folder named in QZ_SERVICE_STUB), and
// the bare WinINet GET that the internet layer's requests are measured against.
#include <windows.h>

#include <wincrypt.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Common/Settings.h"
#include "Platform/Runtime/Files.h"
#include "Service/XInternet.h"

namespace BenchSupport
{

struct ServiceStand
{
    std::wstring Folder; // with a trailing backslash
    int Port = 0;
};

inline std::wstring StubFolder()
{
    wchar_t value[1024] = {};
    const DWORD n = GetEnvironmentVariableW(L"QZ_SERVICE_STUB", value, 1024);
    if (n == 0 || n >= 1024)
        return {};
    std::wstring folder = value;
    if (folder[0] == L'/')
        folder = L"Z:" + folder;
    for (wchar_t &c : folder)
        if (c == L'/')
            c = L'\\';
    return folder + L"\\";
}

inline bool TrustStub(const std::wstring &folder)
{
    std::string der;
    if (!Rtl::ReadFileBytes(folder + L"cert.der", der))
        return false;
    return CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE *>(der.data()),
                                                   static_cast<DWORD>(der.size())) != FALSE;
}

// Finds the stand-in, trusts its certificate and points "ServiceUrl" of the bench's own suite key at it.
// False, with the reason on stderr, when one of these fails.
inline bool UseServiceStand(const char *bench, const wchar_t *suiteKey, ServiceStand &stand)
{
    stand.Folder = StubFolder();
    std::string portText;
    if (stand.Folder.empty() || !Rtl::ReadFileBytes(stand.Folder + L"port", portText))
    {
        fprintf(stderr, "%s: start tests/Support/service-stub and name its folder in QZ_SERVICE_STUB\n", bench);
        return false;
    }
    stand.Port = atoi(portText.c_str());
    if (!TrustStub(stand.Folder))
    {
        fprintf(stderr, "%s: the stand-in's certificate could not be trusted\n", bench);
        return false;
    }
    XSettings::SetRegSuitePath(suiteKey);
    const std::wstring url = L"https://localhost:" + std::to_wstring(stand.Port);
    RegSetKeyValueW(HKEY_CURRENT_USER, suiteKey, L"ServiceUrl", REG_SZ, url.c_str(), DWORD((url.size() + 1) * 2));
    XInternet::ResetServiceUrl();
    return true;
}

// A plain HTTPS GET, each read of up to chunkSize bytes handed to sink as it came: the least any
// request of the service does. False when the request failed, a read or the sink failed, or nothing came.
inline bool BareRead(int port, const wchar_t *path, size_t chunkSize,
                     const std::function<bool(const char *data, DWORD size)> &sink)
{
    HINTERNET session = InternetOpenW(L"bare", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = session ? InternetConnectW(session, L"localhost", INTERNET_PORT(port), nullptr, nullptr,
                                                      INTERNET_SERVICE_HTTP, 0, 0)
                                   : nullptr;
    HINTERNET request = connection ? HttpOpenRequestW(connection, nullptr, path, nullptr, nullptr, nullptr,
                                                      INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD |
                                                          INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI,
                                                      0)
                                   : nullptr;
    bool ok = request && HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    std::vector<char> buffer(chunkSize);
    size_t total = 0;
    for (DWORD got = 0; ok && InternetReadFile(request, buffer.data(), DWORD(buffer.size()), &got) && got > 0;)
    {
        ok = sink(buffer.data(), got);
        total += got;
    }
    for (HINTERNET h : {request, connection, session})
        if (h)
            InternetCloseHandle(h);
    return ok && total > 0;
}

// The whole answer of a plain HTTPS GET.
inline bool BareGet(int port, const wchar_t *path, std::string &body)
{
    body.clear();
    return BareRead(port, path, 4096, [&body](const char *data, DWORD size) {
        body.append(data, size);
        return true;
    });
}

inline bool BareGet(int port, const wchar_t *path)
{
    std::string body;
    return BareGet(port, path, body);
}

} // namespace BenchSupport
