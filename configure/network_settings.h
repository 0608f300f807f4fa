#pragma once
// The rules of the network settings page that need no widgets: what a device name may hold,
// how long each entry may be, the record that carries new settings to the camera, and the
// default camera account.

#include <cstddef>
#include <string>

#include "veskor.h"

// The longest entries the camera's record fields can carry (each field keeps its final zero).
inline constexpr std::size_t kMaxNameBytes = sizeof(DeviceRecord::name) - 1;  // UTF-8 bytes
inline constexpr std::size_t kMaxUserBytes = 63;  // what a command can carry

// 0 for a name the camera may take, -1 for an empty one, -2 when a byte of it is a backslash,
// an equals sign, a double quote or an ampersand (the camera's own configuration syntax).
int IsDeviceNameValid(const std::string& name);

// What the page's fields hold when the user presses Next (UTF-8 texts).
struct NetworkSettingsEntry {
    std::string currentName;  // as shown in the current settings
    std::string currentMac;
    std::string ip, mask, gateway;  // the new settings
    std::string port;
    bool dhcp = false;
};

// The record that carries the new settings: the current name and MAC address, the new
// address, mask and gateway ("0.0.0.0" travels as an empty text), the DHCP flag and the new
// port. Every field is cut to its size and zero-filled.
DeviceRecord NetworkSettingsRecord(const NetworkSettingsEntry& entry);

// The camera account the page proposes: the "DEFAULT_USER" and "DEFAULT_PASSWORD" values of
// settings.ini, or "admin" and "ruvok" (the cameras' factory account) where a key is missing.
struct CameraAccount {
    std::string user;
    std::string password;
};
CameraAccount DefaultCameraAccount();
CameraAccount DefaultCameraAccountIn(const std::string& dir);
