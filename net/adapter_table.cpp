/*
 * Copies the adapter list into the fixed table the user picks from. The vector overload zeroes the
 * whole table first, then fills one slot per adapter in list order. The source overload reads the
 * list and passes an empty one when the read fails, so a failed read leaves every slot zero.
 */
#include "net/adapter_table.h"

#include <algorithm>
#include <cstring>

#include "base/text_field.h"

namespace {

void FillEntry(const AdapterInfo& adapter, AdapterEntry& entry) {
    CopyToField(entry.description, adapter.description);
    // Every filled row gets the same gateway, the adapter's first; an adapter without gateways
    // leaves every gateway field empty.
    const std::string firstGateway = adapter.gateways.empty() ? "" : adapter.gateways.front();
    // Addresses beyond VESKOR_MAX_ADDRESSES are dropped without error.
    const std::size_t rows = std::min<std::size_t>(adapter.addresses.size(), VESKOR_MAX_ADDRESSES);
    AddressBlock& block = entry.addressBlock;
    for (std::size_t row = 0; row < rows; ++row) {
        CopyToField(block.address[row], adapter.addresses[row].address);
        CopyToField(block.mask[row], adapter.addresses[row].mask);
        CopyToField(block.gateway[row], firstGateway);
    }
    entry.addressCount = static_cast<std::int32_t>(rows);
}

}  // namespace

void FillAdapterTable(const AdapterSource& source, AdapterTable& table) {
    FillAdapterTable(source.ReadAdapters().value_or(std::vector<AdapterInfo>{}), table);
}

void FillAdapterTable(const std::vector<AdapterInfo>& adapters, AdapterTable& table) {
    // Zeroing first makes unused slots and rows read as empty; only the smaller of the two counts
    // of slots is filled.
    std::memset(table.data(), 0, sizeof(AdapterEntry) * table.size());
    const std::size_t slots = std::min(adapters.size(), table.size());
    for (std::size_t slot = 0; slot < slots; ++slot) FillEntry(adapters[slot], table[slot]);
}
