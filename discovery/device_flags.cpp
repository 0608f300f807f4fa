/*
 * Derives each listed device's flags from its reported address, MAC list and DHCP setting, checked
 * against the PC's own addresses and masks. ComputeDeviceFlags handles a whole list in two passes:
 * it first groups distinct ids by address, then flags each device. DeviceFlagTable keeps the same
 * result current one report at a time. Its id index and address-to-positions map let Take refresh
 * only the reported device and, when a second device lands on an address, that address's first
 * holder.
 */
#include "discovery/device_flags.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/ascii_text.h"
#include "base/text_field.h"
#include "net/address_text.h"

namespace {

// A camera's address worth comparing: 0.0.0.0 is a camera without one.
std::optional<std::uint32_t> DeviceAddress(const std::string& ip) {
    const auto address = ParseAddressText(ip);
    // Zero is dropped too, so cameras without an address are never grouped together at 0.0.0.0.
    if (!address || *address == 0) return std::nullopt;
    return address;
}

bool InSubnetOf(std::uint32_t address, const PcAddress& pc) {
    return pc.mask != 0 && (address & pc.mask) == (pc.address & pc.mask);
}

}  // namespace

const char* DeviceFlagName(DeviceFlag flag) {
    switch (flag) {
        case kFlagOtherSubnet:
            return "other-subnet";
        case kFlagAddressConflict:
            return "address-conflict";
        case kFlagSharedId:
            return "shared-id";
        case kFlagDhcp:
            return "dhcp";
    }
    return "";
}

std::vector<std::string> DeviceFlagNames(DeviceFlags flags) {
    std::vector<std::string> names;
    for (DeviceFlag flag : kDeviceFlagOrder)
        if (flags & flag) names.emplace_back(DeviceFlagName(flag));
    return names;
}

std::vector<PcAddress> PcAddresses(std::span<const AdapterEntry> adapters) {
    std::vector<PcAddress> addresses;
    for (const AdapterEntry& entry : adapters) {
        // Clamping keeps row between 0 and VESKOR_MAX_ADDRESSES even when addressCount is negative
        // or larger.
        const int rows = std::clamp(entry.addressCount, 0, VESKOR_MAX_ADDRESSES);
        for (int row = 0; row < rows; ++row) {
            const auto address = ParseAddressText(FieldText(entry.addressBlock.address[row]));
            if (!address) continue;
            // A link without a mask still holds the address itself.
            const auto mask = ParseAddressText(FieldText(entry.addressBlock.mask[row]));
            addresses.push_back({*address, mask.value_or(0)});
        }
    }
    return addresses;
}

std::vector<PcAddress> PcAddresses(const AdapterTable& adapters) {
    return PcAddresses(std::span<const AdapterEntry>(adapters));
}

DeviceFlags DeviceFlagTable::FlagsOf(const Entry& entry) const {
    DeviceFlags flags = 0;
    if (entry.device.dhcp) flags |= kFlagDhcp;
    // More than one MAC answering to the id is the shared-id case; NoteMac keeps that list free of
    // duplicates.
    if (entry.device.macs.size() > 1) flags |= kFlagSharedId;
    // Without a usable address the device lies in no subnet and, having no holders entry, is never
    // checked for conflicts.
    if (!entry.address) return flags | kFlagOtherSubnet;
    const std::uint32_t address = *entry.address;
    const bool reachable = std::any_of(
        m_pc.begin(), m_pc.end(), [&](const PcAddress& own) { return InSubnetOf(address, own); });
    if (!reachable) flags |= kFlagOtherSubnet;
    const bool pcHoldsIt = std::any_of(
        m_pc.begin(), m_pc.end(), [&](const PcAddress& own) { return own.address == address; });
    // Ids are distinct here: every device at the address besides this one is another.
    if (pcHoldsIt || m_holders.at(address).size() > 1) flags |= kFlagAddressConflict;
    return flags;
}

bool DeviceFlagTable::Refresh(std::size_t position) {
    const DeviceFlags flags = FlagsOf(m_entries[position]);
    if (flags == m_entries[position].flags) return false;
    m_entries[position].flags = flags;
    return true;
}

DeviceFlagTable::Taken DeviceFlagTable::Take(const ListedDevice& device) {
    auto [index, added] = m_index.try_emplace(device.id, m_entries.size());
    Taken taken{index->second, {}};
    if (!added) {
        // A repeated report updates only the MACs, so a new address in it is ignored and only
        // shared-id can change.
        m_entries[taken.position].device.macs = device.macs;
        if (Refresh(taken.position)) taken.changed.push_back(taken.position);
        return taken;
    }
    m_entries.push_back({device, DeviceAddress(device.ip), 0});
    if (const auto address = m_entries.back().address) {
        // The holders list is filled before FlagsOf runs, since FlagsOf reads it with at().
        std::vector<std::size_t>& holders = m_holders[*address];
        holders.push_back(taken.position);
        // The second device at an address is the first one's conflict too; later ones change
        // nothing for those already there.
        if (holders.size() == 2 && Refresh(holders.front()))
            taken.changed.push_back(holders.front());
    }
    m_entries.back().flags = FlagsOf(m_entries.back());
    // The reported position goes first in changed, ahead of any earlier holder refreshed above.
    taken.changed.insert(taken.changed.begin(), taken.position);
    return taken;
}

std::vector<DeviceFlags> ComputeDeviceFlags(std::span<const ListedDevice> devices,
                                            std::span<const PcAddress> pc) {
    // Which ids hold each address: one pass, so that thousands of rows stay cheap.
    std::unordered_map<std::uint32_t, std::vector<const std::string*>> holders;
    std::vector<std::optional<std::uint32_t>> addresses;
    addresses.reserve(devices.size());
    for (const ListedDevice& device : devices) {
        addresses.push_back(DeviceAddress(device.ip));
        if (!addresses.back()) continue;
        auto& ids = holders[*addresses.back()];
        // The same id reported twice at one address counts once, so it conflicts only with another
        // id.
        if (std::find_if(ids.begin(), ids.end(),
                         [&](const std::string* id) { return *id == device.id; }) == ids.end())
            ids.push_back(&device.id);
    }

    std::vector<DeviceFlags> flags(devices.size(), 0);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const ListedDevice& device = devices[i];
        if (device.dhcp) flags[i] |= kFlagDhcp;
        if (device.macs.size() > 1) flags[i] |= kFlagSharedId;
        const auto address = addresses[i];
        if (!address) {
            flags[i] |= kFlagOtherSubnet;
            continue;
        }
        const bool reachable = std::any_of(
            pc.begin(), pc.end(), [&](const PcAddress& own) { return InSubnetOf(*address, own); });
        if (!reachable) flags[i] |= kFlagOtherSubnet;
        const bool pcHoldsIt = std::any_of(
            pc.begin(), pc.end(), [&](const PcAddress& own) { return own.address == *address; });
        // Every parsed address got a holders entry in the first pass, so operator[] adds nothing
        // here.
        if (pcHoldsIt || holders[*address].size() > 1) flags[i] |= kFlagAddressConflict;
    }
    return flags;
}

bool NoteMac(std::vector<std::string>& macs, std::string_view mac) {
    // An empty MAC is not recorded, so a report without one never marks an id as shared.
    if (mac.empty()) return false;
    const bool known = std::any_of(macs.begin(), macs.end(), [&](const std::string& seen) {
        return EqualsIgnoreCase(seen, mac);
    });
    if (known) return false;
    macs.emplace_back(mac);
    return true;
}
