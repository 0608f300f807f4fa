#pragma once
// What the device list takes from ONVIF devices: the WS-Discovery messages (SOAP over UDP
// 239.255.255.250:3702) that announce, describe and withdraw them, read into plain values.
// The reading refuses anything it cannot read safely (onvif_reader.h); these values are
// already bounded and valid UTF-8.

#include <cstdint>
#include <string>
#include <vector>

// One ONVIF device as a ProbeMatch or a Hello describes it (a Bye carries the endpoint only).
struct OnvifDevice {
    // wsa:EndpointReference/Address: the device's lasting identity, usually "urn:uuid:...".
    std::string endpoint;
    // Every XAddr as sent (the device's service URLs), IPv6 ones included.
    std::vector<std::string> xaddrs;
    // Host and port of the first XAddr with an IPv4 host; empty host and port 0 when none.
    std::string host;
    std::uint16_t port = 0;
    // The Types, each as its namespace URI and local name in one text ("{URI}Local"), whatever
    // prefix the sender used; a type whose prefix is not declared keeps an empty URI ("{}Local").
    std::vector<std::string> types;
    // Every scope URI as sent.
    std::vector<std::string> scopes;
    // The onvif://www.onvif.org/name/, /hardware/ and /location/ scopes, percent-decoded; empty
    // when missing or not valid UTF-8.
    std::string name;
    std::string hardware;
    std::string location;
    std::uint32_t metadataVersion = 0;
};

enum class DiscoveryKind {
    kProbe,  // another host's search (the simulator answers it; the wizard ignores it)
    kProbeMatches,
    kHello,
    kBye,
};

struct DiscoveryMessage {
    DiscoveryKind kind = DiscoveryKind::kHello;
    std::string messageId;  // wsa:MessageID
    std::string relatesTo;  // wsa:RelatesTo: for ProbeMatches, the MessageID of the probe
    // ProbeMatches: one per match (possibly none); Hello and Bye: exactly one.
    std::vector<OnvifDevice> devices;
    // Probe: the local names of the types asked for (NetworkVideoTransmitter, Device, ...).
    std::vector<std::string> probeTypes;
};

// Whether the device is a network video device, the only kind the device list shows: its Types
// name the ONVIF NetworkVideoTransmitter, or the ONVIF Device together with an XAddr whose path
// starts with /onvif/. A host announcing itself for network browsing (Types wsdp:Device
// pub:Computer), a printer or a device without Types is none.
bool IsNetworkVideoDevice(const OnvifDevice& device);

// The scope value after `prefix` ("onvif://www.onvif.org/name/"), percent-decoded; empty when
// no scope has that prefix or its value does not decode to valid UTF-8 without control
// characters.
std::string ScopeValue(const std::vector<std::string>& scopes, const std::string& prefix);

// The IPv4 host and port of an http:// or https:// XAddr (port 80 or 443 when it names
// none); false for an IPv6 or named host, user information, or a port outside 1-65535.
bool XAddrIpv4(const std::string& url, std::string& host, std::uint16_t& port);
