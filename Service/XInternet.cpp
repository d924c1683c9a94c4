/*
 * Talks HTTPS to the service through WinINet: pages go into memory, downloads to disk and reports
 * up as a multipart form, with a reachability test and the opening of addresses in a browser
 * beside them. Each transfer owns a TCall, which ConnectToInternet fills with a session and a
 * connection, to which the transfer adds the request; its destructor closes them on every return.
 * Pages and files share LoadInternetData and differ in the sink that takes the bytes. Another
 * thread can end such a transfer through TRequestCancel. The reachability answer and WinINet's
 * connected state are shared by the whole process.
 */
#include "Service/XInternet.h"

#include <wininet.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <random>
#include <utility>

#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Common/XString.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Service/Analitycs.h"

namespace XInternet
{
namespace
{

// Every request follows nothing by itself: a redirection is the service's mistake, and following one
// could leave HTTPS.
constexpr DWORD PageRequestFlags = 0x84480300 | INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr DWORD MailRequestFlags = 0x04208000 | INTERNET_FLAG_SECURE;
// A download is read in chunks of this size: smaller ones cost a file write each.
constexpr DWORD ChunkSize = 65536;
// Larger writes than reads: an upload of 10 MB in 4 KiB writes costs half as much again.
constexpr size_t UploadChunkSize = 65536;
// What a request waits when its caller gives no time-out.
constexpr DWORD DefaultTimeOut = 10000;

// How long a reachability answer is given again without asking.
constexpr ULONGLONG ReachabilityCacheMs = 5000;

// The last answer of IsInternetEnabled and the tick count at which it was given. It is read and
// written under reachabilityLock, but the lock is not held during the ping, so a slow host does
// not block a thread that wants the cached answer.
struct TReachability
{
    // False until the first answer and again after ResetServiceUrl; without it a zero in at would
    // pass for a real answer during the first five seconds after the system started.
    bool known = false;
    bool result = false;
    ULONGLONG at = 0;
};
std::mutex reachabilityLock;
TReachability reachability;

// The state of one request, which a worker thread may run beside the main thread: its own time-out,
// its own forced-online flag and its own handles, closed on every way out.
struct TCall
{
    // The clock starts here, so opening the session and connecting count against the allowance as
    // well. A time-out of 0 becomes DefaultTimeOut; the host is copied, so the address given may
    // be a temporary.
    TCall(const TServiceAddress &address, uint32_t requestTimeOut)
        : host(address.Host), port(address.Port), timeOut(requestTimeOut ? requestTimeOut : DefaultTimeOut),
          start(GetTickCount64())
    {
    }
    ~TCall();
    // A copy would close the same handles a second time in its destructor.
    TCall(const TCall &) = delete;
    TCall &operator=(const TCall &) = delete;

    ULONGLONG Elapsed() const
    {
        return GetTickCount64() - start;
    }
    // What is left of the call's whole allowance, twice its time-out.
    ULONGLONG Remaining() const
    {
        // With a time-out of 10000 the allowance is 20000 ms: after 15000 ms 5000 are left, from
        // 20000 on the answer is 0. The ull makes the product 64 bits wide, so a large time-out
        // does not wrap, and the test before the subtraction keeps the unsigned difference from
        // wrapping.
        const ULONGLONG allowance = 2ull * timeOut;
        const ULONGLONG elapsed = Elapsed();
        return elapsed >= allowance ? 0 : allowance - elapsed;
    }
    // WinINet reports a receive time-out as an aborted connection.
    bool IsTimeOut(DWORD error) const
    {
        // An aborted connection counts as a time-out only when the call has run at least one
        // time-out long. With 10000 ms, an abort after 3000 ms is a real failure and gets logged
        // as an error, one after 10000 ms is a time-out.
        return error == ERROR_INTERNET_TIMEOUT || (error == ERROR_INTERNET_CONNECTION_ABORTED && Elapsed() >= timeOut);
    }
    // The request as the log names it.
    std::wstring Where(const std::wstring &path) const
    {
        // The query is cut off by LoggedAddress, so what a caller passes in it stays out of the
        // log.
        return host + LoggedAddress(path);
    }

