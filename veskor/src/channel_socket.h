#pragma once
// The UDP socket of one channel. A multicast channel (224.0.0.0/4) and the broadcast channel
// (255.255.255.255) bind to any address on their port, shared with other channels and
// processes, so that answers sent to the group or broadcast address reach them from any
// subnet; a multicast channel joins its group on every interface. A loopback channel
// (127.0.0.0/8) is for tests: it binds an ephemeral port and sends unicast to address:port.
// No other destination is accepted.

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "channel_core.h"
#include "wire.h"

namespace veskor {

class ChannelSocket final : public DatagramSink {
public:
    // Nothing when the address is not a multicast, broadcast or loopback address, the port is
    // not 1..65535, or the socket cannot be opened and bound.
    static std::unique_ptr<ChannelSocket> Open(const char* address, int port);
    ~ChannelSocket() override;
    ChannelSocket(const ChannelSocket&) = delete;
    ChannelSocket& operator=(const ChannelSocket&) = delete;

    // Through the chosen adapter (VeskorSetLocalInterface) when one is up, else by routing.
    bool Send(std::span<const std::uint8_t> datagram) override;
    // A datagram's slot for ReceiveWaiting; size more than bytes.size() means it was longer.
    struct Received {
        std::array<std::uint8_t, wire::kMaxDatagramSize> bytes;
        std::size_t size;
    };
    // Waiting datagrams, without blocking, as many as fit in one system call: how many slots
    // were filled (0 when none is waiting).
    std::size_t ReceiveWaiting(std::span<Received> slots);
    // Joins the group on one more interface (multicast channels only).
    void JoinGroupOn(unsigned interfaceIndex);
    int Descriptor() const { return m_fd; }

private:
    enum class Kind { Multicast, Broadcast, Loopback };
    ChannelSocket(int fd, Kind kind, sockaddr_in destination);

    int m_fd;
    Kind m_kind;
    sockaddr_in m_destination;
};

}  // namespace veskor
