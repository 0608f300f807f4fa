/*
 * Test doubles for the four sources a CIcmpEcho reads: adapters, traffic counters, host name
 * lookup and echo sending. Tests fill the public fields before calling the service, and
 * FakeNetwork wires one of each into a service so a test sets only what it needs. The adapter and
 * echo fakes guard their records with a mutex, so reads and asked addresses come back through
 * locked getters.
 */
#pragma once
// Made-up adapters, counters, host names and echo answers for the network rules.

#include <arpa/inet.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "net/icmp_echo.h"
#include "net/network_sources.h"

class FakeAdapterSource : public AdapterSource {
public:
    // Every call is counted, failed ones too; while failures remain, each call uses one up and
    // returns no list.
    std::optional<std::vector<AdapterInfo>> ReadAdapters() const override {
        std::lock_guard lock(m_mutex);
        ++m_nReads;
        if (m_nFailures > 0) {
            --m_nFailures;
            return std::nullopt;
        }
        return adapters;
    }
    // Replaces the remaining failure count; after that many failed reads the list in adapters is
    // returned again.
    void FailNextReads(int count) { m_nFailures = count; }
    int Reads() const {
        std::lock_guard lock(m_mutex);
        return m_nReads;
    }

    std::vector<AdapterInfo> adapters;

private:
    mutable std::mutex m_mutex;
    // Mutable so the const ReadAdapters can count reads and use up failures.
    mutable int m_nFailures = 0;
    mutable int m_nReads = 0;
};

// Every read returns the next list of `reads`; the last one repeats.
class FakeTrafficSource : public TrafficSource {
public:
    // With nothing queued the read fails; otherwise the front is copied before any pop, so a
    // single queued entry is returned on every read.
    std::optional<std::vector<InterfaceTraffic>> ReadTraffic() const override {
        if (reads.empty()) return std::nullopt;
        auto current = reads.front();
        if (reads.size() > 1) reads.pop_front();
        return current;
    }
    mutable std::deque<std::optional<std::vector<InterfaceTraffic>>> reads;
};

class FakeHostSource : public HostSource {
public:
    std::string HostName() const override { return name; }
    // Only the configured name resolves; any other name gives empty text.
    std::string ResolveFirstAddress(const std::string& hostName) const override {
        return hostName == name ? address : "";
    }
    std::string name;
    std::string address;
};

// Answers for the addresses in `answering`; every other echo times out. Records the order of
// the addresses asked.
class FakeEchoSender : public EchoSender {
public:
    // The address goes straight into s_addr, so callers pass it in network byte order; it is
    // recorded as dotted text, the same form answering holds.
    EchoResult SendEcho(std::uint32_t address, std::uint32_t timeoutMs) override {
        in_addr value{};
        value.s_addr = address;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &value, text, sizeof text);
        std::lock_guard lock(m_mutex);
        asked.push_back(text);
        lastTimeoutMs = timeoutMs;
        EchoResult result;
        // A set failure wins over everything else; otherwise only addresses missing from answering
        // time out, and all others get the default result.
        if (failure != EchoError::kNone) {
            result.error = failure;
        } else if (!answering.count(text)) {
            result.status = kEchoTimedOut;
        }
        return result;
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(m_mutex);
        return asked;
    }

    std::set<std::string> answering;
    EchoError failure = EchoError::kNone;
    std::vector<std::string> asked;
    // The last timeout passed in, so tests can check what the service asked for.
    std::uint32_t lastTimeoutMs = 0;

private:
    std::mutex m_mutex;
};

// A CIcmpEcho over one set of fakes.
struct FakeNetwork {
    FakeAdapterSource adapters;
    FakeTrafficSource traffic;
    FakeHostSource host;
    FakeEchoSender echo;
    // Declared last so the four fakes are already built when the service is constructed from them,
    // since members are built in declaration order.
    CIcmpEcho service{{adapters, traffic, host, echo}};
};
