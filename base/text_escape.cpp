/*
 * Escapes text for four targets: a quoted log line, a JSON string, a URL component and markup. The
 * first two decode UTF-8 strictly with DecodeUtf8 and handle any undecodable byte on its own; the
 * last two work byte by byte.
 */
#include "base/text_escape.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The UTF-8 sequence at the start of text; nothing when it is not valid (overlong, surrogate,
// beyond U+10FFFF, or cut short).
std::optional<CodePoint> DecodeUtf8(std::string_view text) {
    // Callers pass a non-empty view, since text[0] is read before any size check.
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) return CodePoint{lead, 1};
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // These masks also admit C0, C1 and F5 to F7 as leads; the minimum and range checks below then
    // refuse every value they produce.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return CodePoint{value, length};
}

bool IsControl(char32_t value) {
    return value < 0x20 || (value >= 0x7F && value <= 0x9F);
}

std::string Hex(const char* format, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string QuoteForLine(std::string_view text) {
    // Empty text starts as not plain, so it comes back as "" rather than as nothing.
    bool plain = !text.empty();
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto point = DecodeUtf8(text.substr(i));
        // An undecodable byte shows as \x with two hex digits, e.g. \xFF, and decoding resumes at
        // the next byte.
        if (!point) {
            quoted += Hex("\\x%02X", static_cast<std::uint8_t>(text[i]));
            plain = false;
            ++i;
            continue;
        }
        const char32_t value = point->value;
        if (value == '"' || value == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(value);
            plain = false;
        } else if (value == '\n') {
            quoted += "\\n", plain = false;
        } else if (value == '\t') {
            quoted += "\\t", plain = false;
        } else if (IsControl(value)) {
            quoted += Hex("\\u{%04X}", static_cast<unsigned>(value)), plain = false;
        } else {
            // A space is copied as it is but forces quotes, so a b comes back quoted while ab
            // stays bare.
            if (value == ' ') plain = false;
            quoted.append(text.substr(i, point->length));
        }
        i += point->length;
    }
    return plain ? std::string(text) : quoted + "\"";
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto point = DecodeUtf8(text.substr(i));
        if (!point) {
            // Each undecodable byte becomes the escape of U+FFFD, so the result is valid UTF-8
            // whatever the input.
            json += "\\ufffd";
            ++i;
            continue;
        }
        const char32_t value = point->value;
        if (value == '"' || value == '\\') {
            json += '\\';
            json += static_cast<char>(value);
        } else if (IsControl(value)) {
            json += Hex("\\u%04x", static_cast<unsigned>(value));
        } else {
            json.append(text.substr(i, point->length));
        }
        i += point->length;
    }
    return json + "\"";
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        // Only the RFC 3986 unreserved set passes; every other byte, including each byte of a
        // multibyte character, becomes %HH, e.g. a space gives %20 and é gives %C3%A9.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            encoded += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

std::string MarkupEscape(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        // Single quotes are left as they are, so the result suits element text and double-quoted
        // attributes.
        switch (c) {
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}
