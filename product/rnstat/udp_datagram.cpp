// UDP transport with winsock: resolve, send once, close. No answer is awaited.
#include "udp_datagram.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/unique_resource.h"

namespace rnstat {

namespace {

// Winsock is started per send: the library has no start-up call of its own that every
// caller makes, and WSAStartup is reference counted.
class WinsockSession {
public:
    // Only a successful WSAStartup is paired with WSACleanup, so a failed start doesn't take away
    // a reference held by other code in the process.
    WinsockSession() { ok_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    ~WinsockSession() { if (ok_) WSACleanup(); }
    // A copy would call WSACleanup twice for one start.
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool ok() const { return ok_; }

private:
    WSADATA data_{};
    bool ok_ = false;
};

struct SocketTraits {
    static SOCKET Invalid() { return INVALID_SOCKET; }
    // SOCKET is unsigned, so validity is a comparison with INVALID_SOCKET, not a test for zero or
    // a negative number.
    static bool IsValid(SOCKET s) { return s != INVALID_SOCKET; }
    static void Close(SOCKET s) { closesocket(s); }
};
using UniqueSocket = platform::UniqueResource<SOCKET, SocketTraits>;

struct AddrInfoTraits {
    static addrinfo* Invalid() { return nullptr; }
    static bool IsValid(addrinfo* a) { return a != nullptr; }
    static void Close(addrinfo* a) { freeaddrinfo(a); }
};
using UniqueAddrInfo = platform::UniqueResource<addrinfo*, AddrInfoTraits>;

}  // namespace

bool SendDatagram(const Endpoint& to, const std::string& payload) {
    // An endpoint that was never set has an empty host and port 0, and ends here before any name
    // lookup.
    if (to.host.empty() || to.port <= 0 || to.port > 65535) return false;
    // Declared before the address list and the sockets, so it is destroyed after them and Winsock
    // is still running when they are released.
    WinsockSession winsock;
    if (!winsock.ok()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    UniqueAddrInfo found;
    const std::string port = std::to_string(to.port);
    if (getaddrinfo(to.host.c_str(), port.c_str(), &hints, found.put()) != 0) return false;
    // Addresses are tried in resolver order, IPv4 or IPv6, until one accepts the datagram; a
    // family this machine can't open a socket for is passed over.
    for (addrinfo* a = found.get(); a; a = a->ai_next) {
        UniqueSocket s(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        if (!s) continue;
        int sent = sendto(s.get(), payload.data(), static_cast<int>(payload.size()), 0, a->ai_addr,
                          static_cast<int>(a->ai_addrlen));
        if (sent == static_cast<int>(payload.size())) return true;
    }
    return false;
}

}  // namespace rnstat
