/*
 * Builds zero-initialised DeviceRecords from an id and an address, with an empty uid and port "80"
 * unless the caller gives others.
 */
#pragma once
// Small device records for the device list tests.

#include <string>

#include "base/text_field.h"
#include "veskor.h"

inline DeviceRecord MakeRecord(const std::string& id, const std::string& ip,
                               const std::string& uid = "", const std::string& port = "80") {
    DeviceRecord record{};
    CopyToField(record.id, id);
    CopyToField(record.ip, ip);
    CopyToField(record.uid, uid);
    CopyToField(record.port, port);
    return record;
}
