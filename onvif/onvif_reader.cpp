/*
 * Turns one datagram into a DiscoveryMessage in layers. ReadDiscoveryMessage loads the document
 * within fixed bounds and takes the Envelope, the Header and the first element of the Body.
 * ReadDevice reads a ProbeMatch, Hello or Bye element into an OnvifDevice, and Field and List read
 * its texts within the kOnvifMax bounds. Elements are matched by local name and one of the URIs in
 * kDiscovery, kAddressing or kSoapEnvelopes. A list, an endpoint or a match that fails refuses the
 * whole message.
 */
#include "onvif/onvif_reader.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "onvif/soap_xml.h"
#include "onvif/xml_bounds.h"

namespace {

constexpr std::array<std::string_view, 2> kDiscovery = {
    "http://schemas.xmlsoap.org/ws/2005/04/discovery",
    "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01"};
constexpr std::array<std::string_view, 2> kAddressing = {
    "http://schemas.xmlsoap.org/ws/2004/08/addressing", "http://www.w3.org/2005/08/addressing"};

std::optional<std::string> Field(pugi::xml_node node) {
    return FieldText(node, kOnvifMaxField, kOnvifMaxListText);
}

// A whitespace-separated list (XAddrs, Scopes, Types): nothing when too long, with too many
// items or an item that is not clean.
std::optional<std::vector<std::string>> List(pugi::xml_node node, std::size_t maxItems) {
    const auto whole = ElementText(node, kOnvifMaxListText);
    if (!whole) return std::nullopt;
    const std::string_view text = *whole;
    std::vector<std::string> items;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        const std::string_view item = text.substr(at, end - at);
        // The count is checked before the item is added, so at most maxItems are kept and one more
        // refuses the list: a 17th XAddr fails against kOnvifMaxXAddrs 16.
        if (items.size() == maxItems || !CleanText(item, kOnvifMaxField)) return std::nullopt;
        items.emplace_back(item);
        at = end;
    }
    return items;
}

std::optional<OnvifDevice> ReadDevice(pugi::xml_node item) {
    OnvifDevice device;
    const pugi::xml_node reference = ChildElement(item, kAddressing, "EndpointReference");
    const auto endpoint = Field(ChildElement(reference, kAddressing, "Address"));
    // Without a non-empty endpoint address the device is refused, and with it its message.
    if (!endpoint || endpoint->empty()) return std::nullopt;
    device.endpoint = *endpoint;
    if (const pugi::xml_node node = ChildElement(item, kDiscovery, "XAddrs")) {
        auto xaddrs = List(node, kOnvifMaxXAddrs);
        if (!xaddrs) return std::nullopt;
        device.xaddrs = std::move(*xaddrs);
    }
    if (const pugi::xml_node node = ChildElement(item, kDiscovery, "Types")) {
        auto types = List(node, kOnvifMaxScopes);
        if (!types) return std::nullopt;
        // Each type becomes "{URI}Local", its prefix resolved at the Types element, so any prefix
        // bound to the ONVIF URI compares equal in IsNetworkVideoDevice.
        for (const std::string& type : *types)
            device.types.push_back("{" + std::string(NamespaceAt(node, XmlPrefix(type))) + "}" +
                                   std::string(XmlLocalName(type)));
    }
    if (const pugi::xml_node node = ChildElement(item, kDiscovery, "Scopes")) {
        auto scopes = List(node, kOnvifMaxScopes);
        if (!scopes) return std::nullopt;
        device.scopes = std::move(*scopes);
    }
    // Host and port come from the first XAddr that XAddrIpv4 reads; with none they stay empty and
    // 0.
    for (const std::string& url : device.xaddrs)
        if (XAddrIpv4(url, device.host, device.port)) break;
    device.name = ScopeValue(device.scopes, "onvif://www.onvif.org/name/");
    device.hardware = ScopeValue(device.scopes, "onvif://www.onvif.org/hardware/");
    device.location = ScopeValue(device.scopes, "onvif://www.onvif.org/location/");
    const std::string versionText =
        ElementText(ChildElement(item, kDiscovery, "MetadataVersion"), kOnvifMaxField).value_or("");
    const std::string_view version = TrimXmlSpace(versionText);
    std::uint32_t number = 0;
    // The version must be a whole unsigned 32-bit decimal after trimming: " 7 " gives 7, while
    // "7a", "-1", "4294967296" or a missing element leave 0 rather than refusing the device.
    if (!version.empty()) {
        const auto [end, error] =
            std::from_chars(version.data(), version.data() + version.size(), number);
        if (error == std::errc() && end == version.data() + version.size())
            device.metadataVersion = number;
    }
    return device;
}

}  // namespace

std::optional<DiscoveryMessage> ReadDiscoveryMessage(std::span<const char> datagram) {
    if (datagram.empty() || datagram.size() > kOnvifMaxDatagram) return std::nullopt;
    pugi::xml_document document;
    if (!LoadBoundedXml(document, std::string_view(datagram.data(), datagram.size()),
                        {kOnvifMaxDepth, kOnvifMaxElements, kOnvifMaxAttributes}))
        return std::nullopt;

    const pugi::xml_node envelope = document.document_element();
    if (!IsElement(envelope, kSoapEnvelopes, "Envelope")) return std::nullopt;
    const pugi::xml_node header = ChildElement(envelope, kSoapEnvelopes, "Header");
    const pugi::xml_node body = ChildElement(envelope, kSoapEnvelopes, "Body");
    pugi::xml_node content;
    // The first element child of Body is the message; text and comments before it are passed over.
    for (pugi::xml_node child : body.children())
        if (child.type() == pugi::node_element) {
            content = child;
            break;
        }

    DiscoveryMessage message;
    const auto messageId = Field(ChildElement(header, kAddressing, "MessageID"));
    const auto relatesTo = Field(ChildElement(header, kAddressing, "RelatesTo"));
    // A refused MessageID or RelatesTo refuses the message before its kind is looked at.
    if (!messageId || !relatesTo) return std::nullopt;
    message.messageId = *messageId;
    message.relatesTo = *relatesTo;

    if (IsElement(content, kDiscovery, "Probe")) {
        message.kind = DiscoveryKind::kProbe;
        if (const pugi::xml_node types = ChildElement(content, kDiscovery, "Types")) {
            auto names = List(types, kOnvifMaxScopes);
            if (!names) return std::nullopt;
            for (const std::string& name : *names)
                message.probeTypes.emplace_back(XmlLocalName(name));
        }
        return message;
    }
    if (IsElement(content, kDiscovery, "ProbeMatches")) {
        message.kind = DiscoveryKind::kProbeMatches;
        for (pugi::xml_node match : content.children()) {
            // Other children are skipped; a 33rd ProbeMatch, or any match that does not read,
            // refuses the whole message, so no partial list is passed on.
            if (!IsElement(match, kDiscovery, "ProbeMatch")) continue;
            if (message.devices.size() == kOnvifMaxMatches) return std::nullopt;
            auto device = ReadDevice(match);
            if (!device) return std::nullopt;
            message.devices.push_back(std::move(*device));
        }
        return message;
    }
    if (IsElement(content, kDiscovery, "Hello") || IsElement(content, kDiscovery, "Bye")) {
        message.kind =
            XmlLocalName(content.name()) == "Hello" ? DiscoveryKind::kHello : DiscoveryKind::kBye;
        auto device = ReadDevice(content);
        if (!device) return std::nullopt;
        message.devices.push_back(std::move(*device));
        return message;
    }
    return std::nullopt;
}
