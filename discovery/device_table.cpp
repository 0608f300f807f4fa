#include "discovery/device_table.h"

#include <algorithm>

#include "base/text_field.h"
#include "discovery/address_text.h"

std::string DeviceId(const DeviceRecord& record) {
    return FieldText(record.id);
}

std::uint32_t AddressSortKey(const DeviceRecord& record) {
    return ParseAddressText(FieldText(record.ip)).value_or(0xFFFFFFFFu);
}

bool DeviceTable::AddDevice(std::unique_ptr<DeviceRecord> copy) {
    if (!copy) return false;
    auto [slot, inserted] = m_deviceIndex.try_emplace(DeviceId(*copy), nullptr);
    if (!inserted) {
        NoteMac(slot->second->macs, FieldText(copy->mac));
        return false;
    }
    auto entry = std::make_unique<Device>(Device{*copy, {}});
    NoteMac(entry->macs, FieldText(copy->mac));
    slot->second = entry.get();
    m_devices.push_back(std::move(entry));
    m_rows.AppendRow(static_cast<int>(m_devices.size() - 1), m_devices.back()->record);
    return true;
}

void DeviceTable::SortDevices() {
    if (m_devices.size() < 2) return;
    std::stable_sort(m_devices.begin(), m_devices.end(), [](const auto& a, const auto& b) {
        return AddressSortKey(a->record) < AddressSortKey(b->record);
    });
    m_rows.DeleteAllRows();
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        m_rows.AppendRow(static_cast<int>(i), m_devices[i]->record);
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
