#pragma once
// The stand-in of the maker's web service (tests/Support/service_stub.py), as a test sees it: the ctest
// fixture started it with its state in the folder QZ_SERVICE_STUB names. A test trusts its certificate
// (before the process's first HTTPS request), points "ServiceUrl" at it, scripts its answers and reads
// back the requests it recorded.
#include <string>
#include <vector>

#include "tests/Support/Json.h"

namespace TestSupport
{

class ServiceStub
{
  public:
    // The stub's state folder as a Windows path with a trailing backslash; empty when no stub runs.
    static std::wstring Folder();
    static bool Running()
    {
        return !Folder().empty();
    }
    static int Port();
    static int ProxyPort();
    static int UntrustedPort();
    // "https://localhost:<port>".
    static std::wstring Url(int port = Port());

    // Adds the stub's certificate to the trusted roots, once per process (older ones of earlier runs
    // are taken out first). False when that failed.
    static bool Trust();

    // Replaces script.json: path prefix -> answer, each answer an object in JSON text.
    static void Script(const std::vector<std::pair<std::string, std::string>> &answers);
    static void ClearScript()
    {
        Script({});
    }

    // Remembers how many requests were recorded, so that Requests() gives only the later ones.
    void Mark();
    // The requests recorded since Mark(), in order.
    std::vector<Json> Requests() const;
    // Those of one kind ("service", "proxy", "untrusted").
    std::vector<Json> Requests(const std::wstring &kind) const;

  private:
    size_t mark_ = 0;
};

} // namespace TestSupport
