/*
 * Builds the rows of the exported device list from camera records and from ONVIF-only devices, and
 * renders the header and each row as CSV through CsvRecord. Each record lists its fields in the
 * header's column order.
 */
#include "discovery/device_list_csv.h"

#include "base/csv.h"
#include "base/text_field.h"

DeviceListRow CameraListRow(const DeviceRecord& record, DeviceFlags flags,
                            const std::string& endpoint) {
    return {.ip = FieldText(record.ip),
            .name = FieldText(record.name),
            .mac = FieldText(record.mac),
            .uid = FieldText(record.uid),
            .version = FieldText(record.version),
            .port = FieldText(record.port),
            .id = FieldText(record.id),
            .mask = FieldText(record.mask),
            .gateway = FieldText(record.gateway),
            .flags = flags,
            .source = endpoint.empty() ? DeviceSource::kVeskor : DeviceSource::kBoth,
            .endpoint = endpoint};
}

DeviceListRow OnvifListRow(const OnvifDevice& device, const std::string& mac) {
    return {.ip = device.host,
            .name = device.name,
            .mac = mac,
            .uid = device.endpoint,
            .version = device.hardware,
            .port = device.port == 0 ? std::string() : std::to_string(device.port),
            .source = DeviceSource::kOnvif,
            .endpoint = device.endpoint};
}

std::string DeviceListCsvHeader() {
    return CsvRecord({"no", "ip", "name", "mac", "uid", "version", "port", "id", "mask", "gateway",
                      "flags", "source", "endpoint"});
}

std::string DeviceListCsvRecord(std::size_t number, const DeviceListRow& row) {
    std::string flags;
    for (const std::string& name : DeviceFlagNames(row.flags))
        flags += (flags.empty() ? "" : " ") + name;
    return CsvRecord({std::to_string(number), row.ip, row.name, row.mac, row.uid, row.version,
                      row.port, row.id, row.mask, row.gateway, flags, SourceName(row.source),
                      row.endpoint});
}
