/*
 * Exchanges files with the stub through one folder: port numbers, certificate and request log are
 * read, the script of answers is written. Folder finds that folder from the environment and gives
 * an empty string unless a port file is there, which ReadPort turns into port 0. The log is not
 * cut between tests; Mark notes its line count, and Requests parses the lines after that.
 */
#include "tests/Support/ServiceStub.h"

#include <windows.h>

#include <wincrypt.h>

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

namespace TestSupport
{

namespace
{

// Gives 0 when no stub runs, when the file cannot be read or when it does not start with a number.
int ReadPort(const wchar_t *name)
{
    const std::wstring folder = ServiceStub::Folder();
    if (folder.empty())
        return 0;
    std::string text;
    if (!Rtl::ReadFileBytes(folder + name, text))
        return 0;
    return atoi(text.c_str());
}

// Counts only lines closed by a newline, so a record still being written waits for a later call:
// "a\nb\nc" gives a and b.
std::vector<std::string> RecordedLines()
{
    std::string bytes;
    Rtl::ReadFileBytes(ServiceStub::Folder() + L"requests.jsonl", bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

} // namespace

std::wstring ServiceStub::Folder()
{
    wchar_t value[1024] = {};
    const DWORD n = GetEnvironmentVariableW(L"QZ_SERVICE_STUB", value, 1024);
    // The call returns 0 for an unset variable and the needed size, at least 1024 here, for a
    // value that does not fit.
    if (n == 0 || n >= 1024)
        return {};
    std::wstring folder = value;
    // The fixture names the folder as the Unix side sees it; the prefix maps the Unix root as Z:.
    if (!folder.empty() && folder[0] == L'/')
        folder = L"Z:" + folder;
    // With the prefix from above, /tmp/stub ends up as Z:\tmp\stub\.
    for (wchar_t &c : folder)
        if (c == L'/')
            c = L'\\';
    if (folder.back() != L'\\')
        folder += L'\\';
    return FileExists(folder + L"port") ? folder : std::wstring();
}

int ServiceStub::Port()
{
    return ReadPort(L"port");
}

int ServiceStub::ProxyPort()
{
    return ReadPort(L"proxy_port");
}

int ServiceStub::UntrustedPort()
{
    return ReadPort(L"untrusted_port");
}

std::wstring ServiceStub::Url(int port)
{
    return L"https://localhost:" + std::to_wstring(port);
}

bool ServiceStub::Trust()
{
    // The static runs the lambda once and keeps its result, a failure too: a call made before the
    // certificate file exists leaves this false for the whole process.
    static const bool trusted = [] {
        std::string der;
        if (!Rtl::ReadFileBytes(Folder() + L"cert.der", der))
            return false;
        // Each run of the fixture makes a certificate of the same name; only the latest stays trusted.
        if (HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT"))
        {
            // Collected first and deleted after the loop, because the enumeration needs its
            // current context to find the next and frees it itself. The duplicate keeps each stale
            // one alive until then.
            std::vector<PCCERT_CONTEXT> stale;
            PCCERT_CONTEXT cert = nullptr;
            while ((cert = CertEnumCertificatesInStore(root, cert)) != nullptr)
            {
                wchar_t name[256] = {};
                CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
                // Compared byte by byte, so the current certificate stays if it is already in the
                // store.
                const bool same =
                    cert->cbCertEncoded == der.size() && memcmp(cert->pbCertEncoded, der.data(), der.size()) == 0;
                if (std::wstring(name) == L"localhost" && !same)
                    stale.push_back(CertDuplicateCertificateContext(cert));
            }
            // The deletion also frees the context, so no separate free follows.
            for (PCCERT_CONTEXT s : stale)
                CertDeleteCertificateFromStore(s);
            CertCloseStore(root, 0);
        }
        return CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE *>(der.data()),
                                                       static_cast<DWORD>(der.size())) != FALSE;
    }();
    return trusted;
}

// Builds one JSON object, quoting the prefix and inserting the answer as it stands: /v1 with
// {"status":500} gives {"/v1":{"status":500}}. The prefix is widened byte by byte and so must be
// ASCII.
void ServiceStub::Script(const std::vector<std::pair<std::string, std::string>> &answers)
{
    std::string json = "{";
    for (const auto &[prefix, answer] : answers)
    {
        // Longer than the opening brace means an entry is already there and needs a comma after
        // it.
        if (json.size() > 1)
            json += ",";
        json += Json::Quote(std::wstring(prefix.begin(), prefix.end())) + ":" + answer;
    }
    json += "}";
    // Written aside and moved in: the stub rereads the file for every request.
    const std::wstring file = Folder() + L"script.json";
    Rtl::WriteFileBytes(file + L".new", json);
    MoveFileExW((file + L".new").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void ServiceStub::Mark()
{
    mark_ = RecordedLines().size();
}

std::vector<Json> ServiceStub::Requests() const
{
    std::vector<Json> out;
    const std::vector<std::string> lines = RecordedLines();
    for (size_t i = mark_; i < lines.size(); ++i)
        out.push_back(Json::Parse(lines[i]));
    return out;
}

std::vector<Json> ServiceStub::Requests(const std::wstring &kind) const
{
    std::vector<Json> out;
    // The returned vector lives until the loop ends, so its elements can be moved out.
    for (Json &request : Requests())
        if (request[L"kind"].text == kind)
            out.push_back(std::move(request));
    return out;
}

} // namespace TestSupport
