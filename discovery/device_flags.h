#pragma once
// What the device list says about each listed camera beyond its record: whether the PC can
// reach its address, whether another device answers at that address or to its id, and whether
// it takes its address by DHCP. A pure function over plain inputs, so that every list (the
// wizard's page, orvane-cli search, devices found by other means) computes them alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/adapter_table.h"

enum DeviceFlag : unsigned {
    // Its address lies in none of the PC's adapters' subnets: the PC cannot open its web page.
    kFlagOtherSubnet = 1u << 0,
    // Another listed device (another id) holds its address, or the PC itself does.
    kFlagAddressConflict = 1u << 1,
    // Devices with different MAC addresses answer to its id: a command reaches them all.
    kFlagSharedId = 1u << 2,
    // It takes its address by DHCP.
    kFlagDhcp = 1u << 3,
};
using DeviceFlags = unsigned;

// Every flag, in the order lists name them (the weightiest first).
inline constexpr DeviceFlag kDeviceFlagOrder[] = {kFlagAddressConflict, kFlagSharedId,
                                                  kFlagOtherSubnet, kFlagDhcp};

// The stable name of a flag as orvane-cli prints it: "other-subnet", "address-conflict",
// "shared-id", "dhcp".
const char* DeviceFlagName(DeviceFlag flag);
// The names of the flags set, in kDeviceFlagOrder.
std::vector<std::string> DeviceFlagNames(DeviceFlags flags);

// One listed device as the flags see it.
struct ListedDevice {
    std::string id;
    std::string ip;                 // dotted-decimal text as the device reports it
    std::vector<std::string> macs;  // the distinct MAC addresses that answered to the id
    bool dhcp = false;
};

// One address of the PC with its subnet mask, host byte order.
struct PcAddress {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
};

// The addresses of every adapter in the table (rows that do not parse are left out).
std::vector<PcAddress> PcAddresses(const AdapterTable& adapters);
std::vector<PcAddress> PcAddresses(std::span<const AdapterEntry> adapters);

// The flags of every device, in the order given. An address that does not parse, or 0.0.0.0,
// lies in no subnet and conflicts with nothing.
std::vector<DeviceFlags> ComputeDeviceFlags(std::span<const ListedDevice> devices,
                                            std::span<const PcAddress> pc);

// The flags of a list that grows one report at a time, as ComputeDeviceFlags gives them for
// the whole list: a report touches only the devices it concerns (the reported one and those
// at its address), so each costs the same in a list of ten thousand as in one of ten.
class DeviceFlagTable {
public:
    explicit DeviceFlagTable(std::vector<PcAddress> pc) : m_pc(std::move(pc)) {}

    struct Taken {
        std::size_t position;              // of the reported device, in the order first reported
        std::vector<std::size_t> changed;  // positions whose flags changed, a new device's too
    };
    // A device by its id: a new one is appended; a known one keeps its first report except
    // for the MAC addresses, which it takes from this one.
    Taken Take(const ListedDevice& device);
    DeviceFlags Flags(std::size_t position) const { return m_entries[position].flags; }
    std::size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        ListedDevice device;
        std::optional<std::uint32_t> address;
        DeviceFlags flags = 0;
    };
    DeviceFlags FlagsOf(const Entry& entry) const;
    // Recomputes the flags at `position`; true when they changed.
    bool Refresh(std::size_t position);

    std::vector<PcAddress> m_pc;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;                   // id -> position
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> m_holders;  // address -> positions
};

// Adds `mac` to `macs` unless it is empty or already there (letter case aside); true when
// added.
bool NoteMac(std::vector<std::string>& macs, std::string_view mac);
