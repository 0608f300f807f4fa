#pragma once
// One device record as one line of text or one JSON object, every field included.

#include <string>
#include <vector>

#include "discovery/device_flags.h"
#include "veskor.h"

// id=... version=... name=... port=... ip=... mask=... mac=... gateway=... dhcp=0|1 uid=...
// (values escaped by QuoteForLine): what a technician reads of a device.
std::string RecordLine(const DeviceRecord& record);
// The same fields as a JSON object on one line, and the record's internal ones beside (takenIp,
// opaque as a hex string); port and dhcp numbers (port null when the device's text is no
// port).
std::string RecordJson(const DeviceRecord& record);
// The id text of a record (the bytes before its first zero byte).
std::string RecordId(const DeviceRecord& record);
// What a search's list says of a device beyond its record, as more fields of its line:
// " flags=NAME,NAME macs=MAC,MAC" (flags=- when none is set), or of its JSON object:
// ",\"flags\":[\"NAME\",...],\"macs\":[\"MAC\",...]". Flag names: device_flags.h.
std::string ListFieldsLine(DeviceFlags flags, const std::vector<std::string>& macs);
std::string ListFieldsJson(DeviceFlags flags, const std::vector<std::string>& macs);
