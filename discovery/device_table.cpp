/*
 * Keeps the answered cameras in one vector sorted by address that DeviceRows mirrors row for row,
 * with an id index of raw pointers into it and a map from flag positions back to devices.
 * AddDevices enters new ids by binary search and notes the MACs of known ones, collecting changed
 * flag positions, and tells the rows those flags only after the whole batch is in.
 */
#include "discovery/device_table.h"

#include <algorithm>

#include "base/text_field.h"
#include "net/address_text.h"

std::string DeviceId(const DeviceRecord& record) {
    return FieldText(record.id);
}

std::uint32_t AddressSortKey(const DeviceRecord& record) {
    return ParseAddressText(FieldText(record.ip)).value_or(0xFFFFFFFFu);
}

bool DeviceTable::AddDevice(std::unique_ptr<DeviceRecord> copy) {
    std::vector<std::unique_ptr<DeviceRecord>> one;
    one.push_back(std::move(copy));
    return AddDevices(std::move(one)) == 1;
}

std::size_t DeviceTable::AddDevices(std::vector<std::unique_ptr<DeviceRecord>> copies) {
    const std::size_t before = m_devices.size();
    std::vector<std::size_t> changed;
    for (auto& copy : copies) {
        if (!copy) continue;
        // A record whose id is already entered, even earlier in this batch, finds its slot here
        // and only adds its MAC; flags are taken again only when NoteMac returns true.
        auto [slot, inserted] = m_deviceIndex.try_emplace(DeviceId(*copy), nullptr);
        if (!inserted) {
            if (NoteMac(slot->second->macs, FieldText(copy->mac)))
                TakeFlags(*slot->second, changed);
            continue;
        }
        auto entry = std::make_unique<Device>(Device{*copy, {}});
        NoteMac(entry->macs, FieldText(copy->mac));
        slot->second = entry.get();
        const std::uint32_t key = AddressSortKey(entry->record);
        const auto at = std::upper_bound(
            m_devices.begin(), m_devices.end(), key,
            [](std::uint32_t k, const auto& device) { return k < AddressSortKey(device->record); });
        const auto row = static_cast<int>(at - m_devices.begin());
        Device& device = **m_devices.insert(at, std::move(entry));
        m_rows.InsertRow(row, device.record);
        TakeFlags(device, changed);
    }
    // Told once the batch's rows are all in, where they stand now.
    std::sort(changed.begin(), changed.end());
    // A position can be collected more than once in a batch; each one is told once.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (std::size_t position : changed)
        m_rows.SetRowFlags(RowOf(m_byFlagPosition[position]), m_flags.Flags(position));
    return m_devices.size() - before;
}

void DeviceTable::TakeFlags(Device& device, std::vector<std::size_t>& changed) {
    const DeviceFlagTable::Taken taken =
        m_flags.Take({DeviceId(device.record), FieldText(device.record.ip), device.macs,
                      device.record.dhcp == 1});
    // A position equal to the current count is a new one, which keeps m_byFlagPosition[p] the
    // device with flag position p.
    if (taken.position == m_byFlagPosition.size()) {
        m_byFlagPosition.push_back(&device);
        device.flagPosition = taken.position;
    }
    changed.insert(changed.end(), taken.changed.begin(), taken.changed.end());
}

// Binary search finds the first entry with the device's key, then a walk across equal keys finds
// the pointer itself; unparseable addresses all share 0xFFFFFFFF, which lengthens that walk.
int DeviceTable::RowOf(const Device* device) const {
    const std::uint32_t key = AddressSortKey(device->record);
    auto at = std::lower_bound(
        m_devices.begin(), m_devices.end(), key,
        [](const auto& entry, std::uint32_t k) { return AddressSortKey(entry->record) < k; });
    while (at->get() != device) ++at;
    return static_cast<int>(at - m_devices.begin());
}

void DeviceTable::SortDevices() {
    // Entries are kept in order as they come; the rows are built anew all the same.
    if (m_devices.size() < 2) return;
    m_rows.DeleteAllRows();
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        m_rows.InsertRow(static_cast<int>(i), m_devices[i]->record);
}

// The index is cleared while the entries its pointers name still exist; the flags start over from
// the current PC addresses.
void DeviceTable::ClearDevices() {
    m_deviceIndex.clear();
    m_rows.DeleteAllRows();
    m_devices.clear();
    m_flags = DeviceFlagTable(m_pc);
    m_byFlagPosition.clear();
}

void DeviceTable::SetPcAddresses(std::vector<PcAddress> pc) {
    // Stored before ClearDevices, which builds the new flag table from m_pc.
    m_pc = std::move(pc);
    ClearDevices();
}

int DeviceTable::Row(const std::string& id) const {
    const auto entry = m_deviceIndex.find(id);
    return entry == m_deviceIndex.end() ? -1 : RowOf(entry->second);
}

const DeviceRecord* DeviceTable::Entry(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_devices.size()) return nullptr;
    return &m_devices[row]->record;
}

const std::vector<std::string>& DeviceTable::Macs(int row) const {
    static const std::vector<std::string> kNone;
    if (row < 0 || static_cast<std::size_t>(row) >= m_devices.size()) return kNone;
    return m_devices[row]->macs;
}

DeviceFlags DeviceTable::Flags(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_devices.size()) return 0;
    return m_flags.Flags(m_devices[static_cast<std::size_t>(row)]->flagPosition);
}