    std::wstring host;
    INTERNET_PORT port;
    DWORD timeOut;
    ULONGLONG start;
    // Set when ConnectToInternet switched WinINet's process-wide state to connected; CloseInternet
    // then switches it back.
    bool forcedOnline = false;
    // Not owned, and null when the call cannot be cancelled. It must outlive the call, because the
    // destructor still asks it through Detach who closed the request.
    TRequestCancel *cancel = nullptr;
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
};

// The server's last response text: its number, a blank and the text; empty when there is none.
std::wstring LastResponseText()
{
    DWORD error = 0, length = 0;
    // The first call has no buffer and only asks for the length; the second fetches the text. One
    // character more is allocated for the terminator, and the string is then cut at the first null
    // so that no padding reaches the log.
    InternetGetLastResponseInfoW(&error, nullptr, &length);
    if (length == 0)
        return {};
    std::wstring text(length + 1, L'\0');
    if (!InternetGetLastResponseInfoW(&error, text.data(), &length))
        return {};
    text.resize(wcsnlen(text.c_str(), text.size()));
    if (text.empty())
        return {};
    return std::to_wstring(error) + L" " + text;
}

// True when the proxy from the settings is to be used. With auto-detection on, the stored server
// and credentials are ignored, both in ConnectToInternet and in PrepareRequest.
bool ManualProxy()
{
    return ProxyOn && !ProxyAutoDetect;
}

// A null handle sets the option for the whole process, not for one session. A failure is logged
// and the request goes on with the value in force.
void SetGlobalOption(DWORD option, const wchar_t *name, DWORD value)
{
    if (!InternetSetOptionW(nullptr, option, &value, sizeof(value)))
        XLog::Error(L"XInternet.ConnectToInternet", std::wstring(L"InternetSetOption ") + name + L" fail",
                    L"MaxConn=" + std::to_wstring(value), GetLastError());
}

void SetTimeOutOption(HINTERNET handle, DWORD option, const wchar_t *name, DWORD value)
{
    if (!InternetSetOptionW(handle, option, &value, sizeof(value)))
        XLog::Error(L"XInternet.ConnectToInternet", std::wstring(L"InternetSetOption ") + name + L" fail",
                    L"TimeOut=" + std::to_wstring(value), GetLastError());
}

void SetProcessConnectedState(DWORD state, const wchar_t *tag, const std::wstring &params)
{
    INTERNET_CONNECTED_INFO info = {state, 0};
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &info, sizeof(info)))
        XLog::Error(tag, L"InternetSetOption fail", params, GetLastError());
}

// Opens the session and the connection of call. On failure it leaves both null, so the caller can
// simply return. For HTTP, WinINet does not contact the server here: an unreachable host shows up
// when the request is sent.
bool ConnectToInternet(const std::wstring &agent, TCall &call)
{
    call.session = nullptr;
    call.connection = nullptr;
    if (ManualProxy())
    {
        // The port becomes part of the proxy string, so a value such as 0 or 70000 is refused with
        // a clear log entry before WinINet sees it.
        if (ProxyPort < 1 || ProxyPort > 65535)
        {
            XLog::Error(L"XInternet.ConnectToInternet", L"Bad proxy port", L"Port=" + std::to_wstring(ProxyPort));
            return false;
        }
        const std::wstring proxy = ProxyServer + L":" + std::to_wstring(ProxyPort);
        call.session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), nullptr, 0);
    }
    else
        // Auto-detection is the system's own setting.
        call.session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!call.session)
    {
        XLog::Error(L"XInternet.ConnectToInternet", L"InternetOpen fail", L"Agent=" + agent, GetLastError());
        return false;
    }
    SetGlobalOption(INTERNET_OPTION_MAX_CONNS_PER_SERVER, L"INTERNET_OPTION_MAX_CONNS_PER_SERVER", 100);
    SetGlobalOption(INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, L"INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER", 100);
    // Proxy credentials go to the request only: given here they would answer the service's own 401.
    call.connection =
        InternetConnectW(call.session, call.host.c_str(), call.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!call.connection)
    {
        XLog::Error(L"XInternet.ConnectToInternet", L"InternetConnect fail", L"Host=" + call.host, GetLastError());
        InternetCloseHandle(call.session);
        call.session = nullptr;
        return false;
    }
    // While WinINet is in offline mode, requests fail without reaching the network. The state is
    // therefore switched to connected for the length of this call, and the flag makes
    // CloseInternet undo that.
    call.forcedOnline = false;
    DWORD state = 0, size = sizeof(state);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &state, &size))
        XLog::Error(L"XInternet.ConnectToInternet", L"InternetQueryOption fail", L"Host=" + call.host, GetLastError());
    else if (state & (INTERNET_STATE_DISCONNECTED_BY_USER | INTERNET_STATE_DISCONNECTED))
    {
        SetProcessConnectedState(INTERNET_STATE_CONNECTED, L"XInternet.ConnectToInternet", L"Host=" + call.host);
        call.forcedOnline = true;
    }
    return true;
}

// Children first: closing a parent closes its children with it and leaves their handles dangling.
void CloseInternet(TCall &call)
{
    // Detach tells whether Cancel already closed the request. If so the handle is dropped here, as
    // closing it again could hit an unrelated handle that was given the same value. Detach also
    // makes a later Cancel leave this request alone.
    if (call.cancel && call.request && call.cancel->Detach())
        call.request = nullptr;
    for (HINTERNET *h : {&call.request, &call.connection, &call.session})
        if (*h)
        {
            InternetCloseHandle(*h);
            *h = nullptr;
        }
    if (call.forcedOnline)
        SetProcessConnectedState(INTERNET_STATE_DISCONNECTED_BY_USER, L"XInternet.CloseInternet", {});
}

TCall::~TCall()
{
    CloseInternet(*this);
}

