#pragma once
// One open channel: its socket, its protocol state and the receive thread on which its
// callbacks run.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "channel_core.h"
#include "channel_socket.h"

namespace veskor {

class Channel : public std::enable_shared_from_this<Channel> {
public:
    // Opens the socket and starts the receive thread; nothing on failure.
    static std::shared_ptr<Channel> Open(const char* address, int port, int tries);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ChannelCore& Core() { return m_core; }
    ChannelSocket& Socket() { return *m_socket; }
    // Has the receive thread look at its timers again (after a command started).
    void Wake();

    // Stops the receive thread. From another thread it returns after the thread has ended, so
    // no callback runs any more. From the receive thread itself (inside a callback) it returns
    // at once; the running callback is the last, and the channel is freed when it returns.
    void Close();

private:
    Channel(std::unique_ptr<ChannelSocket> socket, int tries, int wakeFd);
    void Run();
    void ReceiveWaiting();

    std::unique_ptr<ChannelSocket> m_socket;
    std::vector<ChannelSocket::Received> m_received;  // used by the receive thread only
    ChannelCore m_core;
    int m_wakeFd;
    std::atomic<bool> m_closing{false};
    std::shared_ptr<Channel> m_selfClosed;  // keeps the channel alive until its thread ends
    std::thread m_thread;
};

}  // namespace veskor
