/*
 * Checks a proposed device name against the camera's rules in a fixed order: length in bytes, then
 * strict UTF-8, then whichever comes first of a control character or a forbidden character, so the
 * message names the earliest problem.
 */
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
    const std::optional<ControlCharacter> control = FindControlCharacter(name);
    const std::size_t forbidden = name.find_first_of("\\=\"&");
    // With no forbidden byte, forbidden is npos, so any control character wins; with both present
    // the smaller offset decides, e.g. "a&\x01" reports '&'.
    if (control && control->offset < forbidden)
        return "holds the control character " + CodePointText(control->codePoint);
    if (forbidden != std::string_view::npos)
        return std::string("holds '") + name[forbidden] + "' (a camera keeps no \\ = \" &)";
    return std::nullopt;
}
