// Winsock 2 before windows.h, which the header brings in.
#include <winsock2.h>

#include "udp_recorder.h"
#include "wait_until.h"

namespace testsupport {

UdpRecorder::UdpRecorder() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The port is left at zero, so bind picks a free one and getsockname has to read it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because Loop uses the socket at once and shares lock_ and datagrams_, which
    // are all ready by the constructor's body.
    thread_ = std::thread([this] { Loop(); });
}

UdpRecorder::~UdpRecorder() {
    // Must come before join: the thread sits in recv, and only an error from it ends Loop.
    closesocket(socket_);  // ends the receive loop
    thread_.join();
    WSACleanup();
}

void UdpRecorder::Loop() {
    char buffer[65536];
    for (;;) {
        int n = recv(socket_, buffer, sizeof buffer, 0);
        // Zero is an empty datagram, which is recorded like the others.
        if (n < 0) return;
        std::lock_guard<std::mutex> guard(lock_);
        datagrams_.emplace_back(buffer, static_cast<size_t>(n));
    }
}

std::vector<std::string> UdpRecorder::Datagrams() const {
    std::lock_guard<std::mutex> guard(lock_);
    return datagrams_;
}

std::vector<std::string> UdpRecorder::WaitFor(size_t count, DWORD timeoutMs) const {
    // Each poll takes the lock only for its copy, so Loop can add datagrams between polls.
    WaitUntil([&] { return Datagrams().size() >= count; }, timeoutMs);
    return Datagrams();
}

std::string UdpRecorder::Nth(size_t index, DWORD timeoutMs) const {
    // An index needs one datagram more than its value: Nth(0) waits for one.
    std::vector<std::string> got = WaitFor(index + 1, timeoutMs);
    return index < got.size() ? got[index] : "(none)";
}

}  // namespace testsupport
