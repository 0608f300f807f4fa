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
    for (auto& copy : copies) {
        if (!copy) continue;
        auto [slot, inserted] = m_deviceIndex.try_emplace(DeviceId(*copy), nullptr);
        if (!inserted) {
            NoteMac(slot->second->macs, FieldText(copy->mac));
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
        m_devices.insert(at, std::move(entry));
        m_rows.InsertRow(row, m_devices[static_cast<std::size_t>(row)]->record);
    }
    return m_devices.size() - before;
}

void DeviceTable::SortDevices() {
    // Entries are kept in order as they come; the rows are built anew all the same.
    if (m_devices.size() < 2) return;
    m_rows.DeleteAllRows();
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        m_rows.InsertRow(static_cast<int>(i), m_devices[i]->record);
}

void DeviceTable::ClearDevices() {
    m_deviceIndex.clear();
    m_rows.DeleteAllRows();
    m_devices.clear();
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

std::vector<ListedDevice> DeviceTable::ListedDevices() const {
    std::vector<ListedDevice> listed;
    listed.reserve(m_devices.size());
    for (const auto& entry : m_devices) {
        listed.push_back({DeviceId(entry->record), FieldText(entry->record.ip), entry->macs,
                          entry->record.dhcp == 1});
    }
    return listed;
}
