#pragma once
// Reads an answer of an ONVIF device service (a SOAP envelope in an HTTP body) into plain values:
// the response's values, or the fault. The answer is outside input: it is loaded under the same
// bounds as a WS-Discovery message (onvif/bounded_xml.h) and every value is checked (addresses
// strict dotted IPv4, prefixes 0..32, ports 1..65535, texts short and clean); an answer with a
// value that fails its check is unreadable as a whole. IPv6 parts are ignored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kOnvifMaxAnswer = 256 * 1024;
constexpr std::size_t kOnvifMaxAnswerDepth = 32;
constexpr std::size_t kOnvifMaxAnswerElements = 4096;
constexpr std::size_t kOnvifMaxAnswerAttributes = 8192;
constexpr std::size_t kOnvifMaxValue = 1024;  // one text value, one scope
constexpr std::size_t kOnvifMaxReason = 256;  // a fault's reason as given to the caller
constexpr std::size_t kOnvifMaxListed = 64;   // interfaces, gateways, protocols, ports, scopes

struct OnvifDeviceInformation {
    std::string manufacturer;
    std::string model;
    std::string firmwareVersion;
    std::string serialNumber;
    std::string hardwareId;
};

struct OnvifInterface {
    std::string token;  // the attribute `token`: names the interface in a set
    bool enabled = false;
    std::string hwAddress;  // tt:Info/tt:HwAddress as sent
    bool ipv4Enabled = false;
    bool dhcp = false;        // tt:IPv4/tt:Config/tt:DHCP
    std::string address;      // the first tt:Manual address; empty when none
    int prefixLength = -1;    // of `address`; -1 when none
    std::string dhcpAddress;  // tt:FromDHCP, the address the device has from DHCP
    int dhcpPrefixLength = -1;
};

struct OnvifProtocol {
    std::string name;  // HTTP, HTTPS, RTSP
    bool enabled = false;
    std::vector<std::uint16_t> ports;
};

struct OnvifScope {
    bool fixed = false;  // tt:ScopeDef Fixed; Configurable otherwise
    std::string uri;
};

struct OnvifFault {
    std::string code;                   // local name of s:Code/s:Value (Sender, Receiver, ...)
    std::vector<std::string> subcodes;  // local names of the nested s:Subcode/s:Value
    std::string reason;  // the first s:Reason/s:Text, cut to kOnvifMaxReason, controls as spaces
    bool NotAuthorized() const;
};

enum class OnvifAnswerKind { kUnreadable, kFault, kResponse };

// What one answer says. Only the fields of the response named in `response` are filled.
struct OnvifAnswer {
    OnvifAnswerKind kind = OnvifAnswerKind::kUnreadable;
    std::string response;  // local name of the body's device service element (...Response)
    OnvifFault fault;
    std::optional<std::int64_t> deviceUtc;  // GetSystemDateAndTime: seconds since 1970, UTC
    OnvifDeviceInformation information;
    std::vector<OnvifInterface> interfaces;
    std::vector<std::string> gateways;  // IPv4 only
    std::vector<OnvifProtocol> protocols;
    bool hostnameFromDhcp = false;
    std::string hostname;
    std::vector<OnvifScope> scopes;
    bool rebootNeeded = false;  // SetNetworkInterfaces
    std::string message;        // SystemReboot
};

OnvifAnswer ReadOnvifAnswer(std::string_view text);
