// Receives UDP datagrams on a free loopback port of its own, on a thread of its own, and keeps
// them in arrival order for the test to read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class UdpRecorder {
public:
    UdpRecorder();
    ~UdpRecorder();
    UdpRecorder(const UdpRecorder&) = delete;
    UdpRecorder& operator=(const UdpRecorder&) = delete;

    int port() const { return port_; }
    std::vector<std::string> Datagrams() const;
    // The datagrams once at least `count` have come, or what came within the time-out.
    std::vector<std::string> WaitFor(size_t count, DWORD timeoutMs = 3000) const;
    // The index-th datagram (from 0), waiting for it; "(none)" when it did not come.
    std::string Nth(size_t index, DWORD timeoutMs = 3000) const;

private:
    void Loop();

    uintptr_t socket_;  // a SOCKET; winsock2.h must come before windows.h, so not here
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<std::string> datagrams_;
};

}  // namespace testsupport
