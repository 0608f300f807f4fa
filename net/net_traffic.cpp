/*
 * Keeps the interface names from one read of the source and fills in traffic values lazily,
 * reading the source again whenever a value still at 0 is asked for.
 */
#include "net/net_traffic.h"

#include <algorithm>

MFNetTraffic::MFNetTraffic(const TrafficSource& source) : m_source(source) {
    const auto interfaces = m_source.ReadTraffic();
    if (!interfaces) return;
    for (const InterfaceTraffic& interface : *interfaces) {
        // Names are cut to 255 characters here and in RefreshCounters, so both compare alike.
        m_names.push_back(interface.name.substr(0, 255));
        m_totals.push_back(0);
    }
}

int MFNetTraffic::CountInterfaces() const {
    // Three names give 2; an unreadable source gives 0.
    return std::max(static_cast<int>(m_names.size()) - 1, 0);
}

std::string MFNetTraffic::InterfaceName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_names.size()) return {};
    return m_names[index];
}

std::uint32_t MFNetTraffic::InterfaceTotal(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_totals.size()) return 0;
    // A value of 0 also means "not read", so an interface whose counter really is 0 is read again
    // on each call.
    if (m_totals[index] == 0) RefreshCounters(index);
    return m_totals[index];
}

void MFNetTraffic::RefreshCounters(int index) {
    const std::string wanted = InterfaceName(index);
    const auto interfaces = m_source.ReadTraffic();
    if (!interfaces) return;
    // The list may have changed since construction: values land by position, and never past
    // the names read then.
    for (std::size_t position = 0; position < interfaces->size(); ++position) {
        const InterfaceTraffic& interface = (*interfaces)[position];
        if (position < m_totals.size()) m_totals[position] = interface.total;
        // Interfaces before the wanted one are filled too, so a forward scan reads them without
        // another refresh; when the name is gone, every position up to m_totals' size is filled.
        if (interface.name.substr(0, 255) == wanted) break;
    }
}
