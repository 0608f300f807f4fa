#pragma once
// What the program reads of the PC's own network, each behind a small interface with one Linux
// implementation (system_sources.h), so that the rules built on them can be exercised with
// made-up adapters, counters and echo answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AdapterAddress {
    std::string address;  // dotted-decimal text
    std::string mask;     // dotted-decimal text; empty when the link has none
};

struct AdapterInfo {
    std::string description;  // what the user sees and picks: the interface name on Linux
    std::vector<AdapterAddress> addresses;  // IPv4 only, in the system's order
    std::vector<std::string> gateways;      // default gateways, the preferred one first
};

class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    // The adapters in the system's order, or nullopt when the list cannot be read.
    virtual std::optional<std::vector<AdapterInfo>> ReadAdapters() const = 0;
};

struct InterfaceTraffic {
    std::string name;
    std::uint32_t total = 0;  // cumulative traffic count
};

class TrafficSource {
public:
    virtual ~TrafficSource() = default;
    // Every interface with its traffic count, the loopback interface last; nullopt when the
    // counters cannot be read.
    virtual std::optional<std::vector<InterfaceTraffic>> ReadTraffic() const = 0;
};

class HostSource {
public:
    virtual ~HostSource() = default;
    // The PC's host name, empty when it cannot be read.
    virtual std::string HostName() const = 0;
    // The first IPv4 address the name resolves to, other than a loopback address, as text;
    // empty when there is none.
    virtual std::string ResolveFirstAddress(const std::string& hostName) const = 0;
};

// Echo status values: 0 for an answer, the others say why none came.
constexpr std::uint32_t kEchoAnswered = 0;
constexpr std::uint32_t kEchoNetUnreachable = 11002;
constexpr std::uint32_t kEchoHostUnreachable = 11003;
constexpr std::uint32_t kEchoTimedOut = 11010;

// Why no echo could be sent at all. Such an echo reports status 0, so the address counts as
// answering; this tells the user why.
enum class EchoError {
    kNone,
    kNotInPingGroups,  // the system's ping group range leaves out the user, raw needs root
    kNoSocket,         // neither a ping socket nor a raw socket may be opened for another reason
    kSendFailed,       // the request could not be sent to this address
};

struct EchoResult {
    std::uint32_t status = kEchoAnswered;
    std::uint32_t roundTripMs = 0;
    EchoError error = EchoError::kNone;
    int systemError = 0;  // errno behind `error`
};

class EchoSender {
public:
    virtual ~EchoSender() = default;
    // Sends one echo request to `address` (network byte order) and waits at most `timeoutMs`
    // for its answer.
    virtual EchoResult SendEcho(std::uint32_t address, std::uint32_t timeoutMs) = 0;
};