// The time-outs and the proxy's credentials of a freshly opened request.
void PrepareRequest(TCall &call)
{
    // These are set on the request after it was opened and before it is sent, since connecting
    // takes place during the send. Each one limits a single step; the limit on the whole call
    // comes from KeepWithinAllowance.
    SetTimeOutOption(call.request, INTERNET_OPTION_CONNECT_TIMEOUT, L"INTERNET_OPTION_CONNECT_TIMEOUT", call.timeOut);
    SetTimeOutOption(call.request, INTERNET_OPTION_SEND_TIMEOUT, L"INTERNET_OPTION_SEND_TIMEOUT", call.timeOut);
    SetTimeOutOption(call.request, INTERNET_OPTION_RECEIVE_TIMEOUT, L"INTERNET_OPTION_RECEIVE_TIMEOUT", call.timeOut);
    if (!ManualProxy() || (ProxyName.empty() && ProxyPassword.empty()))
        return;
    // InternetSetOptionW takes a writable pointer, hence the local copies. They are wiped after
    // use so that the password does not stay behind in freed memory; the settings keep their own
    // strings.
    std::wstring name = ProxyName, password = ProxyPassword;
    if (!InternetSetOptionW(call.request, INTERNET_OPTION_PROXY_USERNAME, name.data(), DWORD(name.size())))
        XLog::Error(L"XInternet.ConnectToInternet", L"InternetSetOption INTERNET_OPTION_PROXY_USERNAME fail", {},
                    GetLastError());
    if (!InternetSetOptionW(call.request, INTERNET_OPTION_PROXY_PASSWORD, password.data(), DWORD(password.size())))
        XLog::Error(L"XInternet.ConnectToInternet", L"InternetSetOption INTERNET_OPTION_PROXY_PASSWORD fail", {},
                    GetLastError());
    SecureZeroMemory(name.data(), name.size() * sizeof(wchar_t));
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
}

// A blocked read may take no longer than what is left of the call.
bool KeepWithinAllowance(TCall &call)
{
    // Called before each blocking read and before the end of an upload. With a time-out of 10000
    // and 4000 ms left of the allowance, the receive time-out is lowered to 4000, so one silent
    // read cannot run past the end. With nothing left the answer is False and the caller gives up.
    const ULONGLONG remaining = call.Remaining();
    if (remaining == 0)
        return false;
    if (remaining < call.timeOut)
    {
        DWORD value = static_cast<DWORD>(remaining);
        InternetSetOptionW(call.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
    }
    return true;
}

// The announced length, or nullopt when there is none.
bool QueryContentLength(TCall &call, const std::wstring &path, std::optional<unsigned long long> &length)
{
    length.reset();
    wchar_t text[32] = {};
    DWORD size = sizeof(text);
    if (!HttpQueryInfoW(call.request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
    {
        const DWORD error = GetLastError();
        // A missing header is no failure: the call succeeds with length left empty, and
        // LoadInternetData then judges the body by whether anything came.
        if (error == ERROR_HTTP_HEADER_NOT_FOUND)
            return true;
        XLog::Error(L"XInternet.LoadInternetData", L"HttpQueryInfo HTTP_QUERY_CONTENT_LENGTH fail: " + call.Where(path),
                    LastResponseText(), error);
        return false;
    }
    unsigned long long value = 0;
    const std::wstring digits = Rtl::Trim(text);
    // At most 18 digits are taken, so the sum below cannot overflow: 999999999999999999 fits well
    // into 64 bits. An empty, signed or otherwise unreadable length fails the download, since
    // completeness could not be judged by it.
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), iswdigit))
    {
        XLog::Error(L"XInternet.LoadInternetData", L"HttpQueryInfo HTTP_QUERY_CONTENT_LENGTH fail: " + call.Where(path),
                    digits);
        return false;
    }
    for (wchar_t c : digits)
        value = value * 10 + (c - L'0');
    length = value;
    return true;
}

// Takes the received bytes in turn; False ends the download as a failure (the sink logs why).
using TSink = std::function<bool(const char *data, DWORD size)>;

