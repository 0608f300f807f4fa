#pragma once
// The one process-wide network service of the wizard: ICMP echo, the TCP connect test, the PC's
// own address and the suggestion of free network settings for a camera.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "net/network_sources.h"
#include "net/one_shot_timer.h"
#include "veskor.h"

class CIcmpEcho {
public:
    struct Sources {
        const AdapterSource& adapters;
        const TrafficSource& traffic;
        const HostSource& host;
        EchoSender& echo;
    };

    explicit CIcmpEcho(const Sources& sources);
    virtual ~CIcmpEcho();
    CIcmpEcho(const CIcmpEcho&) = delete;
    CIcmpEcho& operator=(const CIcmpEcho&) = delete;

    // One echo to `address` (network byte order): 0 when it answered within `timeoutMs`. When
    // no echo can be sent at all the status is 0 as well, so the address counts as taken;
    // LastEchoError then says why.
    std::uint32_t SendEcho(std::uint32_t address, std::uint32_t timeoutMs);
    // Why the latest SendEcho could not send, kNone when it could.
    EchoError LastEchoError() const { return m_lastEchoError.load(); }
    // The errno behind LastEchoError.
    int LastEchoSystemError() const { return m_lastEchoSystemError.load(); }

    // True when a TCP connection to address:port is accepted within 3 seconds.
    bool TryConnect(const char* address, std::uint16_t port);

    // The address of the busiest interface that shares its first three octets with the
    // interface's first gateway; empty when there is none.
    std::string GetLocalAddress();
    // The name of the interface with the most traffic (the loopback interface not considered);
    // empty when no interface has any.
    std::string GetBusiestInterface();
    // The first address that the PC's host name resolves to; empty when it does not resolve.
    std::string GetHostAddress();
    // The first address of the first adapter that has one (the adapter a search binds when no
    // other matches); empty when there is none. A PC cabled straight to a camera has no
    // gateway, and its host name often resolves to loopback only.
    std::string GetFirstAdapterAddress();

    // Remembers the PC's address and arms the suggestion timer: 100 ms later GetSuggestion(null)
    // runs on the timer's thread. A pending timer is cancelled first.
    void StartSuggestion(const char* address);
    // True from StartSuggestion until the timer's call has returned.
    bool IsSuggestionPending() const { return m_timer.IsPending(); }
    // One step of the suggestion: the first call looks up mask and gateway of the PC's address,
    // every later call searches a free address. When `out` is not null it receives the
    // suggestion record, with dhcp 0; callers may write into it.
    void GetSuggestion(DeviceRecord** out);
    // Writes into `out` (16 bytes) the first address of base's /24 that gives no echo answer
    // within 10 ms, trying base+1 ... 254, then 2 ... base-1; unchanged when all answer.
    void FindFreeAddress(const char* base, char* out);

private:
    bool LookUpMaskAndGateway();

    const Sources m_sources;
    std::atomic<EchoError> m_lastEchoError{EchoError::kNone};
    std::atomic<int> m_lastEchoSystemError{0};

    // The suggestion is shared with the timer's thread.
    std::mutex m_suggestionMutex;
    std::string m_strAddress;
    DeviceRecord m_suggestion{};
    int m_nState = 1;  // 1: mask and gateway not looked up yet

    OneShotTimer m_timer;
};

// The PC's own address: GetLocalAddress, else the host name's first address, else the first
// adapter's address, else "0.0.0.0".
std::string GetLocalIPv4(CIcmpEcho& echo);
