#include "tools/cli/flagged_devices.h"

#include "base/text_field.h"
#include "tools/cli/record_format.h"

std::vector<FlaggedDevices::Line> FlaggedDevices::Take(const FoundDevice& report) {
    auto [entry, added] = m_index.try_emplace(RecordId(report.record), m_devices.size());
    const std::size_t reported = entry->second;
    if (added) {
        m_devices.push_back(report);
        m_listed.push_back(
            {entry->first, FieldText(report.record.ip), report.macs, report.record.dhcp == 1});
        m_printed.push_back(0);
        m_shown.push_back(false);
    } else {
        // The line keeps the device's first answer, as the wizard's row does; only the MAC
        // addresses seen grow.
        m_devices[reported].macs = report.macs;
        m_listed[reported].macs = report.macs;
    }
    const std::vector<DeviceFlags> flags = ComputeDeviceFlags(m_listed, m_pc);
    std::vector<Line> lines;
    auto print = [&](std::size_t i) {
        m_printed[i] = flags[i];
        m_shown[i] = true;
        lines.push_back({&m_devices[i], flags[i]});
    };
    if (!m_shown[reported] || flags[reported] != m_printed[reported]) print(reported);
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (i != reported && flags[i] != m_printed[i]) print(i);
    return lines;
}