// Receives the body of a 200 answer into sink; True when it arrived whole: as long as announced, or
// not empty without an announced length.
bool LoadInternetData(const std::wstring &agent, const std::wstring &path, const TDownloadStatusUpdater &statusUpdater,
                      const TSink &sink, TCall &call, size_t maxBytes)
{
    const wchar_t *tag = L"XInternet.LoadInternetData";
    if (!ConnectToInternet(agent, call))
    {
        XLog::Error(tag, L"ConnectToInternet fail", L"Host=" + call.host, GetLastError());
        return false;
    }
    call.request =
        HttpOpenRequestW(call.connection, nullptr, path.c_str(), nullptr, nullptr, nullptr, PageRequestFlags, 0);
    if (!call.request)
    {
        const DWORD error = GetLastError();
        if (call.IsTimeOut(error))
            XLog::Info(L"HttpOpenRequest timeout: " + call.Where(path));
        else
            XLog::Error(tag, L"HttpOpenRequest fail", L"Path=" + call.Where(path), error);
        return false;
    }
    // From here on Cancel may close the request from another thread, which ends a blocked send or
    // read. If the cancellation came first, Attach refuses, the handle stays the call's own and
    // CloseInternet closes it.
    if (call.cancel && !call.cancel->Attach(call.request))
    {
        XLog::Info(L"Cancelled: " + call.Where(path));
        return false;
    }
    PrepareRequest(call);
    const bool sent = HttpSendRequestW(call.request, nullptr, 0, nullptr, 0) != FALSE;
    // The error is taken at once, because the calls that follow, Cancelled with its lock among
    // them, may overwrite the thread's last error.
    const DWORD sendError = sent ? 0 : GetLastError();
    // A request ended from another thread fails on its closed handle: that is no failure to report.
    if (call.cancel && call.cancel->Cancelled())
    {
        XLog::Info(L"Cancelled: " + call.Where(path));
        return false;
    }
    if (!sent)
    {
        const DWORD error = sendError;
        // A time-out is only noted, and a server that cannot be reached is not logged at all: both
        // are everyday conditions of a machine that is offline. The caller sees False in each
        // case.
        if (call.IsTimeOut(error))
            XLog::Info(L"HttpSendRequest timeout: " + call.Where(path));
        else if (error != ERROR_INTERNET_CANNOT_CONNECT)
            XLog::Error(tag, L"HttpSendRequest fail: " + call.Where(path), LastResponseText(), error);
        return false;
    }
    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(call.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    {
        XLog::Error(tag, L"HttpQueryInfo HTTP_QUERY_STATUS_CODE fail: " + call.Where(path), LastResponseText(),
                    GetLastError());
        return false;
    }
    // An error page is not the page asked for, and a redirection is never followed: nothing of their
    // body is used.
    if (status != HTTP_STATUS_OK)
    {
        XLog::Error(tag, L"Status code fail: " + call.Where(path) + L": " + std::to_wstring(status),
                    LastResponseText());
        return false;
    }
    std::optional<unsigned long long> expected;
    if (!QueryContentLength(call, path, expected))
        return false;
    // An announced length above the limit is refused before a byte of the body is read. A body
    // without one, or longer than announced, is caught by the running check in the loop.
    if (expected && *expected > maxBytes)
    {
        XLog::Error(tag, L"Too large", call.Where(path) + L" Length=" + std::to_wstring(*expected));
        return false;
    }
    std::vector<char> buffer(ChunkSize);
    size_t received = 0;
    for (;;)
    {
        // Asked before every read, so a server that sends a few bytes at a time, and so never hits
        // the receive time-out, still ends with the allowance.
        if (!KeepWithinAllowance(call))
        {
            XLog::Info(L"InternetReadFile timeout: " + call.Where(path));
            return false;
        }
        DWORD got = 0;
        if (!InternetReadFile(call.request, buffer.data(), ChunkSize, &got))
        {
            const DWORD error = GetLastError();
            if (call.cancel && call.cancel->Cancelled())
            {
                XLog::Info(L"Cancelled: " + call.Where(path));
                return false;
            }
            if (call.IsTimeOut(error))
                XLog::Info(L"InternetReadFile timeout: " + call.Where(path));
            else
                XLog::Error(tag, L"InternetReadFile fail", LastResponseText(), error);
            return false;
        }
        if (got == 0)
            break;
        // Tested before the sink runs, so neither memory nor disk takes more than maxBytes. With a
        // limit of 100000 and 65536 bytes received, another 40000 would make 105536 and end the
        // download.
        if (received + got > maxBytes)
        {
            XLog::Error(tag, L"Too large", call.Where(path) + L" Max=" + std::to_wstring(maxBytes));
            return false;
        }
        if (!sink(buffer.data(), got))
            return false;
        received += got;
        // The updater is called after the bytes were stored, with a total of 0 when no length was
        // announced. Its False cancels the download; the caller then discards what has come so
        // far.
        if (statusUpdater &&
            !statusUpdater(static_cast<uint32_t>(received), static_cast<uint32_t>(expected.value_or(0))))
        {
            XLog::Info(L"Cancelled: " + call.Where(path));
            return false;
        }
    }
    // With an announced length of 5000, a connection closed after 4096 bytes gives False. An
    // announced length of 0 counts as whole here; the callers themselves turn an empty result into
    // a failure.
    return expected ? *expected == received : received > 0;
}

// The text of an answer: UTF-16 or UTF-8 by its byte-order mark, UTF-8 without one.
std::wstring DecodeText(const std::string &bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        // The two bytes of the mark are left out and an odd last byte is dropped: 7 bytes give (7
        // - 2) / 2 = 2 characters. The bytes are copied as they are, which fits the little-endian
        // order of this mark and the 16-bit wchar_t of Windows.
        std::wstring w((bytes.size() - 2) / 2, L'\0');
        memcpy(w.data(), bytes.data() + 2, w.size() * sizeof(wchar_t));
        return w;
    }
    std::string_view v(bytes);
    if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF")
        v.remove_prefix(3);
    return Rtl::FromUtf8(v);
}

