#pragma once
// The program's ways onto the web: page requests, file downloads and uploads to the maker's service
// over HTTPS through the user's proxy settings, a reachability test, and web addresses opened in the
// user's browser.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/ServiceAddress.h"

namespace Rtl
{
class StringList;
}

namespace XInternet
{

enum TInternetStatus
{
    isStarted,
    isWorking,
    isFinished,
};
// Told after each received chunk; False cancels the download.
using TDownloadStatusUpdater = std::function<bool(uint32_t position, uint32_t total)>;
using TSendMailStatusUpdater = std::function<void(TInternetStatus status, int position, int total)>;

// Forgets what ServiceUrl and TestHost read and the last reachability answer, so that the next call
// reads the registry again (tests).
void ResetServiceUrl();
// "host:port" of an https address, lower case, the port always given; empty for any other address and
// for one with user information.
std::wstring HttpsAuthority(const std::wstring &url);
// The service's "host:port" in that form.
std::wstring ServiceAuthority();
// url with "?uid=" (no "?" in it yet) or "&uid=" and the installation id, when there is an id and url
// is an address of the service: the rule of the links opened in the user's browser.
std::wstring WithInstallationId(const std::wstring &url);

// An address or request path as the log shows it: without its query and fragment, which may carry
// the installation id.
std::wstring LoggedAddress(const std::wstring &address);

// Most bytes a page request takes unless its caller says otherwise.
constexpr size_t DefaultPageByteCap = 1024 * 1024;
// Most bytes a file download takes unless its caller says otherwise.
constexpr size_t DefaultFileByteCap = 256 * 1024 * 1024;
// The largest upload the service takes.
constexpr size_t MaxMailSize = 0xA00000;

// Lets another thread end a worker's page request at once: Cancel closes the request's handle, which
// ends a blocked send or read, and keeps later requests made with it from starting.
class TRequestCancel
{
  public:
    void Cancel();
    bool Cancelled() const;
    // The internet layer's side: Attach is False when Cancel came first; Detach is True when Cancel
    // closed the handle already.
    bool Attach(void *request); // an HINTERNET
    bool Detach();

  private:
    mutable std::mutex lock_;
    void *request_ = nullptr;
    bool cancelled_ = false;
    bool closed_ = false;
};

// Requests path (with its query) from the service; page gets the answer's lines. True when it holds at
// least one line. An answer other than 200, of more than maxBytes, a certificate the system does not
// trust and a time-out all fail; the call ends within twice requestTimeOut (milliseconds), or when
// cancel is cancelled.
bool LoadInternetPage(const std::wstring &agent, const std::wstring &path, Rtl::StringList &page,
                      const TDownloadStatusUpdater &statusUpdater, uint32_t requestTimeOut,
                      size_t maxBytes = DefaultPageByteCap, TRequestCancel *cancel = nullptr);

// Downloads path from the service into savePath under the rules of LoadInternetPage. The body goes into
// savePath + ".tmp" and replaces savePath only once it arrived whole and not empty: a failed download
// leaves savePath as it was. A savePath that cannot be replaced is renamed aside (savePath followed by
// a tick count) first. True when the file is in place.
bool LoadInternetFile(const std::wstring &agent, const std::wstring &path, const std::wstring &savePath,
                      const TDownloadStatusUpdater &statusUpdater, uint32_t requestTimeOut,
                      size_t maxBytes = DefaultFileByteCap, TRequestCancel *cancel = nullptr);

// True when a session can be opened and the test host answers a ping. An answer younger than 5 seconds
// is given again without asking. Blocks up to about a second: never on the main thread.
bool IsInternetEnabled();
// The replying address of one echo request to host (a name or a dotted address) as dotted decimal
// text; empty when the name does not resolve or no answer came within a second. Blocks.
std::wstring PingHost(const std::string &host);

// Uploads a report to the service as a form: the file at path (when it exists), the subject, the
// sender and the body's lines. True only when the service answered 200.
bool SendMail(const std::wstring &from, const std::wstring &subject, const std::wstring &path,
              const Rtl::StringList &body, TSendMailStatusUpdater statusUpdater, uint32_t requestTimeOut);

// Opens an https address in the user's browser; addresses on the service carry the installation id.
// False when the address was refused or nothing could be started.
bool OpenURLinBrowser(const std::wstring &url);

// One part of a form upload: its header lines (CR LF between them, none at the end) and its value.
struct TFormPart
{
    std::string Headers;
    std::string Value;
};
// A fresh boundary: "qz" and 32 random hexadecimal digits.
std::string RandomBoundary();
// The parts as a multipart/form-data body. The boundary is drawn until it occurs in no part; it is
// returned through boundary.
std::string BuildFormData(const std::vector<TFormPart> &parts, std::string &boundary,
                          const std::function<std::string()> &drawBoundary = RandomBoundary);

} // namespace XInternet

namespace XInternetTesting
{
// Opens file with parameters through the shell and answers as ShellExecuteW does (above 32: started).
using TShellOpen = std::function<INT_PTR(const std::wstring &file, const std::wstring &parameters)>;
// Stands in for the shell's opening of the browser (null: the shell's own).
void SetShellOpen(TShellOpen open);
// Stands in for PingHost in IsInternetEnabled (null: the real one).
using TPing = std::function<std::wstring(const std::string &host)>;
void SetPing(TPing ping);
} // namespace XInternetTesting
