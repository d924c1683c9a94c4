#include "Platform/Com/DdeServer.h"

#include <windows.h>

#include <ddeml.h>

#include <map>
#include <mutex>
#include <vector>

#include "Platform/Runtime/ComBoundary.h"

namespace Com
{

struct TDdeServer::Impl
{
    DWORD Instance = 0;
    HSZ Service = nullptr;
    HSZ Topic = nullptr;
    bool Registered = false;
    ExecuteHandler OnExecute;
};

namespace
{

// The callback carries no pointer of ours and is not told its instance: a server is found by its
// names. Several threads may serve or be clients at once (tests do), so the map is guarded.
std::mutex serversLock;
std::map<DWORD, TDdeServer::Impl *> servers;

// The execute data as text. A Unicode instance gets Unicode text from a Unicode client; what an ANSI
// client sends may arrive unconverted, so a text whose first character's high byte is not zero is
// read as ANSI (every command text begins with a bracket, a blank or a line break).
std::wstring CommandText(HDDEDATA data)
{
    DWORD size = DdeGetData(data, nullptr, 0, 0);
    if (size == 0)
        return {};
    std::vector<BYTE> bytes(size);
    size = DdeGetData(data, bytes.data(), size, 0);
    bytes.resize(size);
    bool unicode = size >= 2 && bytes[1] == 0 && bytes[0] != 0;
    if (unicode)
    {
        std::wstring text(reinterpret_cast<const wchar_t *>(bytes.data()), size / 2);
        text.resize(wcsnlen(text.c_str(), text.size()));
        return text;
    }
    int length = static_cast<int>(strnlen(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    if (length == 0)
        return {};
    int wide = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char *>(bytes.data()), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char *>(bytes.data()), length, text.data(), wide);
    return text;
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    // Nothing may leave this callback but its answer.
    try
    {
        switch (type)
        {
        case XTYP_CONNECT: {
            // hsz1 is the topic, hsz2 the service; the instance is not handed to the callback, so
            // every server of the process is asked.
            std::lock_guard<std::mutex> lock(serversLock);
            for (auto &[instance, server] : servers)
                if (server->Registered && DdeCmpStringHandles(hsz1, server->Topic) == 0 &&
                    DdeCmpStringHandles(hsz2, server->Service) == 0)
                    return reinterpret_cast<HDDEDATA>(TRUE);
            return nullptr;
        }
        case XTYP_EXECUTE: {
            // The string handles compare across instances of one process, so the topic finds the
            // server whose conversation this is.
            TDdeServer::Impl *target = nullptr;
            {
                std::lock_guard<std::mutex> lock(serversLock);
                for (auto &[instance, server] : servers)
                    if (server->Registered && DdeCmpStringHandles(hsz1, server->Topic) == 0)
                    {
                        target = server;
                        break;
                    }
            }
            if (!target)
                return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
            std::wstring command = CommandText(data);
            if (target->OnExecute)
                target->OnExecute(command);
            return reinterpret_cast<HDDEDATA>(DDE_FACK);
        }
        default:
            return nullptr;
        }
    }
    catch (...)
    {
        Rtl::HandleComException("TDdeServer.Callback", std::current_exception());
        // The execute was received; what went wrong with it is ours to log, not the client's.
        return type == XTYP_EXECUTE ? reinterpret_cast<HDDEDATA>(DDE_FACK) : nullptr;
    }
}

} // namespace

TDdeServer::TDdeServer() : impl_(std::make_unique<Impl>())
{
}

TDdeServer::~TDdeServer()
{
    Stop();
}

bool TDdeServer::Start(const std::wstring &service, const std::wstring &topic, ExecuteHandler onExecute)
{
    Stop();
    lastError_ = 0;
    DWORD instance = 0;
    UINT result = DdeInitializeW(&instance, Callback,
                                 APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_POKES | CBF_FAIL_REQUESTS |
                                     CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS | CBF_SKIP_CONNECT_CONFIRMS |
                                     CBF_SKIP_DISCONNECTS,
                                 0);
    if (result != DMLERR_NO_ERROR)
    {
        lastError_ = result;
        return false;
    }
    impl_->Instance = instance;
    impl_->OnExecute = std::move(onExecute);
    impl_->Service = DdeCreateStringHandleW(instance, service.c_str(), CP_WINUNICODE);
    impl_->Topic = DdeCreateStringHandleW(instance, topic.c_str(), CP_WINUNICODE);
    {
        std::lock_guard<std::mutex> lock(serversLock);
        servers[instance] = impl_.get();
        impl_->Registered = impl_->Service && impl_->Topic;
    }
    if (!impl_->Registered || !DdeNameService(instance, impl_->Service, nullptr, DNS_REGISTER))
    {
        lastError_ = DdeGetLastError(instance);
        Stop();
        return false;
    }
    return true;
}

void TDdeServer::Stop()
{
    if (!impl_->Instance)
        return;
    DWORD instance = impl_->Instance;
    if (impl_->Registered)
        DdeNameService(instance, impl_->Service, nullptr, DNS_UNREGISTER);
    {
        std::lock_guard<std::mutex> lock(serversLock);
        servers.erase(instance);
        impl_->Registered = false;
    }
    if (impl_->Service)
        DdeFreeStringHandle(instance, impl_->Service);
    if (impl_->Topic)
        DdeFreeStringHandle(instance, impl_->Topic);
    DdeUninitialize(instance);
    impl_->Service = nullptr;
    impl_->Topic = nullptr;
    impl_->Instance = 0;
    impl_->OnExecute = nullptr;
}

bool TDdeServer::Running() const
{
    return impl_->Instance != 0;
}

} // namespace Com
