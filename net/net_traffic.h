#pragma once
// Per-interface traffic counters, read to find the PC's busiest interface. Created afresh for
// every search of that interface and dropped after it.

#include <cstdint>
#include <string>
#include <vector>

#include "net/network_sources.h"

class MFNetTraffic {
public:
    // Reads the interface names, in the source's order; every traffic value starts at 0
    // (not read yet).
    explicit MFNetTraffic(const TrafficSource& source);
    virtual ~MFNetTraffic() = default;

    // The number of interfaces to consider: all but the last, which is the loopback interface.
    int CountInterfaces() const;
    // The name of interface `index`; empty when out of range.
    std::string InterfaceName(int index) const;
    // The traffic value of interface `index`, read on first use; 0 when out of range.
    std::uint32_t InterfaceTotal(int index);
    // Reads the counters again and stores them by position, up to and including the interface
    // named like interface `index`.
    void RefreshCounters(int index);

private:
    const TrafficSource& m_source;
    std::vector<std::string> m_names;
    std::vector<std::uint32_t> m_totals;
};
