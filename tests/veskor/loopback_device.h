#pragma once
// A camera on 127.0.0.1 for the tests of the real library: it answers through the device end of
// the codec and, since a loopback channel is unicast, sends everything back to the source.

#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "veskor.h"
#include "wire_device.h"

namespace veskor::testing {

class LoopbackDevice {
public:
    LoopbackDevice(DeviceRecord self, wire::DeviceAccount account);
    ~LoopbackDevice();

    int Port() const { return m_port; }
    // From the first probe on, sends answers to its source without pause until destroyed.
    void Flood() { m_flood = true; }
    DeviceRecord Current();

private:
    void Run();
    void Handle(const std::uint8_t* bytes, std::size_t size, const sockaddr_in& source);
    void SendTo(const std::vector<std::uint8_t>& datagram, const sockaddr_in& target);

    int m_fd = -1;
    int m_port = 0;
    std::mutex m_mutex;
    DeviceRecord m_self;
    wire::DeviceEndpoint m_endpoint;
    std::atomic<bool> m_flood{false};
    std::atomic<bool> m_stop{false};
    sockaddr_in m_floodTarget{};
    std::thread m_thread;
};

}  // namespace veskor::testing
