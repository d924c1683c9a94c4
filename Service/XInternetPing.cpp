// The echo request of the reachability test, apart from the rest of the layer: the sockets' headers
// must come before the system's own.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <vector>

#include "Service/XInternet.h"

namespace XInternet
{
namespace
{

constexpr WORD EchoDataSize = 64;
constexpr DWORD EchoTimeOutMs = 1000;

// Ends what was started, on every way out.
struct TPingResources
{
    HANDLE icmp = INVALID_HANDLE_VALUE;
    bool sockets = false;
    ~TPingResources()
    {
        if (icmp != INVALID_HANDLE_VALUE)
            IcmpCloseHandle(icmp);
        if (sockets)
            WSACleanup();
    }
};

} // namespace

std::wstring PingHost(const std::string &host)
{
    if (host.empty())
        return {};
    TPingResources resources;
    resources.icmp = IcmpCreateFile();
    if (resources.icmp == INVALID_HANDLE_VALUE)
        return {};
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return {};
    resources.sockets = true;
    const hostent *entry = gethostbyname(host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list || !entry->h_addr_list[0])
        return {};
    IPAddr address;
    memcpy(&address, entry->h_addr_list[0], sizeof(address));
    char request[EchoDataSize];
    for (WORD i = 0; i < EchoDataSize; ++i)
        request[i] = static_cast<char>('a' + i % 23);
    // Room for one reply, its data and the error record the system may add: a reply buffer sized for
    // the 32-bit reply record alone is too small for the 64-bit one.
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + EchoDataSize + 8 + 2 * sizeof(void *));
    if (IcmpSendEcho(resources.icmp, address, request, EchoDataSize, nullptr, reply.data(),
                     static_cast<DWORD>(reply.size()), EchoTimeOutMs) == 0)
        return {};
    ICMP_ECHO_REPLY answer;
    memcpy(&answer, reply.data(), sizeof(answer));
    if (answer.Status != IP_SUCCESS)
        return {};
    const auto *octets = reinterpret_cast<const unsigned char *>(&answer.Address);
    return std::to_wstring(octets[0]) + L"." + std::to_wstring(octets[1]) + L"." + std::to_wstring(octets[2]) + L"." +
           std::to_wstring(octets[3]);
}

} // namespace XInternet
