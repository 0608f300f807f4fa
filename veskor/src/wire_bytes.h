#pragma once
// Byte readers and writers for the wire format: every integer big-endian, every text field a
// fixed width padded with zero bytes. Datagrams are never read by laying a struct over them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskor::wire {

class ByteWriter {
public:
    void U8(std::uint8_t value) { m_bytes.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void Bytes(std::span<const std::uint8_t> bytes);
    // Writes text padded with zero bytes to width; text must be shorter than width, so that the
    // field always holds a terminating zero.
    void Text(std::string_view text, std::size_t width);
    void Zeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // Overwrites the 16-bit value at offset (for a length written before its content).
    void PatchU16(std::size_t offset, std::uint16_t value);

    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads from a span; a read past the end marks the reader failed and yields zeros, so a decoder
// reads on and checks Ok() once at the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    // Copies count bytes to out (zeros when they are not there).
    void Bytes(std::uint8_t* out, std::size_t count);
    // Reads a text field of width bytes: the bytes before the first zero byte. A field without
    // a zero byte marks the reader failed.
    std::string Text(std::size_t width);
    // Reads a text field into a char array of the same width, zero-padded and always
    // terminated within the field.
    void TextInto(char* out, std::size_t width);
    void Skip(std::size_t count);

    bool Ok() const { return m_ok; }
    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_ok ? m_bytes.size() - m_position : 0; }

private:
    std::span<const std::uint8_t> Take(std::size_t count);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_ok = true;
};

}  // namespace veskor::wire
