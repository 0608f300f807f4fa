/*
 * Builds the 12-byte echo request and checks replies byte by byte, with 16-bit fields in network
 * byte order as the ICMP header lays them out.
 */
#include "net/icmp_packet.h"

#include <cstring>

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
// A reply must carry this payload back, which IsEchoReplyTo compares.
constexpr std::uint8_t kPayload[4] = {'p', 'i', 'n', 'g'};

std::uint16_t ReadBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void WriteBigEndian16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}

// The one's-complement sum of 16-bit words with carries folded back in: a sum of 0x12345 folds to
// 0x2346 and gives the checksum 0xDCB9. An odd last byte counts as the high byte of a word.
std::uint16_t InternetChecksum(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += ReadBigEndian16(bytes + i);
    if (length % 2) sum += static_cast<std::uint32_t>(bytes[length - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

}  // namespace

std::array<std::uint8_t, kEchoRequestSize> BuildEchoRequest(std::uint16_t identifier,
                                                            std::uint16_t sequence) {
    // Zero-initialized, so the checksum field is 0 while the checksum is computed over the whole
    // request.
    std::array<std::uint8_t, kEchoRequestSize> request{};
    request[0] = kEchoRequest;
    WriteBigEndian16(&request[4], identifier);
    WriteBigEndian16(&request[6], sequence);
    std::memcpy(&request[kIcmpHeaderSize], kPayload, sizeof kPayload);
    WriteBigEndian16(&request[2], InternetChecksum(request.data(), request.size()));
    return request;
}

bool IsEchoReplyTo(const std::uint8_t* packet, std::size_t length, bool withIpHeader,
                   std::uint16_t identifier, std::uint16_t sequence) {
    if (withIpHeader) {
        if (length < 20) return false;
        // The low nibble of the first byte counts 32-bit words: 0x45 gives a 20-byte header.
        const std::size_t ipHeaderSize = (packet[0] & 0x0F) * 4u;
        if (ipHeaderSize < 20 || ipHeaderSize > length) return false;
        packet += ipHeaderSize;
        length -= ipHeaderSize;
    }
    if (length < kEchoRequestSize) return false;
    return packet[0] == kEchoReply && packet[1] == 0 && ReadBigEndian16(packet + 4) == identifier &&
           ReadBigEndian16(packet + 6) == sequence &&
           std::memcmp(packet + kIcmpHeaderSize, kPayload, sizeof kPayload) == 0;
}
