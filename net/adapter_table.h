#pragma once
// The table of the PC's network adapters from which the user picks the one to search on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/network_sources.h"
#include "veskor.h"

constexpr std::size_t kAdapterSlots = 10;

struct AdapterEntry {
    char description[256];      // empty: the slot holds no adapter
    std::int32_t addressCount;  // filled rows of addressBlock, 0 ... 20
    AddressBlock addressBlock;  // handed unchanged to VeskorSetLocalInterface
};

using AdapterTable = std::array<AdapterEntry, kAdapterSlots>;

// Fills the table from the adapter list: the first 10 adapters in the system's order, each with
// its first 20 addresses, the adapter's first gateway repeated in every filled row. Slots and
// rows left over stay zero; a list that cannot be read leaves the whole table zero.
void FillAdapterTable(const AdapterSource& source, AdapterTable& table);
// The same from an adapter list read already.
void FillAdapterTable(const std::vector<AdapterInfo>& adapters, AdapterTable& table);
