/*
 * Puts search records into the change log's terms: the record's fixed text fields become the
 * camera's settings, and every found camera is passed with its id to ConfirmSeenCameras.
 */
#include "discovery/change_records.h"

#include "base/text_field.h"

CameraSettings RecordSettings(const DeviceRecord& record) {
    CameraSettings settings;
    settings.ip = FieldText(record.ip);
    settings.mask = FieldText(record.mask);
    settings.gateway = FieldText(record.gateway);
    settings.port = FieldText(record.port);
    settings.name = FieldText(record.name);
    // Any nonzero dhcp field counts as on.
    settings.dhcp = record.dhcp != 0;
    return settings;
}

bool ConfirmFoundChanges(const std::vector<DeviceRecord>& found, const std::string& by,
                         std::string& error) {
    std::vector<SeenCamera> seen;
    for (const DeviceRecord& record : found)
        seen.push_back({FieldText(record.id), RecordSettings(record)});
    return ConfirmSeenCameras(seen, by, error);
}
