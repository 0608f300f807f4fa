// The device service's answer reader (ReadOnvifAnswer) on any document: what it gives is bounded
// and clean (every text strict UTF-8 without C0, DEL or C1 controls and within its limit, every
// address strict IPv4, prefixes 0..32, ports 1..65535, counts within their limits), and a
// fault's reason is cut and cleaned rather than refused.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_codec.h"
#include "fuzz_check.h"
#include "net/address_text.h"
#include "onvif/device_answer.h"

namespace {

// A text passes only when it is at most `limit` bytes long (size counts bytes, not characters), is
// strict UTF-8 and holds no control character; an empty text passes.
bool Clean(std::string_view text, std::size_t limit) {
    return text.size() <= limit && IsStrictUtf8(text) && !HasControlCharacter(text);
}

// An address and its prefix length come as a pair: an empty address must go with -1, and a present
// one must parse as an address with a prefix of at most 32.
void CheckAddress(const std::string& address, int prefixLength) {
    FUZZ_CHECK(address.empty() == (prefixLength == -1));
    FUZZ_CHECK(address.empty() || (ParseAddressText(address) && prefixLength <= 32));
}

// Checks an answer of kind kResponse: every text within kOnvifMaxValue bytes, and every list
// within kOnvifMaxListed entries before its items are checked one by one.
void CheckResponse(const OnvifAnswer& answer) {
    const OnvifDeviceInformation& info = answer.information;
    for (const std::string* text :
         {&answer.response, &answer.hostname, &answer.message, &info.manufacturer, &info.model,
          &info.firmwareVersion, &info.serialNumber, &info.hardwareId})
        FUZZ_CHECK(Clean(*text, kOnvifMaxValue));
    FUZZ_CHECK(answer.interfaces.size() <= kOnvifMaxListed);
    for (const OnvifInterface& item : answer.interfaces) {
        // An interface always has a token, while its hardware address may be empty.
        FUZZ_CHECK(!item.token.empty() && Clean(item.token, kOnvifMaxValue));
        FUZZ_CHECK(Clean(item.hwAddress, kOnvifMaxValue));
        CheckAddress(item.address, item.prefixLength);
        CheckAddress(item.dhcpAddress, item.dhcpPrefixLength);
    }
    FUZZ_CHECK(answer.gateways.size() <= kOnvifMaxListed);
    // Each gateway must parse as an address.
    for (const std::string& gateway : answer.gateways) FUZZ_CHECK(ParseAddressText(gateway));
    FUZZ_CHECK(answer.protocols.size() <= kOnvifMaxListed);
    for (const OnvifProtocol& protocol : answer.protocols) {
        FUZZ_CHECK(Clean(protocol.name, kOnvifMaxValue) &&
                   protocol.ports.size() <= kOnvifMaxListed);
        // Only 0 needs refusing here, since the 16-bit type already bounds a port at 65535.
        for (std::uint16_t port : protocol.ports) FUZZ_CHECK(port != 0);
    }
    FUZZ_CHECK(answer.scopes.size() <= kOnvifMaxListed);
    for (const OnvifScope& scope : answer.scopes)
        FUZZ_CHECK(!scope.uri.empty() && Clean(scope.uri, kOnvifMaxValue));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OnvifAnswer answer =
        ReadOnvifAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    // Each kind checks just the fields that kind fills.
    switch (answer.kind) {
        case OnvifAnswerKind::kResponse:
            CheckResponse(answer);
            break;
        case OnvifAnswerKind::kFault:
            // A fault's reason is held to its own limit, kOnvifMaxReason, rather than
            // kOnvifMaxValue.
            FUZZ_CHECK(Clean(answer.fault.reason, kOnvifMaxReason));
            FUZZ_CHECK(Clean(answer.fault.code, kOnvifMaxValue));
            for (const std::string& subcode : answer.fault.subcodes)
                FUZZ_CHECK(Clean(subcode, kOnvifMaxValue));
            break;
        case OnvifAnswerKind::kUnreadable:
            // An unreadable document must leave the response text and the interface list empty.
            FUZZ_CHECK(answer.response.empty() && answer.interfaces.empty());
            break;
    }
    return 0;
}
