#include "channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "receive_slice.h"
#include "wire.h"

namespace veskor {
namespace {

// Datagrams handled before the timers get their turn again, so a flood cannot starve retries;
// received in one batch.
constexpr std::size_t kDatagramsPerRound = 64;

int PollTimeout(std::optional<Clock::time_point> next) {
    if (!next) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

}  // namespace

std::shared_ptr<Channel> Channel::Open(const char* address, int port, int tries) {
    auto socket = ChannelSocket::Open(address, port);
    if (!socket) return nullptr;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return nullptr;
    std::shared_ptr<Channel> channel(new Channel(std::move(socket), tries, wakeFd));
    channel->m_thread = std::thread([raw = channel.get()] { raw->Run(); });
    return channel;
}

Channel::Channel(std::unique_ptr<ChannelSocket> socket, int tries, int wakeFd)
    : m_socket(std::move(socket)),
      m_received(kDatagramsPerRound),
      m_core(tries),
      m_wakeFd(wakeFd) {}

Channel::~Channel() {
    if (m_thread.joinable()) Close();
    ::close(m_wakeFd);
}

void Channel::Wake() {
    const std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

void Channel::Close() {
    m_closing = true;
    // Also from inside a callback: one run from the timers is followed by a wait, which this
    // ends.
    Wake();
    if (std::this_thread::get_id() == m_thread.get_id()) {
        m_selfClosed = shared_from_this();
        m_thread.detach();
        return;
    }
    if (m_thread.joinable()) m_thread.join();
}

void Channel::Run() {
    AskForShortSlices();
    while (!m_closing) {
        std::array<pollfd, 2> waits{{{m_socket->Descriptor(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}}};
        const int timeout = PollTimeout(m_core.Tick(Clock::now(), *m_socket));
        if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) break;
        if (waits[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
        }
        if (waits[0].revents & POLLIN) ReceiveWaiting();
    }
    // Closed from inside a callback: this thread holds the last reference and frees the channel
    // on its way out.
    std::shared_ptr<Channel> self = std::move(m_selfClosed);
}

void Channel::ReceiveWaiting() {
    const std::size_t count = m_socket->ReceiveWaiting(m_received);
    for (std::size_t i = 0; i < count && !m_closing; ++i) {
        const auto& slot = m_received[i];
        if (slot.size > slot.bytes.size()) continue;  // longer than any valid datagram
        m_core.Receive(std::span(slot.bytes.data(), slot.size), *m_socket);
    }
}

}  // namespace veskor
