#pragma once
// Small device records for the device list tests.

#include <cstring>
#include <string>

#include "veskor.h"

inline DeviceRecord MakeRecord(const std::string& id, const std::string& ip,
                               const std::string& uid = "", const std::string& port = "80") {
    DeviceRecord record{};
    std::strncpy(record.id, id.c_str(), sizeof record.id - 1);
    std::strncpy(record.ip, ip.c_str(), sizeof record.ip - 1);
    std::strncpy(record.uid, uid.c_str(), sizeof record.uid - 1);
    std::strncpy(record.port, port.c_str(), sizeof record.port - 1);
    return record;
}
