#pragma once
// One device record as one line of text or one JSON object, every field included.

#include <string>

#include "veskor.h"

// id=... version=... name=... takenIp=... port=... ip=... mask=... mac=... gateway=... dhcp=0|1
// opaque=HEX uid=... (values escaped by QuoteForLine).
std::string RecordLine(const DeviceRecord& record);
// The same fields as a JSON object on one line; dhcp a number, opaque a hex string.
std::string RecordJson(const DeviceRecord& record);
// The id text of a record (the bytes before its first zero byte).
std::string RecordId(const DeviceRecord& record);
