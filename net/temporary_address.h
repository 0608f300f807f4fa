#pragma once
// A device the PC cannot reach (on none of its subnets, as a camera out of the box cabled to a
// laptop): a free address in the device's subnet that the PC may take for a while, with the
// exact commands that add and remove it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/network_sources.h"

enum class NetworkManagerState {
    kAbsent,         // NetworkManager does not run
    kRunsElsewhere,  // it runs but does not manage the adapter in question
    kManages,        // it manages the adapter: its own command keeps it from undoing the change
};

struct TemporaryAddress {
    std::string address;          // dotted IPv4, free in the device's subnet
    int prefix = 24;              // WS-Discovery gives no mask: /24 around the device
    std::string adapter;          // the interface to give it to
    bool adapterGuessed = false;  // several adapters and none known to hear the device
    std::string add;              // the command that adds it (run with sudo)
    std::string remove;           // the command that takes it away again
};

// Whether `host` (dotted IPv4) lies in one of the subnets of `adapters`.
bool OnPcSubnet(std::uint32_t host, const std::vector<AdapterInfo>& adapters);

// The address to take for `device` and its commands, or nothing when no adapter can hold it or
// its /24 has no free address. `heardOn` is the adapter the device was heard on, when known;
// `seen` the addresses the search saw, which are never proposed. `manager` tells, for an
// adapter name, how NetworkManager stands to it.
std::optional<TemporaryAddress> ProposeTemporaryAddress(
    std::uint32_t device, const std::vector<AdapterInfo>& adapters, const std::string& heardOn,
    const std::vector<std::uint32_t>& seen,
    const std::function<NetworkManagerState(const std::string&)>& manager);

// How NetworkManager stands to `adapter` on this machine, read from its run-time files (nothing
// is run): the directory it keeps under /run while it runs and its state file for the device.
NetworkManagerState ReadNetworkManagerState(const std::string& adapter);
