/*
 * Checks the ICMP echo request layout and checksum, and that IsEchoReplyTo accepts only a reply
 * carrying this identifier and sequence with the request's payload and code, with or without a
 * leading IPv4 header. Replies are made by taking a built request and changing its type byte, and
 * WithIpHeader puts a header of a chosen length in front.
 */
#include "net/icmp_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> Reply(std::uint16_t identifier, std::uint16_t sequence) {
    auto packet = BuildEchoRequest(identifier, sequence);
    // Only the type changes, from 8 to 0; identifier, sequence, payload and checksum bytes stay as
    // built.
    packet[0] = 0;  // echo reply
    return {packet.begin(), packet.end()};
}

std::vector<std::uint8_t> WithIpHeader(std::vector<std::uint8_t> icmp, int headerWords) {
    std::vector<std::uint8_t> packet(headerWords * 4, 0);
    // The high nibble 4 marks IPv4 and the low nibble is the header length in 32-bit words: 5
    // gives 0x45 and 20 bytes, 6 gives 24 bytes with room for options.
    packet[0] = static_cast<std::uint8_t>(0x40 | headerWords);
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

TEST(EchoRequest, CarriesPingWithAValidChecksum) {
    const auto request = BuildEchoRequest(0x1234, 0xBEEF);
    EXPECT_EQ(request[0], 8);
    // Byte 4 is the identifier's high byte and byte 7 the sequence's low byte, so both fields are
    // big-endian.
    EXPECT_EQ(request[4], 0x12);
    EXPECT_EQ(request[7], 0xEF);
    EXPECT_EQ(std::string(request.begin() + 8, request.end()), "ping");
    std::uint32_t sum = 0;
    // Adds the packet as big-endian 16-bit words and folds the carries back in; with a valid
    // checksum the total is 0xFFFF. The 12 bytes here, 8 of header and 4 of payload, make an even
    // count, so i + 1 stays in range.
    for (std::size_t i = 0; i < request.size(); i += 2) sum += request[i] << 8 | request[i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
}

TEST(EchoReply, OnlyTheAnswerToThisRequestCounts) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packet;
        bool withIpHeader;
        bool matches;
    };
    auto request = BuildEchoRequest(7, 42);
    auto wrongPayload = Reply(7, 42);
    wrongPayload[8] = 'P';
    auto wrongCode = Reply(7, 42);
    wrongCode[1] = 1;
    auto truncated = Reply(7, 42);
    truncated.pop_back();
    // The packet that claims more starts with 0x4F, a 15-word or 60-byte header, but only 24 bytes
    // arrived.
    const Case cases[] = {
        {"the answer", Reply(7, 42), false, true},
        {"the answer behind an IP header", WithIpHeader(Reply(7, 42), 5), true, true},
        {"the answer behind IP options", WithIpHeader(Reply(7, 42), 6), true, true},
        {"an earlier request's late answer", Reply(7, 41), false, false},
        {"another program's answer", Reply(8, 42), true, false},
        {"our own request looped back", {request.begin(), request.end()}, false, false},
        {"other payload", wrongPayload, false, false},
        {"other code", wrongCode, false, false},
        {"cut short", truncated, false, false},
        {"an IP packet read as bare ICMP", WithIpHeader(Reply(7, 42), 5), false, false},
        {"IP header claims more than arrived",
         {0x4F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true,
         false},
        {"empty", {}, true, false},
    };
    for (const Case& c : cases) {
        // withIpHeader says whether the buffer starts with an IP header to skip; 7 and 42 are the
        // identifier and sequence the reply must carry.
        EXPECT_EQ(IsEchoReplyTo(c.packet.data(), c.packet.size(), c.withIpHeader, 7, 42), c.matches)
            << c.what;
    }
}

}  // namespace
