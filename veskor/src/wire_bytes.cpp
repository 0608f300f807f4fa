/*
 * Big-endian integer and fixed-width text codecs for datagrams. ByteWriter appends to its vector:
 * U32 writes two U16s, and each U16 writes two U8s, so the high byte always comes first. Every
 * ByteReader read goes through Take. Once a read fails, every later Take fails too and returns an
 * empty span, so the typed reads yield zeros or empty strings and a decoder only needs to check
 * Ok() at the end.
 */
#include "wire_bytes.h"

#include <algorithm>
#include <cstring>

namespace veskor::wire {

void ByteWriter::U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value >> 8));
    U8(static_cast<std::uint8_t>(value));
}

void ByteWriter::U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    U16(static_cast<std::uint16_t>(value));
}

void ByteWriter::Bytes(std::span<const std::uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::Text(std::string_view text, std::size_t width) {
    // The text is cut to width - 1 bytes so that the field always ends in zero, and a width of 0
    // writes nothing. For example, "abc" at width 5 becomes 'a' 'b' 'c' 0 0.
    const std::size_t length = std::min(text.size(), width == 0 ? 0 : width - 1);
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<long>(length));
    Zeros(width - length);
}

void ByteWriter::PatchU16(std::size_t offset, std::uint16_t value) {
    m_bytes.at(offset) = static_cast<std::uint8_t>(value >> 8);
    m_bytes.at(offset + 1) = static_cast<std::uint8_t>(value);
}

std::span<const std::uint8_t> ByteReader::Take(std::size_t count) {
    // m_position never passes the end, because it only advances on a successful take. Comparing
    // against the remaining count cannot overflow the way m_position + count could.
    if (!m_ok || count > m_bytes.size() - m_position) {
        m_ok = false;
        return {};
    }
    auto taken = m_bytes.subspan(m_position, count);
    m_position += count;
    return taken;
}

std::uint8_t ByteReader::U8() {
    auto bytes = Take(1);
    return bytes.empty() ? 0 : bytes[0];
}

std::uint16_t ByteReader::U16() {
    auto bytes = Take(2);
    return bytes.empty() ? 0 : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t ByteReader::U32() {
    auto bytes = Take(4);
    if (bytes.empty()) return 0;
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

void ByteReader::Bytes(std::uint8_t* out, std::size_t count) {
    auto bytes = Take(count);
    if (bytes.empty()) {
        std::memset(out, 0, count);
    } else {
        std::memcpy(out, bytes.data(), count);
    }
}

std::string ByteReader::Text(std::size_t width) {
    auto bytes = Take(width);
    if (bytes.empty()) return {};
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    // The search stops at width, so it never reads past the field.
    const std::size_t length = ::strnlen(begin, width);
    // Every sender leaves a zero in a text field: one without is not ours to guess at.
    if (length == width) {
        m_ok = false;
        return {};
    }
    return std::string(begin, length);
}

void ByteReader::TextInto(char* out, std::size_t width) {
    // Clearing first leaves out all zeros when the read fails. out must hold width bytes, and a
    // text that is read is always shorter than width, so a zero stays inside the field.
    std::memset(out, 0, width);
    const std::string text = Text(width);
    std::memcpy(out, text.data(), text.size());
}

void ByteReader::Skip(std::size_t count) {
    // Skipping past the end fails the reader just as a read would.
    Take(count);
}

}  // namespace veskor::wire
