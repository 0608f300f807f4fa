#include "tools/cli/record_format.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/cli/text_escape.h"

namespace {

template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(field, ::strnlen(field, N));
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

// Name and text of every text field, in record order (the dhcp and opaque fields apart).
std::vector<std::pair<const char*, std::string>> TextFields(const DeviceRecord& record) {
    return {{"id", Field(record.id)},          {"version", Field(record.version)},
            {"name", Field(record.name)},      {"takenIp", Field(record.takenIp)},
            {"port", Field(record.port)},      {"ip", Field(record.ip)},
            {"mask", Field(record.mask)},      {"mac", Field(record.mac)},
            {"gateway", Field(record.gateway)}};
}

}  // namespace

std::string RecordId(const DeviceRecord& record) {
    return Field(record.id);
}

std::string RecordLine(const DeviceRecord& record) {
    std::string line;
    for (const auto& [name, text] : TextFields(record)) {
        line += std::string(name) + "=" + QuoteForLine(text) + " ";
    }
    line += "dhcp=" + std::to_string(record.dhcp);
    line += " opaque=" + HexBytes(record.opaque, sizeof record.opaque);
    line += " uid=" + QuoteForLine(Field(record.uid));
    return line;
}

std::string RecordJson(const DeviceRecord& record) {
    std::string json = "{";
    for (const auto& [name, text] : TextFields(record)) {
        json += "\"" + std::string(name) + "\":" + JsonString(text) + ",";
    }
    json += "\"dhcp\":" + std::to_string(record.dhcp);
    json += ",\"opaque\":\"" + HexBytes(record.opaque, sizeof record.opaque) + "\"";
    json += ",\"uid\":" + JsonString(Field(record.uid)) + "}";
    return json;
}
