#pragma once
// The IPv4 addresses of one network interface, as the address block the search library binds.

#include <optional>
#include <string>

#include "veskor.h"

struct InterfaceAddresses {
    AddressBlock block{};
    int count = 0;
};

// Nothing when the interface does not exist or has no IPv4 address.
std::optional<InterfaceAddresses> AddressesOfInterface(const std::string& name);