std::string ToAnsi(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call measures, the second converts. The length is passed explicitly, so no
    // terminator is counted and none ends up in the form data. Characters that the system code
    // page lacks are replaced by the conversion.
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Cuts each character to one byte, so it is right for ASCII only; the sender goes through
// UrlEncode before it gets here.
std::string Narrow(const std::wstring &ascii)
{
    return std::string(ascii.begin(), ascii.end());
}

// The parts of a report upload, in the order the service reads them.
bool MailParts(const std::wstring &from, const std::wstring &subject, const std::wstring &path,
               const Rtl::StringList &body, std::vector<TFormPart> &parts)
{
    // An empty path, a missing file or a folder just leaves the file part out and the report is
    // still sent. A file that exists but cannot be read fails the whole report.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        std::string bytes;
        // The sharing flags let the file be read while another program has it open for writing or
        // deletion.
        if (!Rtl::ReadFileBytes(path, bytes, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        {
            XLog::Error(L"XInternet.SendMail", L"TFileStream.Create fail", L"Path=" + path, GetLastError());
            return false;
        }
        const size_t slash = path.find_last_of(L"\\/");
        const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        parts.push_back({"Content-Disposition: form-data; name=\"report\"; filename=\"" + ToAnsi(name) +
                             "\"\r\nContent-Type: application/x-msdownload",
                         std::move(bytes)});
    }
    // Subject and file name go out in the system code page, while the body below is UTF-8 and
    // starts with a byte-order mark that says so.
    parts.push_back({"Content-Disposition: form-data; name=\"subject\"\r\nContent-Type: text/plain", ToAnsi(subject)});
    if (!from.empty())
        parts.push_back(
            {"Content-Disposition: form-data; name=\"from\"\r\nContent-Type: text/plain", Narrow(UrlEncode(from))});
    if (body.Empty())
        parts.push_back({"Content-Disposition: form-data; name=\"body\"", {}});
    else
        parts.push_back({"Content-Disposition: form-data; name=\"body\"; filename=\"body\"\r\nContent-Type: "
                         "application/x-msdownload",
                         "\xEF\xBB\xBF" + Rtl::ToUtf8(body.Text())});
    return true;
}

// Runs a routine once when the scope ends, whichever way it ends.
class TOnExit
{
  public:
    explicit TOnExit(std::function<void()> f) : f_(std::move(f))
    {
    }
    ~TOnExit()
    {
        if (f_)
            f_();
    }
    TOnExit(const TOnExit &) = delete;
    TOnExit &operator=(const TOnExit &) = delete;

  private:
    std::function<void()> f_;
};

// Sends the finished form in three steps that WinINet requires in this order: HttpSendRequestExW
// with the headers and the total size, InternetWriteFile until all is out, then HttpEndRequestW.
// Only after the last one can the status be queried. The result is True for status 200 alone.
bool SendBody(TCall &call, const std::string &data, const std::string &boundary, TSendMailStatusUpdater statusUpdater)
{
    const wchar_t *tag = L"XInternet.SendMail";
    // The boundary must be the one BuildFormData used for data, or the service cannot split the
    // parts. The string stays alive through the send, because buffers holds only a pointer to it.
    const std::wstring header =
        L"Content-Type: multipart/form-data; boundary=" + std::wstring(boundary.begin(), boundary.end());
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.lpcszHeader = header.c_str();
    buffers.dwHeadersLength = DWORD(header.size());
    buffers.dwHeadersTotal = DWORD(header.size());
    buffers.dwBufferTotal = DWORD(data.size());
    if (!HttpSendRequestExW(call.request, &buffers, nullptr, 0, 0))
    {
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNET_CANNOT_CONNECT && !call.IsTimeOut(error))
            XLog::Error(tag, L"HttpSendRequestEx fail", LastResponseText(), error);
        return false;
    }
    size_t sent = 0;
    while (sent < data.size())
    {
        if (call.Remaining() == 0)
            return false;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(UploadChunkSize, data.size() - sent));
        DWORD written = 0;
        // Fewer bytes than asked may be written, so the loop advances by what was written. Zero
        // bytes count as a failure, as the loop would otherwise make no progress.
        if (!InternetWriteFile(call.request, data.data() + sent, chunk, &written) || written == 0)
        {
            const DWORD error = GetLastError();
            if (!call.IsTimeOut(error))
                XLog::Error(tag, L"InternetWriteFile fail", LastResponseText(), error);
            return false;
        }
        sent += written;
        if (statusUpdater)
            statusUpdater(isWorking, static_cast<int>(sent), static_cast<int>(data.size()));
    }
    if (!KeepWithinAllowance(call))
        return false;
    if (!HttpEndRequestW(call.request, nullptr, 0, 0))
    {
        const DWORD error = GetLastError();
        if (!call.IsTimeOut(error))
            XLog::Error(tag, L"HttpEndRequest fail", LastResponseText(), error);
        return false;
    }
    wchar_t status[256] = {};
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(call.request, HTTP_QUERY_STATUS_CODE, status, &size, nullptr))
    {
        XLog::Error(tag, L"HttpQueryInfo fail", LastResponseText(), GetLastError());
        return false;
    }
    return std::wstring(status) == L"200";
}

} // namespace

std::wstring HttpsAuthority(const std::wstring &url)
{
    // The prefix is compared without regard to case and is 8 characters long, hence begin. The
    // result is host and port in lower case, with 443 added when no port is given, so that two
    // spellings of one place compare equal: a host written Shop gives shop:443.
    if (!Rtl::StartsText(L"https://", url))
        return {};
    const size_t begin = 8;
    // A browser takes a backslash for a slash.
    const size_t end = url.find_first_of(L"/?#\\", begin);
    std::wstring authority = Rtl::LowerCase(url.substr(begin, end == std::wstring::npos ? end : end - begin));
    // An address with an @ before the path is refused: what stands before it is a user name, not
    // the host, and could be made to look like one.
    if (authority.empty() || authority.find(L'@') != std::wstring::npos)
        return {};
    if (authority.find(L':') == std::wstring::npos)
        authority += L":443";
    return authority;
}

