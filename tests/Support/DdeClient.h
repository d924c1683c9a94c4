#pragma once
// A DDE client on a thread of its own, as another program would be: it connects to a service and
// topic and sends one execute transaction, while the calling thread (the server's) keeps pumping
// its messages.
#include <windows.h>

#include <ddeml.h>

#include <atomic>
#include <string>
#include <thread>

namespace TestSupport
{

struct TDdeExecuteResult
{
    bool Connected = false;
    bool Acknowledged = false; // the transaction returned DDE_FACK
    DWORD Milliseconds = 0;    // how long the execute transaction took
};

inline HDDEDATA CALLBACK DdeClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

// On the calling thread: connect, execute, disconnect. ansi: the client is an ANSI one sending
// the text in the ANSI code page.
inline TDdeExecuteResult DdeExecuteNow(const std::wstring &service, const std::wstring &topic,
                                       const std::wstring &command, bool ansi = false, DWORD timeoutMs = 10000)
{
    TDdeExecuteResult result;
    DWORD instance = 0;
    UINT init = ansi ? DdeInitializeA(&instance, DdeClientCallback, APPCMD_CLIENTONLY, 0)
                     : DdeInitializeW(&instance, DdeClientCallback, APPCMD_CLIENTONLY, 0);
    if (init != DMLERR_NO_ERROR)
        return result;
    HSZ hService = DdeCreateStringHandleW(instance, service.c_str(), CP_WINUNICODE);
    HSZ hTopic = DdeCreateStringHandleW(instance, topic.c_str(), CP_WINUNICODE);
    HCONV conv = DdeConnect(instance, hService, hTopic, nullptr);
    result.Connected = conv != nullptr;
    if (conv)
    {
        std::string narrow;
        const BYTE *data = reinterpret_cast<const BYTE *>(command.c_str());
        DWORD size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
        if (ansi)
        {
            int n = WideCharToMultiByte(CP_ACP, 0, command.c_str(), -1, nullptr, 0, nullptr, nullptr);
            narrow.resize(static_cast<size_t>(n));
            WideCharToMultiByte(CP_ACP, 0, command.c_str(), -1, narrow.data(), n, nullptr, nullptr);
            data = reinterpret_cast<const BYTE *>(narrow.data());
            size = static_cast<DWORD>(n);
        }
        DWORD status = 0;
        DWORD start = GetTickCount();
        HDDEDATA answer =
            DdeClientTransaction(const_cast<BYTE *>(data), size, conv, nullptr, 0, XTYP_EXECUTE, timeoutMs, &status);
        result.Milliseconds = GetTickCount() - start;
        result.Acknowledged = answer != nullptr && (status & DDE_FACK) != 0;
        DdeDisconnect(conv);
    }
    DdeFreeStringHandle(instance, hService);
    DdeFreeStringHandle(instance, hTopic);
    DdeUninitialize(instance);
    return result;
}

// The same on a thread of its own, while this thread pumps its messages until the client is done.
inline TDdeExecuteResult DdeExecute(const std::wstring &service, const std::wstring &topic, const std::wstring &command,
                                    bool ansi = false)
{
    TDdeExecuteResult result;
    std::atomic<bool> done{false};
    std::thread client([&] {
        result = DdeExecuteNow(service, topic, command, ansi);
        done = true;
    });
    while (!done)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    client.join();
    return result;
}

} // namespace TestSupport
