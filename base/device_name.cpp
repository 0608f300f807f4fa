#include "base/device_name.h"

#include <cstdio>

#include "base/text_codec.h"

namespace {

constexpr std::size_t kMaxNameBytes = 40;

std::string CodePointText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", value);
    return text;
}

}  // namespace

std::optional<std::string> DeviceNameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    if (name.size() > kMaxNameBytes)
        return "has " + std::to_string(name.size()) + " bytes, more than the 40 a camera keeps";
    if (!IsStrictUtf8(name)) return "is not well-formed UTF-8";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // In well-formed UTF-8 a C1 control (U+0080 to U+009F) is 0xC2 and 0x80 to 0x9F.
        const bool c1 =
            byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            const unsigned value = c1 ? static_cast<unsigned char>(name[i + 1]) : byte;
            return "holds the control character " + CodePointText(value);
        }
        if (std::string_view("\\=\"&").find(name[i]) != std::string_view::npos)
            return std::string("holds '") + name[i] + "' (a camera keeps no \\ = \" &)";
    }
    return std::nullopt;
}
