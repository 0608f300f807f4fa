#include "tests/veskor/loopback_device.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace veskor::testing {

LoopbackDevice::LoopbackDevice(DeviceRecord self, wire::DeviceAccount account)
    : m_self(self), m_endpoint(std::move(account)) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so bind lets the kernel pick a free port, which getsockname then reads
    // back for Port().
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("loopback device cannot bind");
    }
    m_port = ntohs(local.sin_port);
    // The thread starts last, after m_fd and m_port are set, because Run uses the socket at once.
    m_thread = std::thread([this] { Run(); });
}

LoopbackDevice::~LoopbackDevice() {
    // Run notices the flag within one poll timeout, at most 20 ms, so join returns before the
    // socket is closed.
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
}

DeviceRecord LoopbackDevice::Current() {
    std::lock_guard lock(m_mutex);
    return m_self;
}

void LoopbackDevice::Run() {
    std::uint8_t buffer[2048];
    while (!m_stop) {
        // Flooding needs a target, and m_floodTarget keeps port 0 until Handle records the source
        // of an Outgoing reply.
        const bool flooding = m_flood && m_floodTarget.sin_port != 0;
        pollfd wait{m_fd, POLLIN, 0};
        // While flooding, poll returns at once so answers go out back to back. Otherwise it waits
        // up to 20 ms, so m_stop is checked regularly.
        if (::poll(&wait, 1, flooding ? 0 : 20) > 0) {
            sockaddr_in source{};
            socklen_t length = sizeof source;
            const ssize_t size = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr*>(&source), &length);
            if (size >= 0) Handle(buffer, static_cast<std::size_t>(size), source);
        }
        if (flooding) SendTo(wire::EncodeAnswer(Current()), m_floodTarget);
    }
}

void LoopbackDevice::Handle(const std::uint8_t* bytes, std::size_t size,
                            const sockaddr_in& source) {
    std::lock_guard lock(m_mutex);
    // The endpoint chooses silence, a ready datagram or a command request, and the lock covers
    // both the endpoint and m_self.
    auto action = m_endpoint.Handle({bytes, size}, m_self, wire::Clock::now());
    if (auto* out = std::get_if<wire::Outgoing>(&action)) {
        // The source of any Outgoing reply, such as a probe's answer, becomes the flood target.
        if (m_flood) m_floodTarget = source;
        SendTo(out->datagram, source);
        return;
    }
    auto* request = std::get_if<wire::CommandRequest>(&action);
    if (request == nullptr) return;
    if (request->authorized) {
        // Only a PortSetting body changes the port, and the copy stops one byte short of the
        // field, so the last byte is never written.
        if (auto* port = std::get_if<wire::PortSetting>(&*request->body)) {
            std::strncpy(m_self.port, port->port.c_str(), sizeof m_self.port - 1);
        }
        // An authorized command of any kind sets the taken address to the device's own ip, which
        // the reply then carries.
        std::strcpy(m_self.takenIp, m_self.ip);
    }
    // Refused commands are answered too, with the unchanged record.
    const auto status = request->authorized ? wire::kStatusDone : wire::kStatusRefused;
    SendTo(m_endpoint.BuildReply(*request, status, m_self), source);
}

void LoopbackDevice::SendTo(const std::vector<std::uint8_t>& datagram, const sockaddr_in& target) {
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target);
}

}  // namespace veskor::testing
