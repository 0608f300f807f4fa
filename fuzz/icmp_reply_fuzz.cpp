// The echo reply matcher: the first four bytes of the input are the identifier and sequence of
// the request, the rest is a received packet. Only the reply to this very request counts, an
// IPv4 header in front is skipped by its own length and never read past the packet, and the
// request itself (which a raw socket also receives) is never taken for its reply.

#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "net/icmp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const auto sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    // A copy of exactly the packet's size, so a read past its end is reported.
    const std::vector<std::uint8_t> packet(data + 4, data + size);
    const std::uint8_t* bytes = packet.data();
    const std::size_t length = packet.size();

    const bool icmpMatch = IsEchoReplyTo(bytes, length, false, identifier, sequence);
    if (icmpMatch) {
        FUZZ_CHECK(!IsEchoReplyTo(bytes, length, false, identifier ^ 1, sequence));
        FUZZ_CHECK(!IsEchoReplyTo(bytes, length, false, identifier, sequence ^ 1));
    }

    const std::size_t ipHeaderSize = length ? (bytes[0] & 0x0F) * 4u : 0;
    const bool headerFits = length >= 20 && ipHeaderSize >= 20 && ipHeaderSize <= length;
    const bool rawMatch = IsEchoReplyTo(bytes, length, true, identifier, sequence);
    FUZZ_CHECK(rawMatch == (headerFits && IsEchoReplyTo(bytes + ipHeaderSize, length - ipHeaderSize,
                                                        false, identifier, sequence)));

    auto request = BuildEchoRequest(identifier, sequence);
    FUZZ_CHECK(!IsEchoReplyTo(request.data(), request.size(), false, identifier, sequence));
    request[0] = 0;  // the same bytes as a reply
    FUZZ_CHECK(IsEchoReplyTo(request.data(), request.size(), false, identifier, sequence));
    return 0;
}
