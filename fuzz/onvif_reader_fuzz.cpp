// The WS-Discovery reader (ReadDiscoveryMessage) on any datagram: what it gives is bounded and
// clean (counts within their limits, every text strict UTF-8 without C0, DEL or C1 controls, the
// host a strict IPv4 address taken from one of the XAddrs, a port with every host), and the
// Hello camsim writes for a camera named by the input reads back with that very name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/text_codec.h"
#include "fuzz_check.h"
#include "net/address_text.h"
#include "onvif/onvif_reader.h"
#include "onvif_messages.h"

namespace {

bool Clean(std::string_view text, std::size_t limit) {
    return text.size() <= limit && IsStrictUtf8(text) && !HasControlCharacter(text);
}

void CheckDevice(const OnvifDevice& device) {
    FUZZ_CHECK(!device.endpoint.empty() && Clean(device.endpoint, kOnvifMaxField));
    FUZZ_CHECK(device.xaddrs.size() <= kOnvifMaxXAddrs);
    FUZZ_CHECK(device.scopes.size() <= kOnvifMaxScopes);
    for (const auto& list : {device.xaddrs, device.scopes})
        for (const std::string& item : list)
            FUZZ_CHECK(!item.empty() && Clean(item, kOnvifMaxField));
    for (const std::string* text : {&device.name, &device.hardware, &device.location})
        FUZZ_CHECK(Clean(*text, 128));
    if (device.host.empty()) {
        FUZZ_CHECK(device.port == 0);
        return;
    }
    FUZZ_CHECK(device.port != 0);
    const auto address = ParseAddressText(device.host);
    FUZZ_CHECK(address && FormatAddress(*address) == device.host);
    bool fromAnXAddr = false;
    for (const std::string& url : device.xaddrs) {
        std::string host;
        std::uint16_t port = 0;
        if (XAddrIpv4(url, host, port)) {
            fromAnXAddr = host == device.host && port == device.port;
            break;
        }
    }
    FUZZ_CHECK(fromAnXAddr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const char> datagram(reinterpret_cast<const char*>(data), size);
    if (const auto message = ReadDiscoveryMessage(datagram)) {
        FUZZ_CHECK(message->devices.size() <= kOnvifMaxMatches);
        FUZZ_CHECK(Clean(message->messageId, kOnvifMaxField));
        FUZZ_CHECK(Clean(message->relatesTo, kOnvifMaxField));
        if (message->kind == DiscoveryKind::kHello || message->kind == DiscoveryKind::kBye)
            FUZZ_CHECK(message->devices.size() == 1);
        for (const OnvifDevice& device : message->devices) CheckDevice(device);
    }

    // A camera named by the input's first bytes, as camsim takes names (40 bytes of text).
    const std::string name(datagram.data(), std::min<std::size_t>(size, 40));
    if (!name.empty() && Clean(name, 40)) {
        camsim::CameraSettings camera;
        camera.id = "FUZZ1";
        camera.name = name;
        camera.ip = "10.77.1.1";
        const std::string hello = camsim::OnvifHello(camera);
        const auto read = ReadDiscoveryMessage(std::span(hello.data(), hello.size()));
        FUZZ_CHECK(read && read->kind == DiscoveryKind::kHello);
        FUZZ_CHECK(read->devices[0].name == name);
        FUZZ_CHECK(read->devices[0].host == "10.77.1.1" && read->devices[0].port == 80);
    }
    return 0;
}
