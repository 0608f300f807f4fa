#include "onvif/onvif_reader.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "base/text_codec.h"
#include "onvif/xml_bounds.h"

namespace {

constexpr std::array<std::string_view, 2> kSoap = {"http://www.w3.org/2003/05/soap-envelope",
                                                   "http://schemas.xmlsoap.org/soap/envelope/"};
constexpr std::array<std::string_view, 2> kDiscovery = {
    "http://schemas.xmlsoap.org/ws/2005/04/discovery",
    "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01"};
constexpr std::array<std::string_view, 2> kAddressing = {
    "http://schemas.xmlsoap.org/ws/2004/08/addressing", "http://www.w3.org/2005/08/addressing"};

std::string_view LocalName(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view Prefix(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

// The namespace URI that `prefix` stands for at `node`: the nearest declaration on the node or
// an ancestor (the depth is bounded, so is this walk).
std::string_view NamespaceAt(pugi::xml_node node, std::string_view prefix) {
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (; node && node.type() == pugi::node_element; node = node.parent()) {
        if (const pugi::xml_attribute a = node.attribute(attribute.c_str())) return a.value();
    }
    return {};
}

template <std::size_t N>
bool Is(pugi::xml_node node, const std::array<std::string_view, N>& uris, std::string_view name) {
    if (node.type() != pugi::node_element || LocalName(node.name()) != name) return false;
    const std::string_view uri = NamespaceAt(node, Prefix(node.name()));
    for (std::string_view u : uris)
        if (u == uri) return true;
    return false;
}

template <std::size_t N>
pugi::xml_node Child(pugi::xml_node parent, const std::array<std::string_view, N>& uris,
                     std::string_view name) {
    for (pugi::xml_node child : parent.children())
        if (Is(child, uris, name)) return child;
    return {};
}

std::string_view TrimXmlSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Field texts must be short, well-formed UTF-8 and free of control characters (a character
// reference can put any of them in).
bool CleanText(std::string_view text, std::size_t limit) {
    return text.size() <= limit && IsStrictUtf8(text) && !HasControlCharacter(text);
}

// The whole text of an element: every text and CDATA node, so that a comment or a CDATA
// section in the middle cannot make a field read as its first part only. Nothing when the text
// grows beyond `limit`.
std::optional<std::string> ElementText(pugi::xml_node node, std::size_t limit) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        text += child.value();
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

std::optional<std::string> Field(pugi::xml_node node) {
    const auto whole = ElementText(node, kOnvifMaxListText);
    if (!whole) return std::nullopt;
    const std::string_view text = TrimXmlSpace(*whole);
    if (!CleanText(text, kOnvifMaxField)) return std::nullopt;
    return std::string(text);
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
        if (items.size() == maxItems || !CleanText(item, kOnvifMaxField)) return std::nullopt;
        items.emplace_back(item);
        at = end;
    }
    return items;
}

std::optional<OnvifDevice> ReadDevice(pugi::xml_node item) {
    OnvifDevice device;
    const pugi::xml_node reference = Child(item, kAddressing, "EndpointReference");
    const auto endpoint = Field(Child(reference, kAddressing, "Address"));
    if (!endpoint || endpoint->empty()) return std::nullopt;
    device.endpoint = *endpoint;
    if (const pugi::xml_node node = Child(item, kDiscovery, "XAddrs")) {
        auto xaddrs = List(node, kOnvifMaxXAddrs);
        if (!xaddrs) return std::nullopt;
        device.xaddrs = std::move(*xaddrs);
    }
    if (const pugi::xml_node node = Child(item, kDiscovery, "Types")) {
        auto types = List(node, kOnvifMaxScopes);
        if (!types) return std::nullopt;
        for (const std::string& type : *types)
            device.types.push_back("{" + std::string(NamespaceAt(node, Prefix(type))) + "}" +
                                   std::string(LocalName(type)));
    }
    if (const pugi::xml_node node = Child(item, kDiscovery, "Scopes")) {
        auto scopes = List(node, kOnvifMaxScopes);
        if (!scopes) return std::nullopt;
        device.scopes = std::move(*scopes);
    }
    for (const std::string& url : device.xaddrs)
        if (XAddrIpv4(url, device.host, device.port)) break;
    device.name = ScopeValue(device.scopes, "onvif://www.onvif.org/name/");
    device.hardware = ScopeValue(device.scopes, "onvif://www.onvif.org/hardware/");
    device.location = ScopeValue(device.scopes, "onvif://www.onvif.org/location/");
    const std::string versionText =
        ElementText(Child(item, kDiscovery, "MetadataVersion"), kOnvifMaxField).value_or("");
    const std::string_view version = TrimXmlSpace(versionText);
    std::uint32_t number = 0;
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
    if (!Is(envelope, kSoap, "Envelope")) return std::nullopt;
    const pugi::xml_node header = Child(envelope, kSoap, "Header");
    const pugi::xml_node body = Child(envelope, kSoap, "Body");
    pugi::xml_node content;
    for (pugi::xml_node child : body.children())
        if (child.type() == pugi::node_element) {
            content = child;
            break;
        }

    DiscoveryMessage message;
    const auto messageId = Field(Child(header, kAddressing, "MessageID"));
    const auto relatesTo = Field(Child(header, kAddressing, "RelatesTo"));
    if (!messageId || !relatesTo) return std::nullopt;
    message.messageId = *messageId;
    message.relatesTo = *relatesTo;

    if (Is(content, kDiscovery, "Probe")) {
        message.kind = DiscoveryKind::kProbe;
        if (const pugi::xml_node types = Child(content, kDiscovery, "Types")) {
            auto names = List(types, kOnvifMaxScopes);
            if (!names) return std::nullopt;
            for (const std::string& name : *names) message.probeTypes.emplace_back(LocalName(name));
        }
        return message;
    }
    if (Is(content, kDiscovery, "ProbeMatches")) {
        message.kind = DiscoveryKind::kProbeMatches;
        for (pugi::xml_node match : content.children()) {
            if (!Is(match, kDiscovery, "ProbeMatch")) continue;
            if (message.devices.size() == kOnvifMaxMatches) return std::nullopt;
            auto device = ReadDevice(match);
            if (!device) return std::nullopt;
            message.devices.push_back(std::move(*device));
        }
        return message;
    }
    if (Is(content, kDiscovery, "Hello") || Is(content, kDiscovery, "Bye")) {
        message.kind =
            LocalName(content.name()) == "Hello" ? DiscoveryKind::kHello : DiscoveryKind::kBye;
        auto device = ReadDevice(content);
        if (!device) return std::nullopt;
        message.devices.push_back(std::move(*device));
        return message;
    }
    return std::nullopt;
}