std::wstring ServiceAuthority()
{
    const TServiceAddress service = ServiceAddress();
    return Rtl::LowerCase(service.Host) + L":" + std::to_wstring(service.Port);
}

std::wstring WithInstallationId(const std::wstring &url)
{
    const std::wstring id = GetInstallationId();
    // The id is appended only when host and port are those of the service; other sites get the
    // address unchanged. An address that is not https has an empty authority, which matches
    // nothing here.
    if (id.empty() || HttpsAuthority(url) != ServiceAuthority())
        return url;
    // An address that already has a query is continued with an ampersand: one ending in ?lang=en
    // gets &uid= and the id.
    return url + (url.find(L'?') == std::wstring::npos ? L"?uid=" : L"&uid=") + id;
}

void ResetServiceUrl()
{
    // The cached reachability goes together with the address, so the next IsInternetEnabled asks
    // anew instead of repeating an answer from before the reset.
    ForgetServiceAddress();
    std::lock_guard<std::mutex> lock(reachabilityLock);
    reachability = {};
}

std::wstring LoggedAddress(const std::wstring &address)
{
    // Without a query or fragment find_first_of gives npos and the whole address is kept. A path
    // /a/b?uid=1 is logged as /a/b.
    return address.substr(0, address.find_first_of(L"?#"));
}

// May be called from another thread, and more than once: closed_ keeps the handle from being
// closed twice. The flag stays set, so a request that is attached later is refused too. The lock
// is held while closing, so Detach cannot let the worker close the same handle meanwhile.
void TRequestCancel::Cancel()
{
    std::lock_guard<std::mutex> guard(lock_);
    cancelled_ = true;
    if (request_ && !closed_)
    {
        InternetCloseHandle(request_);
        closed_ = true;
    }
}

bool TRequestCancel::Cancelled() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return cancelled_;
}

bool TRequestCancel::Attach(void *request)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_)
        return false;
    request_ = request;
    closed_ = false;
    return true;
}

// Ends the tie to the request and returns whether Cancel had closed it. On True the caller must
// not close the handle again.
bool TRequestCancel::Detach()
{
    std::lock_guard<std::mutex> guard(lock_);
    const bool closed = closed_;
    request_ = nullptr;
    closed_ = false;
    return closed;
}

bool LoadInternetPage(const std::wstring &agent, const std::wstring &path, Rtl::StringList &page,
                      const TDownloadStatusUpdater &statusUpdater, uint32_t requestTimeOut, size_t maxBytes,
                      TRequestCancel *cancel)
{
    // A cancelled check is answered before a session is opened. The page is cleared on this way
    // out as well, so a caller never finds old lines after a False.
    if (cancel && cancel->Cancelled())
    {
        page.Clear();
        return false;
    }
    TCall call(ServiceAddress(), requestTimeOut);
    call.cancel = cancel;
    std::string stream;
    const TSink append = [&stream](const char *data, DWORD size) {
        stream.append(data, size);
        return true;
    };
    if (LoadInternetData(agent, path, statusUpdater, append, call, maxBytes))
        page.SetText(DecodeText(stream));
    else
        page.Clear();
    // An answer that decodes to no lines counts as a failure, even when the transfer itself
    // succeeded.
    return page.Count() > 0;
}

namespace
{

// A name that is to be free for a new file: nothing there, deleted, or renamed aside (the name followed
// by the tick count) when it cannot be deleted, as a file that another program holds may be. False,
// with message logged, when it stays.
bool FreeName(const std::wstring &path, const wchar_t *message)
{
    // In a folder that does not exist yet the attributes are invalid too, so the name counts as
    // free; LoadInternetFile relies on this, as it creates the folder only afterwards.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES || DeleteFileW(path.c_str()))
        return true;
    const std::wstring aside = path + std::to_wstring(GetTickCount64());
    if (MoveFileExW(path.c_str(), aside.c_str(), 0))
        return true;
    XLog::Error(L"XInternet.LoadInternetFile", message, L"Path=" + path, GetLastError());
    return false;
}

// The folder of path, created when missing; a second try after a moment, as a folder just deleted
// by someone else may still be on its way out.
bool ForceFolderOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/");
    // A bare file name, or one whose only separator is its first character, has no folder to
    // create.
    if (slash == std::wstring::npos || slash == 0)
        return true;
    const std::wstring folder = path.substr(0, slash);
    if (Rtl::ForceDirectories(folder))
        return true;
    Sleep(100);
    if (Rtl::ForceDirectories(folder))
        return true;
    XLog::Error(L"XInternet.LoadInternetFile", L"ForceDirectories fail", L"Path=" + folder, GetLastError());
    return false;
}

