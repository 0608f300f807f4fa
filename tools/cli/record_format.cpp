/*
 * Formats a device record for output, taking each fixed field's text with FieldText and escaping
 * it through QuoteForLine or JsonString. Both formats share the field list from TextFields, so the
 * fields come out in the same order. The list helpers render flag names and MAC lists in the same
 * two styles.
 */
#include "tools/cli/record_format.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/text_escape.h"
#include "base/text_field.h"
#include "net/address_text.h"

namespace {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[3];
        // Two lowercase hex digits per byte, and the buffer holds them plus the terminator: byte
        // 10 gives "0a".
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

// Name and text of every text field a line shows, in record order (the port, dhcp and opaque
// fields apart).
std::vector<std::pair<const char*, std::string>> TextFields(const DeviceRecord& record) {
    return {{"ip", FieldText(record.ip)},
            {"mask", FieldText(record.mask)},
            {"mac", FieldText(record.mac)},
            {"gateway", FieldText(record.gateway)}};
}

// The port as a JSON number; null when the device's text is no port.
std::string PortJson(const DeviceRecord& record) {
    // The port text is parsed, so text that is not a port becomes null instead of a string.
    const auto port = ParsePortText(FieldText(record.port));
    return port ? std::to_string(*port) : "null";
}

}  // namespace

std::string RecordId(const DeviceRecord& record) {
    return FieldText(record.id);
}

std::string RecordLine(const DeviceRecord& record) {
    std::string line = "id=" + QuoteForLine(FieldText(record.id)) +
                       " version=" + QuoteForLine(FieldText(record.version)) +
                       " name=" + QuoteForLine(FieldText(record.name)) +
                       " port=" + QuoteForLine(FieldText(record.port)) + " ";
    for (const auto& [name, text] : TextFields(record)) {
        line += std::string(name) + "=" + QuoteForLine(text) + " ";
    }
    // dhcp goes through std::to_string, so it is printed as a number.
    line += "dhcp=" + std::to_string(record.dhcp);
    line += " uid=" + QuoteForLine(FieldText(record.uid));
    return line;
}

std::string RecordJson(const DeviceRecord& record) {
    std::string json = "{\"id\":" + JsonString(FieldText(record.id)) +
                       ",\"version\":" + JsonString(FieldText(record.version)) +
                       ",\"name\":" + JsonString(FieldText(record.name)) +
                       ",\"takenIp\":" + JsonString(FieldText(record.takenIp)) +
                       ",\"port\":" + PortJson(record) + ",";
    for (const auto& [name, text] : TextFields(record)) {
        json += "\"" + std::string(name) + "\":" + JsonString(text) + ",";
    }
    json += "\"dhcp\":" + std::to_string(record.dhcp);
    // opaque is written at its full fixed size in hex, zero bytes included, unlike the text
    // fields, which end at their first zero byte.
    json += ",\"opaque\":\"" + HexBytes(record.opaque, sizeof record.opaque) + "\"";
    json += ",\"uid\":" + JsonString(FieldText(record.uid)) + "}";
    return json;
}

namespace {

std::string JoinedLine(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    // An empty list shows as "-"; otherwise the comma-joined items are escaped as one value, so
    // the items a and b give a,b.
    return text.empty() ? "-" : QuoteForLine(text);
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string json = "[";
    // An empty list gives [].
    for (const std::string& item : items) json += (json.size() > 1 ? "," : "") + JsonString(item);
    return json + "]";
}

}  // namespace

std::string ListFieldsLine(DeviceFlags flags, const std::vector<std::string>& macs) {
    return " flags=" + JoinedLine(DeviceFlagNames(flags)) + " macs=" + JoinedLine(macs);
}

std::string ListFieldsJson(DeviceFlags flags, const std::vector<std::string>& macs) {
    return ",\"flags\":" + JsonArray(DeviceFlagNames(flags)) + ",\"macs\":" + JsonArray(macs);
}
