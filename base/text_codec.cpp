/*
 * Decodes UTF-8 one character at a time with DecodeOne, and each public function here except the
 * control-character search builds on it. Normalise re-encodes each decoded value in its shortest
 * form. The two validity checks differ only in whether an overlong three-byte form passes. The
 * prefix cut asks whether the character at the cut is incomplete.
 */
#include "base/text_codec.h"

#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

enum class DecodeStatus { kOk, kMalformed, kCutShort };

struct Decoded {
    DecodeStatus status;
    char32_t codePoint;
    std::size_t length;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the character that starts at text[0]; available > 0 bytes may be read.
Decoded DecodeOne(const unsigned char* text, std::size_t available) {
    unsigned char lead = text[0];
    if (lead < 0x80) return {DecodeStatus::kOk, lead, 1};
    std::size_t length;
    char32_t codePoint;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads C0 and C1 are refused outright, since they can only form overlong two-byte ASCII.
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // Older tools wrote every non-ASCII character in three bytes, also below U+0800.
        length = 3, codePoint = lead & 0x0F, smallest = 0x80;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // F4 is the highest lead accepted, yet F4 90 80 80 exceeds U+10FFFF and is refused below.
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return {DecodeStatus::kMalformed, kReplacement, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // At the end of the text the sequence is cut short and consumes all remaining bytes, which
        // Normalise then drops.
        if (i == available) return {DecodeStatus::kCutShort, kReplacement, available};
        // The byte that is not a continuation is not consumed: with length i the next decode
        // starts at it, so "\xC3A" gives U+FFFD then A.
        if (!IsContinuation(text[i])) return {DecodeStatus::kMalformed, kReplacement, i};
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
    }
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // These checks come after all bytes are read, so a whole overlong or surrogate sequence, e.g.
    // ED A0 80, becomes a single U+FFFD.
    if (codePoint < smallest || codePoint > 0x10FFFF || surrogate)
        return {DecodeStatus::kMalformed, kReplacement, length};
    return {DecodeStatus::kOk, codePoint, length};
}

std::size_t EncodedLength(char32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        out += byte(codePoint);
    } else if (codePoint < 0x800) {
        out += byte(0xC0 | (codePoint >> 6));
        out += byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += byte(0xE0 | (codePoint >> 12));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    } else {
        out += byte(0xF0 | (codePoint >> 18));
        out += byte(0x80 | ((codePoint >> 12) & 0x3F));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    }
}

std::string Normalise(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length;) {
        Decoded decoded = DecodeOne(bytes + i, length - i);
        // A cut-short sequence can only be the last one in the text, so breaking here loses
        // nothing after it.
        if (decoded.status == DecodeStatus::kCutShort) break;
        AppendUtf8(out, decoded.codePoint);
        i += decoded.length;
    }
    return out;
}

}  // namespace

std::string Utf8ToLocal(const char* text, std::size_t maxBytes) {
    if (text == nullptr) return {};
    // strnlen stops at maxBytes when no zero byte comes first, so a fixed field without a
    // terminator is read whole.
    return Normalise(text, strnlen(text, maxBytes));
}

std::string LocalToUtf8(const std::string& text) {
    return Normalise(text.c_str(), strnlen(text.c_str(), text.size()));
}

bool IsValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        Decoded decoded = DecodeOne(bytes + i, text.size() - i);
        if (decoded.status != DecodeStatus::kOk) return false;
        i += decoded.length;
    }
    return true;
}

bool IsStrictUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        Decoded decoded = DecodeOne(bytes + i, text.size() - i);
        if (decoded.status != DecodeStatus::kOk ||
            decoded.length != EncodedLength(decoded.codePoint))
            return false;
        i += decoded.length;
    }
    return true;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // A cut just before an ASCII or lead byte splits no character.
    if (!IsContinuation(bytes[maxBytes])) return maxBytes;
    // The character the cut falls into starts at most three bytes before the cut.
    for (std::size_t start = maxBytes; start > 0 && maxBytes - start < 3;) {
        if (IsContinuation(bytes[--start])) continue;
        const bool split =
            DecodeOne(bytes + start, maxBytes - start).status == DecodeStatus::kCutShort;
        // Decoding only the bytes before the cut reports kCutShort exactly when the character
        // needs bytes past it, e.g. "aé" cut at 2 splits é and gives 1.
        return split ? start : maxBytes;
    }
    return maxBytes;
}

std::optional<ControlCharacter> FindControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C0 controls and DEL are single bytes whose value is their code point; a C1 control is
        // reported at its C2 lead byte, with the second byte as its code point.
        if (byte < 0x20 || byte == 0x7F) return ControlCharacter{i, byte};
        // In well-formed UTF-8 a C1 control is 0xC2 followed by 0x80 to 0x9F.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return ControlCharacter{i, static_cast<unsigned char>(text[i + 1])};
    }
    return std::nullopt;
}

bool HasControlCharacter(std::string_view text) {
    return FindControlCharacter(text).has_value();
}
