#pragma once
// The adapter that probes and commands leave through, chosen for the whole process with
// VeskorSetLocalInterface, and the interfaces a multicast channel listens on.

#include <netinet/in.h>

#include <optional>
#include <vector>

namespace veskor {

struct OutgoingInterface {
    unsigned index;  // interface index
    in_addr source;  // the adapter's address, the source of what leaves
};

// The addresses of the chosen adapter, in the order of its address block; empty for the
// system's routing.
void ChooseAdapterAddresses(std::vector<in_addr> addresses);

// The interface that holds the first chosen address this machine has now; nothing when none is
// chosen or none of the addresses is up.
std::optional<OutgoingInterface> ChosenInterface();

// Every interface that is up, can multicast, and is not loopback.
std::vector<unsigned> MulticastInterfaces();

}  // namespace veskor
