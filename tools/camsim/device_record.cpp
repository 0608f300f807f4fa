/*
 * MakeRecord fills the fixed-size record from a camera's settings. CopyText cuts each text to fit
 * its field, and the sixteen bytes from OpaqueBytes are copied in unchanged.
 */
#include "device_record.h"

#include <cstring>
#include <string>

namespace camsim {

namespace {

// Keeps at most N-1 bytes and always terminates. For N = 16, a 20-byte text keeps its first 15
// bytes and a NUL, which can split a multibyte character.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    const size_t length = text.size() < N ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

std::array<uint8_t, 16> OpaqueBytes(const CameraSettings& settings) {
    // Stable for the camera's life: derived from what never changes, its identity and MAC.
    std::array<uint8_t, 16> bytes{};
    // Each byte hashes the whole seed again, mixes in its index and takes the top eight bits.
    // Equal id and MAC always give equal bytes, while port, IP or name changes leave them as they
    // are.
    uint64_t hash = 0xcbf29ce484222325u;
    const std::string seed = settings.id + '/' + settings.mac;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (char c : seed) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3u;
        hash = (hash ^ i) * 0x100000001b3u;
        bytes[i] = static_cast<uint8_t>(hash >> 56);
    }
    return bytes;
}

DeviceRecord MakeRecord(const CameraSettings& settings) {
    DeviceRecord record{};
    CopyText(record.id, settings.id);
    CopyText(record.version, settings.version);
    CopyText(record.name, settings.name);
    CopyText(record.port, std::to_string(settings.port));
    CopyText(record.ip, settings.ip);
    CopyText(record.mask, settings.mask);
    CopyText(record.mac, settings.mac);
    CopyText(record.gateway, settings.gateway);
    record.dhcp = settings.dhcp ? 1 : 0;
    const auto opaque = OpaqueBytes(settings);
    std::memcpy(record.opaque, opaque.data(), opaque.size());
    CopyText(record.uid, settings.uid);
    return record;
}

}  // namespace camsim
