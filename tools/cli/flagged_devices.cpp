#include "tools/cli/flagged_devices.h"

#include "base/text_field.h"
#include "tools/cli/record_format.h"

std::vector<FlaggedDevices::Line> FlaggedDevices::Take(const FoundDevice& report) {
    const std::size_t known = m_devices.size();
    const DeviceFlagTable::Taken taken =
        m_flags.Take({RecordId(report.record), FieldText(report.record.ip), report.macs,
                      report.record.dhcp == 1});
    if (taken.position == known) {
        m_devices.push_back(report);
    } else {
        // The line keeps the device's first answer, as the wizard's row does; only the MAC
        // addresses seen grow.
        m_devices[taken.position].macs = report.macs;
    }
    std::vector<Line> lines;
    for (std::size_t i : taken.changed) lines.push_back({&m_devices[i], m_flags.Flags(i)});
    return lines;
}
