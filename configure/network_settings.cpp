/*
 * Checks device names and builds the record that carries a new network setting. The default camera
 * account comes from settings.ini, with built-in values where a key is missing or empty.
 */
#include "configure/network_settings.h"

#include "base/settings.h"
#include "base/text_field.h"

namespace {

// "0.0.0.0" in an address field means "no address".
std::string AddressOrEmpty(const std::string& text) {
    return text == "0.0.0.0" ? std::string() : text;
}

std::string SettingOr(const std::string& dir, const char* key, const char* fallback) {
    std::string value = ReadSettingIn(dir, key);
    // A key that is present but empty counts the same as a missing one.
    return value.empty() ? fallback : value;
}

}  // namespace

int IsDeviceNameValid(const std::string& name) {
    // Emptiness is checked first, so an empty name gives -1 and never -2.
    if (name.empty()) return -1;
    if (name.find_first_of("\\=\"&") != std::string::npos) return -2;
    return 0;
}

DeviceRecord NetworkSettingsRecord(const NetworkSettingsEntry& entry) {
    DeviceRecord record{};
    CopyToField(record.name, entry.currentName);
    CopyToField(record.ip, AddressOrEmpty(entry.ip));
    CopyToField(record.mask, AddressOrEmpty(entry.mask));
    CopyToField(record.gateway, AddressOrEmpty(entry.gateway));
    CopyToField(record.mac, entry.currentMac);
    record.dhcp = entry.dhcp ? 1 : 0;
    CopyToField(record.port, entry.port);
    return record;
}

CameraAccount DefaultCameraAccount() {
    return DefaultCameraAccountIn(GetModuleDirectory());
}

CameraAccount DefaultCameraAccountIn(const std::string& dir) {
    return {SettingOr(dir, "DEFAULT_USER", "admin"), SettingOr(dir, "DEFAULT_PASSWORD", "ruvok")};
}