// The complete download in place of savePath. A file there that cannot be replaced, as a program in
// use, is renamed aside first and not deleted: should the move fail after all, it is put back.
bool MoveIntoPlace(const std::wstring &temporary, const std::wstring &savePath)
{
    const wchar_t *tag = L"XInternet.LoadInternetFile";
    if (MoveFileExW(temporary.c_str(), savePath.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    // The tick count makes a name that is unlikely to be taken: at tick 5000, a.exe becomes
    // a.exe5000. Renaming often works where replacing does not, since Windows lets a running
    // program's file be renamed but not overwritten.
    const std::wstring aside = savePath + std::to_wstring(GetTickCount64());
    if (!MoveFileExW(savePath.c_str(), aside.c_str(), 0))
    {
        XLog::Error(tag, L"Cannot delete 1", L"Path=" + savePath, GetLastError());
        return false;
    }
    if (MoveFileExW(temporary.c_str(), savePath.c_str(), 0))
    {
        // Gone at once, or once the program that holds it ended; the system may keep it meanwhile.
        DeleteFileW(aside.c_str());
        return true;
    }
    XLog::Error(tag, L"Cannot rename", L"Path=" + savePath, GetLastError());
    MoveFileExW(aside.c_str(), savePath.c_str(), 0);
    return false;
}

} // namespace

bool LoadInternetFile(const std::wstring &agent, const std::wstring &path, const std::wstring &savePath,
                      const TDownloadStatusUpdater &statusUpdater, uint32_t requestTimeOut, size_t maxBytes,
                      TRequestCancel *cancel)
{
    const wchar_t *tag = L"XInternet.LoadInternetFile";
    if (savePath.empty() || (cancel && cancel->Cancelled()))
        return false;
    // The download goes into a neighbour of savePath, so a broken transfer leaves the existing
    // file untouched. Being in the same folder, it can later take the place by a mere rename.
    const std::wstring temporary = savePath + L".tmp";
    if (!FreeName(temporary, L"Cannot delete 2") || !ForceFolderOf(savePath))
        return false;
    // No sharing is allowed, so nobody reads or changes the half-written file. CREATE_NEW fails if
    // the name was taken again since FreeName.
    Rtl::UniqueHandle file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        XLog::Error(tag, L"CreateFile fail", L"Path=" + temporary, GetLastError());
        return false;
    }
    size_t written = 0;
    const TSink write = [&](const char *data, DWORD size) {
        DWORD done = 0;
        if (WriteFile(file.Get(), data, size, &done, nullptr) && done == size)
        {
            written += size;
            return true;
        }
        XLog::Error(tag, L"WriteFile fail", L"Path=" + temporary, GetLastError());
        return false;
    };
    bool received = false;
    {
        // The scope closes the request and its session before the file is moved. An empty body is
        // a failure here even if a length of 0 was announced.
        TCall call(ServiceAddress(), requestTimeOut);
        call.cancel = cancel;
        received = LoadInternetData(agent, path, statusUpdater, write, call, maxBytes) && written > 0;
    }
    // The file must be closed before the move: opened without sharing, it could be neither renamed
    // nor deleted.
    file.Reset();
    if (received && MoveIntoPlace(temporary, savePath))
        return true;
    // What came of a broken download goes; a name that is in use stays free for the next try.
    if (!DeleteFileW(temporary.c_str()) && GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !MoveFileExW(temporary.c_str(), (temporary + std::to_wstring(GetTickCount64())).c_str(), 0))
        XLog::Error(tag, L"Cannot delete 3", L"Path=" + temporary, GetLastError());
    return false;
}

namespace
{

// Takes the place of PingHost when set; empty in normal running.
XInternetTesting::TPing pingFunction;

} // namespace

bool IsInternetEnabled()
{
    const ULONGLONG now = GetTickCount64();
    {
        std::lock_guard<std::mutex> lock(reachabilityLock);
        // An answer given at tick 1000 is repeated up to tick 5999 and asked for anew from 6000.
        // Failures are cached as well, so an offline machine is not made to wait for each
        // question.
        if (reachability.known && now - reachability.at < ReachabilityCacheMs)
            return reachability.result;
    }
    const std::wstring host = TestHost();
    bool result = false;
    {
        // A session that cannot be opened leaves nothing to ping through.
        TCall call(TServiceAddress{host, INTERNET_DEFAULT_HTTP_PORT}, DefaultTimeOut);
        result = ConnectToInternet(L"Mozilla/5.0 (Windows NT 6.1)", call);
    }
    if (result)
    {
        const std::string ascii(host.begin(), host.end());
        const std::wstring reply = pingFunction ? pingFunction(ascii) : PingHost(ascii);
        result = reply.find(L'.', 1) != std::wstring::npos;
    }
    std::lock_guard<std::mutex> lock(reachabilityLock);
    reachability = {true, result, GetTickCount64()};
    return result;
}

// Two fixed letters and 32 random hexadecimal digits, 34 characters carrying 128 random bits.
// These characters need no quoting in the Content-Type header.
std::string RandomBoundary()
{
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string boundary = "qz";
    for (int i = 0; i < 32; ++i)
        boundary.push_back(hex[random() & 0x0F]);
    return boundary;
}

