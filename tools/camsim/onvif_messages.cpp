/*
 * Builds the WS-Discovery messages a simulated ONVIF camera sends, each as a complete SOAP 1.2
 * envelope text. Description joins the endpoint address, the device types, the scopes from Scopes
 * and the service address from XAddrs; ProbeMatch and Hello carry it, while Bye carries only the
 * endpoint address. Envelope adds a WS-Addressing header with a fresh MessageID, the recipient and
 * the discovery action, plus RelatesTo for a probe answer. Each camera's endpoint comes from
 * hashing its id, so it stays the same from run to run.
 */
#include "onvif_messages.h"

#include <cstdint>
#include <cstdio>

#include "base/text_escape.h"
#include "onvif/onvif_message.h"
#include "onvif/onvif_probe.h"

namespace camsim {

namespace {

// 64-bit FNV-1a over the bytes of text, starting from seed: each byte is XORed in and then
// multiplied by the FNV prime, with unsigned wraparound.
std::uint64_t Fnv1a(const std::string& text, std::uint64_t seed) {
    std::uint64_t hash = seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Scopes(const CameraSettings& camera) {
    std::string scopes =
        "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming "
        "onvif://www.onvif.org/name/" +
        PercentEncode(camera.name) + " onvif://www.onvif.org/hardware/" + kOnvifHardware;
    // The name sits inside a scope URI, so it is percent-encoded; the extra scopes are taken whole
    // and only markup-escaped.
    for (const std::string& scope : camera.scopes) scopes += " " + MarkupEscape(scope);
    return scopes;
}

std::string XAddrs(const CameraSettings& camera) {
    // Built from the camera's current address and port on each call; the path matches
    // kOnvifDevicePath and must change with it.
    return "http://" + camera.ip + ":" + std::to_string(camera.port) + "/onvif/device_service";
}

// The envelope around `body`; every text put in comes from the camera's own settings, with the
// name percent-encoded, and the probe's id as read (valid UTF-8 without control characters),
// which is escaped.
std::string Envelope(const std::string& action, const std::string& relatesTo, const std::string& to,
                     const std::string& body) {
    std::string header = "<a:MessageID>" + NewMessageId() + "</a:MessageID>";
    // Only the probe answer relates to an earlier message; Hello and Bye pass an empty text and
    // get no RelatesTo.
    if (!relatesTo.empty()) header += "<a:RelatesTo>" + relatesTo + "</a:RelatesTo>";
    header += "<a:To>" + to + "</a:To><a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/" +
              action + "</a:Action>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" xmlns:dn="http://www.onvif.org/ver10/network/wsdl" xmlns:tds="http://www.onvif.org/ver10/device/wsdl">
<s:Header>)" +
           header + "</s:Header>\n<s:Body>" + body + "</s:Body>\n</s:Envelope>\n";
}

std::string Description(const CameraSettings& camera) {
    return "<a:EndpointReference><a:Address>" + OnvifEndpoint(camera) +
           "</a:Address></a:EndpointReference><d:Types>dn:NetworkVideoTransmitter "
           "tds:Device</d:Types><d:Scopes>" +
           Scopes(camera) + "</d:Scopes><d:XAddrs>" + XAddrs(camera) +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>";
}

constexpr const char* kAnonymous =
    "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
constexpr const char* kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";

}  // namespace

std::string OnvifEndpoint(const CameraSettings& camera) {
    // Two chained passes, the second seeded with the first hash, give 128 bits, of which the UUID
    // uses 120. The same id always yields the same endpoint, so cameras that share an id share it.
    const std::uint64_t a = Fnv1a(camera.id, 14695981039346656037ull);
    const std::uint64_t b = Fnv1a(camera.id, a);
    char text[64];
    // Laid out as 8-4-4-4-12 hex digits with the version digit fixed at 4 and the variant digit at
    // 8; the 45 characters fit the 64-byte buffer.
    std::snprintf(text, sizeof text, "urn:uuid:%08x-%04x-4%03x-8%03x-%012llx",
                  static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xffff),
                  static_cast<unsigned>(a & 0xfff), static_cast<unsigned>((b >> 48) & 0xfff),
                  static_cast<unsigned long long>(b & 0xffffffffffffull));
    return text;
}

std::string OnvifProbeMatches(const CameraSettings& camera, const std::string& probeId) {
    return Envelope("ProbeMatches", MarkupEscape(probeId), kAnonymous,
                    "<d:ProbeMatches><d:ProbeMatch>" + Description(camera) +
                        "</d:ProbeMatch></d:ProbeMatches>");
}

std::string OnvifHello(const CameraSettings& camera) {
    return Envelope("Hello", "", kDiscoveryTo, "<d:Hello>" + Description(camera) + "</d:Hello>");
}

std::string OnvifBye(const CameraSettings& camera) {
    return Envelope("Bye", "", kDiscoveryTo,
                    "<d:Bye><a:EndpointReference><a:Address>" + OnvifEndpoint(camera) +
                        "</a:Address></a:EndpointReference></d:Bye>");
}

}  // namespace camsim
