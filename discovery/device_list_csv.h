#pragma once
// The device list as a CSV file for a site's documentation (base/csv.h): every column the
// wizard's list shows, then what a plan of new settings needs (id, mask, gateway) and what the
// list says beside its columns (flags, source, ONVIF endpoint). One writer, so that the wizard
// and orvane-cli write the same file.

#include <cstddef>
#include <string>

#include "discovery/device_flags.h"
#include "discovery/onvif_merge.h"
#include "onvif/onvif_message.h"
#include "veskor.h"

struct DeviceListRow {
    // The list's columns, as the wizard fills them (an ONVIF device alone: its endpoint as the
    // UID, its hardware as the version, the MAC address from the neighbour table).
    std::string ip{}, name{}, mac{}, uid{}, version{}, port{};
    std::string id{}, mask{}, gateway{};  // our cameras only
    DeviceFlags flags = 0;
    DeviceSource source = DeviceSource::kVeskor;
    std::string endpoint{};  // the ONVIF endpoint; empty for none
};

// One of our cameras; `endpoint`: its ONVIF side's, empty for none.
DeviceListRow CameraListRow(const DeviceRecord& record, DeviceFlags flags,
                            const std::string& endpoint);
// An ONVIF device alone; `mac`: what the neighbour table has for its address, or empty.
DeviceListRow OnvifListRow(const OnvifDevice& device, const std::string& mac);

// The header record: no,ip,name,mac,uid,version,port,id,mask,gateway,flags,source,endpoint.
std::string DeviceListCsvHeader();
// The record of the row numbered `number` (as the list's NO column, from 1); flags by their
// names (device_flags.h) separated by blanks, the source as SourceName gives it.
std::string DeviceListCsvRecord(std::size_t number, const DeviceListRow& row);