// Joins the parts into a multipart body and returns the boundary used through its parameter. A
// boundary that occurs in a header or value would split that part, so new ones are drawn until one
// occurs nowhere. drawBoundary must therefore vary its answers: a constant that does occur would
// keep the loop running.
std::string BuildFormData(const std::vector<TFormPart> &parts, std::string &boundary,
                          const std::function<std::string()> &drawBoundary)
{
    auto occurs = [&parts](const std::string &b) {
        const std::boyer_moore_horspool_searcher searcher(b.begin(), b.end());
        for (const TFormPart &part : parts)
            if (std::search(part.Headers.begin(), part.Headers.end(), searcher) != part.Headers.end() ||
                std::search(part.Value.begin(), part.Value.end(), searcher) != part.Value.end())
                return true;
        return false;
    };
    do
        boundary = drawBoundary();
    while (occurs(boundary));
    size_t size = boundary.size() + 6;
    for (const TFormPart &part : parts)
        size += boundary.size() + part.Headers.size() + part.Value.size() + 10;
    std::string data;
    data.reserve(size);
    for (const TFormPart &part : parts)
    {
        data += "--" + boundary + "\r\n";
        data += part.Headers;
        data += "\r\n\r\n";
        data += part.Value;
        data += "\r\n";
    }
    data += "--" + boundary + "--\r\n";
    return data;
}

bool SendMail(const std::wstring &from, const std::wstring &subject, const std::wstring &path,
              const Rtl::StringList &body, TSendMailStatusUpdater statusUpdater, uint32_t requestTimeOut)
{
    if (statusUpdater)
        statusUpdater(isStarted, 0, 0);
    // Reports isFinished on every way out after isStarted, the early failures included. It is
    // declared before call and so destroyed after it: the handles are closed by the time the
    // caller hears of the end.
    TOnExit finished([statusUpdater] {
        if (statusUpdater)
            statusUpdater(isFinished, 0, 0);
    });
    std::string data, boundary;
    {
        // The scope frees the parts once they are joined, so an attached file is held in memory
        // once and not twice during the upload.
        std::vector<TFormPart> parts;
        if (!MailParts(from, subject, path, body, parts))
            return false;
        data = BuildFormData(parts, boundary);
    }
    // Refused before anything goes out.
    if (data.size() > MaxMailSize)
    {
        XLog::Error(L"XInternet.SendMail", L"File size more 10 MB", L"Size=" + std::to_wstring(data.size()));
        return false;
    }
    TCall call(ServiceAddress(), requestTimeOut);
    if (!ConnectToInternet(L"Mozilla/5.0", call))
    {
        XLog::Error(L"XInternet.SendMail", L"ConnectToInternet fail", {}, GetLastError());
        return false;
    }
    // The form goes out by POST; the body follows in SendBody, after PrepareRequest has set the
    // time-outs.
    call.request = HttpOpenRequestW(call.connection, L"POST", L"/sent-bug-report/", nullptr, nullptr, nullptr,
                                    MailRequestFlags, 0);
    if (!call.request)
    {
        XLog::Error(L"XInternet.SendMail", L"HttpOpenRequest fail", LastResponseText(), GetLastError());
        return false;
    }
    PrepareRequest(call);
    return SendBody(call, data, boundary, statusUpdater);
}

namespace
{

INT_PTR SystemShellOpen(const std::wstring &file, const std::wstring &parameters)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL));
}

// The way to the shell, replaceable through SetShellOpen. As with ShellExecuteW, a result above 32
// means success.
XInternetTesting::TShellOpen shellOpen = SystemShellOpen;

} // namespace

bool OpenURLinBrowser(const std::wstring &url)
{
    // The address may reach the shell and, failing that, a browser's command line: only a plain https
    // address goes there.
    const bool plain = std::none_of(url.begin(), url.end(), [](wchar_t c) { return c <= L' ' || c == L'"'; });
    if (!Rtl::StartsText(L"https://", url) || !plain)
    {
        XLog::Error(L"XInternet.OpenURLinBrowser", L"Not opened", LoggedAddress(url));
        return false;
    }
    // The address is extended after the check above, and the log entries below cut the query off
    // again, so the id is not written to the log.
    const std::wstring address = WithInstallationId(url);
    const INT_PTR result = shellOpen(address, {});
    if (result > 32)
        return true;
    XLog::Error(L"XInternet.OpenURLinBrowser", L"ShellExecute fail", LoggedAddress(address), GetLastError());
    wchar_t programFiles[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)))
        return false;
    // The second try starts a fixed browser directly, for a system where no program is registered
    // for https. If that browser is not there, the answer is False.
    const std::wstring browser = std::wstring(programFiles) + L"\\Internet Explorer\\iexplore.exe";
    if (GetFileAttributesW(browser.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    const std::wstring parameters = L"\"" + address + L"\"";
    const INT_PTR second = shellOpen(browser, parameters);
    if (second > 32)
        return true;
    XLog::Error(L"XInternet.OpenURLinBrowser", L"ShellExecute 2 fail", LoggedAddress(address), GetLastError());
    return false;
}

} // namespace XInternet

namespace XInternetTesting
{

void SetShellOpen(TShellOpen open)
{
    // An empty function restores the system's own way, so shellOpen can be called without a test
    // for null.
    XInternet::shellOpen = open ? std::move(open) : TShellOpen(XInternet::SystemShellOpen);
}

void SetPing(TPing ping)
{
    // An empty function brings PingHost back; IsInternetEnabled tests for that. A cached answer
    // stays valid for its five seconds unless ResetServiceUrl is called.
    XInternet::pingFunction = std::move(ping);
}

} // namespace XInternetTesting
