#pragma once
// The table of the cameras that answered a search: one entry per device `id`, in the order of
// the rows on the device list page, with the MAC addresses seen answering to each id. The
// entries stay in address order whatever order the answers come in, so a row does not move
// under the user's hand from one search to the next. Touched only on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/device_flags.h"
#include "veskor.h"

// What the table needs of the list that shows it: row i always shows entry i.
class DeviceRows {
public:
    virtual ~DeviceRows() = default;
    // Inserts row `index` (0 to the number of rows) for `record`; the rows from `index` on
    // move down one.
    virtual void InsertRow(int index, const DeviceRecord& record) = 0;
    // The flags of row `row` are `flags` now: told for every new row and for every row whose
    // flags an answer changed.
    virtual void SetRowFlags(int row, DeviceFlags flags) = 0;
    virtual void DeleteAllRows() = 0;
};

// The `id` of a record: its bytes up to the first NUL, never past the field.
std::string DeviceId(const DeviceRecord& record);

// The `ip` of a record as a host-order number; text that is not a dotted-decimal address reads
// as 255.255.255.255, so it sorts last.
std::uint32_t AddressSortKey(const DeviceRecord& record);

class DeviceTable {
public:
    explicit DeviceTable(DeviceRows& rows) : m_rows(rows) {}
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    // Takes a posted copy: entered in address order (after the entries of the same address)
    // unless its `id` is known, else dropped (the entry that arrived first stays) and only its
    // MAC address noted. True when it was entered.
    bool AddDevice(std::unique_ptr<DeviceRecord> copy);
    // AddDevice for a batch: each new entry's row inserted where it stands, the known rows left
    // as they are (so a big site costs no rebuilding of rows). Returns how many were entered.
    std::size_t AddDevices(std::vector<std::unique_ptr<DeviceRecord>> copies);
    // Builds the rows anew in address order (unparseable last); the list numbers them.
    void SortDevices();
    // Empties the index, the rows and the entries.
    void ClearDevices();
    // The PC's own addresses, against which the flags are worked out; empties the table.
    void SetPcAddresses(std::vector<PcAddress> pc);

    // The row of the entry with `id`; -1 when there is none.
    int Row(const std::string& id) const;
    // Entry `row`, or null when `row` names no entry (-1: no row selected).
    const DeviceRecord* Entry(int row) const;
    std::size_t Count() const { return m_devices.size(); }
    // The distinct MAC addresses that answered to the id of entry `row`, the entry's own first;
    // empty when `row` names no entry. More than one: devices share the id.
    const std::vector<std::string>& Macs(int row) const;
    // The flags of entry `row`, kept up to date answer by answer (so a big site costs no
    // working out over the whole list); 0 when `row` names no entry.
    DeviceFlags Flags(int row) const;

private:
    struct Device {
        DeviceRecord record;
        std::vector<std::string> macs;
        std::size_t flagPosition = 0;  // in m_flags
    };
    // Takes the device's latest MAC addresses into the flags; their positions that changed go
    // to `changed`.
    void TakeFlags(Device& device, std::vector<std::size_t>& changed);
    int RowOf(const Device* device) const;

    DeviceRows& m_rows;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::unordered_map<std::string, Device*> m_deviceIndex;
    std::vector<PcAddress> m_pc;
    DeviceFlagTable m_flags{{}};
    std::vector<const Device*> m_byFlagPosition;
};
