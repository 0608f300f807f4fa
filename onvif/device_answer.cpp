/*
 * Turns the text of one device service answer into an OnvifAnswer. ReadOnvifAnswer checks the
 * size, the UTF-8 and the XML bounds, then finds the envelope's first body element. It sends that
 * element either to ReadFault or, for a device service ...Response, to ReadResponse, which
 * dispatches on the local name to one reader per operation. Each reader returns false on the first
 * value that fails its check, and ReadOnvifAnswer then throws the whole answer away; a missing
 * optional element is not a failure. Every list goes through Children, so no list grows past
 * kOnvifMaxListed entries.
 */
#include "onvif/device_answer.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <chrono>

#include "base/text_codec.h"
#include "net/address_text.h"
#include "onvif/soap_xml.h"
#include "onvif/xml_bounds.h"

namespace {

constexpr std::array<std::string_view, 1> kTds = {"http://www.onvif.org/ver10/device/wsdl"};
constexpr std::array<std::string_view, 1> kTt = {"http://www.onvif.org/ver10/schema"};

// The children `name` of `parent` in `uris`, or nothing when there are more than kOnvifMaxListed.
template <std::size_t N>
std::optional<std::vector<pugi::xml_node>> Children(pugi::xml_node parent,
                                                    const std::array<std::string_view, N>& uris,
                                                    std::string_view name) {
    // The check comes before the push, so exactly kOnvifMaxListed matches pass and the next one
    // fails the whole list. Children with other names or namespaces are skipped and not counted.
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : parent.children()) {
        if (!IsElement(child, uris, name)) continue;
        if (found.size() == kOnvifMaxListed) return std::nullopt;
        found.push_back(child);
    }
    return found;
}

std::optional<std::string> Text(pugi::xml_node node) {
    return FieldText(node, kOnvifMaxValue, kOnvifMaxValue + 256);
}

// A text that may be missing (then empty), but is clean when present.
bool ReadText(pugi::xml_node node, std::string& value) {
    if (!node) return true;
    // A missing node leaves `value` as the caller set it, while a present node whose text
    // FieldText refuses fails the read.
    auto text = Text(node);
    if (!text) return false;
    value = std::move(*text);
    return true;
}

// xs:boolean; `value` keeps its default when the element is missing.
bool ReadBool(pugi::xml_node node, bool& value) {
    if (!node) return true;
    const auto text = Text(node);
    if (!text) return false;
    // Only the four xs:boolean forms are taken. Anything else, such as "TRUE" or "yes", fails the
    // read rather than being guessed.
    if (*text == "true" || *text == "1") {
        value = true;
        return true;
    }
    if (*text == "false" || *text == "0") {
        value = false;
        return true;
    }
    return false;
}

// Decimal digits only, within [low, high].
std::optional<int> Number(pugi::xml_node node, int low, int high) {
    const auto text = Text(node);
    // Nine digits at most keep every accepted text inside int, since 999999999 is below 2^31, so
    // from_chars cannot overflow before the range test.
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // from_chars accepts a leading minus for int, hence the separate check. It refuses a plus sign
    // or leading space itself, and stop != end refuses trailing text such as "24x".
    if (error != std::errc() || stop != end || (*text)[0] == '-' || value < low || value > high)
        return std::nullopt;
    return value;
}

bool ReadAddress(pugi::xml_node node, std::string& address) {
    const auto text = Text(node);
    // The text is stored as sent, and only after it parses as a dotted IPv4 address.
    if (!text || !ParseAddressText(*text)) return false;
    address = *text;
    return true;
}

// tt:Manual or tt:FromDHCP: an address and its prefix length, both present and in bounds.
bool ReadPrefixedAddress(pugi::xml_node node, std::string& address, int& prefixLength) {
    if (!node) return true;
    // PrefixLength (0 to 32) and Address must both read for the node to count, and prefixLength is
    // set only after both have.
    const auto prefix = Number(ChildElement(node, kTt, "PrefixLength"), 0, 32);
    if (!prefix || !ReadAddress(ChildElement(node, kTt, "Address"), address)) return false;
    prefixLength = *prefix;
    return true;
}

bool ReadClock(pugi::xml_node response, OnvifAnswer& answer) {
    const pugi::xml_node utc =
        ChildElement(ChildElement(response, kTds, "SystemDateAndTime"), kTt, "UTCDateTime");
    const pugi::xml_node date = ChildElement(utc, kTt, "Date");
    const pugi::xml_node time = ChildElement(utc, kTt, "Time");
    if (!date || !time) return true;  // a device that keeps no UTC time gives no offset
    const auto year = Number(ChildElement(date, kTt, "Year"), 1970, 9999);
    const auto month = Number(ChildElement(date, kTt, "Month"), 1, 12);
    const auto day = Number(ChildElement(date, kTt, "Day"), 1, 31);
    const auto hour = Number(ChildElement(time, kTt, "Hour"), 0, 23);
    const auto minute = Number(ChildElement(time, kTt, "Minute"), 0, 59);
    // Second allows 60 for a leap second. Day is checked against its month by ymd.ok() below, so
    // February 30 fails.
    const auto second = Number(ChildElement(time, kTt, "Second"), 0, 60);
    if (!year || !month || !day || !hour || !minute || !second) return false;
    const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                          std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    if (!ymd.ok()) return false;
    const auto days = std::chrono::sys_days(ymd).time_since_epoch();
    // Whole days since 1970 in seconds plus the time of day. Example: 1970-01-02 00:01:05 gives
    // 86400 + 60 + 5 = 86465. A second of 60 simply runs into the next minute.
    answer.deviceUtc = std::chrono::duration_cast<std::chrono::seconds>(days).count() +
                       *hour * 3600LL + *minute * 60LL + *second;
    return true;
}

bool ReadInformation(pugi::xml_node response, OnvifDeviceInformation& info) {
    // The && chain stops at the first field that fails, and each missing field stays empty.
    return ReadText(ChildElement(response, kTds, "Manufacturer"), info.manufacturer) &&
           ReadText(ChildElement(response, kTds, "Model"), info.model) &&
           ReadText(ChildElement(response, kTds, "FirmwareVersion"), info.firmwareVersion) &&
           ReadText(ChildElement(response, kTds, "SerialNumber"), info.serialNumber) &&
           ReadText(ChildElement(response, kTds, "HardwareId"), info.hardwareId);
}

bool ReadInterface(pugi::xml_node node, OnvifInterface& item) {
    item.token = node.attribute("token").value();
    // The token names the interface when its settings are sent back, so an empty or unclean token
    // makes the whole answer unreadable.
    if (item.token.empty() || !CleanText(item.token, kOnvifMaxValue)) return false;
    // Enabled counts as true when its element is missing, while ipv4Enabled and dhcp keep their
    // false defaults.
    item.enabled = true;
    const pugi::xml_node ipv4 = ChildElement(node, kTt, "IPv4");
    const pugi::xml_node config = ChildElement(ipv4, kTt, "Config");
    return ReadBool(ChildElement(node, kTt, "Enabled"), item.enabled) &&
           ReadText(ChildElement(ChildElement(node, kTt, "Info"), kTt, "HwAddress"),
                    item.hwAddress) &&
           ReadBool(ChildElement(ipv4, kTt, "Enabled"), item.ipv4Enabled) &&
           ReadBool(ChildElement(config, kTt, "DHCP"), item.dhcp) &&
           ReadPrefixedAddress(ChildElement(config, kTt, "Manual"), item.address,
                               item.prefixLength) &&
           ReadPrefixedAddress(ChildElement(config, kTt, "FromDHCP"), item.dhcpAddress,
                               item.dhcpPrefixLength);
}

bool ReadInterfaces(pugi::xml_node response, std::vector<OnvifInterface>& interfaces) {
    const auto nodes = Children(response, kTds, "NetworkInterfaces");
    if (!nodes) return false;
    // emplace_back adds the entry before it is read, so a failed read leaves a partial entry
    // behind. ReadOnvifAnswer then discards the whole answer.
    for (pugi::xml_node node : *nodes)
        if (!ReadInterface(node, interfaces.emplace_back())) return false;
    return true;
}

bool ReadGateways(pugi::xml_node response, std::vector<std::string>& gateways) {
    // Only tt:IPv4Address children are read. IPv6 gateways are skipped, not rejected.
    const auto nodes = Children(ChildElement(response, kTds, "NetworkGateway"), kTt, "IPv4Address");
    if (!nodes) return false;
    for (pugi::xml_node node : *nodes)
        if (!ReadAddress(node, gateways.emplace_back())) return false;
    return true;
}

bool ReadProtocols(pugi::xml_node response, std::vector<OnvifProtocol>& protocols) {
    const auto nodes = Children(response, kTds, "NetworkProtocols");
    if (!nodes) return false;
    for (pugi::xml_node node : *nodes) {
        OnvifProtocol& protocol = protocols.emplace_back();
        const auto ports = Children(node, kTt, "Port");
        if (!ports || !ReadText(ChildElement(node, kTt, "Name"), protocol.name) ||
            !ReadBool(ChildElement(node, kTt, "Enabled"), protocol.enabled))
            return false;
        for (pugi::xml_node port : *ports) {
            // Port numbers must be 1 to 65535, so the cast to uint16_t never truncates.
            const auto number = Number(port, 1, 65535);
            if (!number) return false;
            protocol.ports.push_back(static_cast<std::uint16_t>(*number));
        }
    }
    return true;
}

bool ReadScopes(pugi::xml_node response, std::vector<OnvifScope>& scopes) {
    const auto nodes = Children(response, kTds, "Scopes");
    if (!nodes) return false;
    for (pugi::xml_node node : *nodes) {
        OnvifScope& scope = scopes.emplace_back();
        // A missing or empty ScopeItem fails the answer. A missing ScopeDef reads as Configurable,
        // as does any value other than "Fixed".
        std::string definition;
        if (!ReadText(ChildElement(node, kTt, "ScopeDef"), definition) ||
            !ReadText(ChildElement(node, kTt, "ScopeItem"), scope.uri) || scope.uri.empty())
            return false;
        scope.fixed = definition == "Fixed";
    }
    return true;
}

bool ReadResponse(pugi::xml_node response, OnvifAnswer& answer) {
    // ReadOnvifAnswer has already stored the body element's local name here, and only the reader
    // chosen by that name fills its fields.
    const std::string_view name = answer.response;
    if (name == "GetSystemDateAndTimeResponse") return ReadClock(response, answer);
    if (name == "GetDeviceInformationResponse")
        return ReadInformation(response, answer.information);
    if (name == "GetNetworkInterfacesResponse") return ReadInterfaces(response, answer.interfaces);
    if (name == "GetNetworkDefaultGatewayResponse") return ReadGateways(response, answer.gateways);
    if (name == "GetNetworkProtocolsResponse") return ReadProtocols(response, answer.protocols);
    if (name == "GetScopesResponse") return ReadScopes(response, answer.scopes);
    if (name == "GetHostnameResponse") {
        const pugi::xml_node info = ChildElement(response, kTds, "HostnameInformation");
        return ReadBool(ChildElement(info, kTt, "FromDHCP"), answer.hostnameFromDhcp) &&
               ReadText(ChildElement(info, kTt, "Name"), answer.hostname);
    }
    if (name == "SetNetworkInterfacesResponse")
        return ReadBool(ChildElement(response, kTds, "RebootNeeded"), answer.rebootNeeded);
    if (name == "SystemRebootResponse")
        return ReadText(ChildElement(response, kTds, "Message"), answer.message);
    return true;  // the sets' empty responses
}

// The first child whose local name is `name`, in any namespace or none: SOAP 1.1 fault parts
// are unqualified.
pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view name) {
    // Only element nodes are matched, so text and comments between the fault parts are passed
    // over.
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && XmlLocalName(child.name()) == name) return child;
    return {};
}

// A QName's local part ("ter:NotAuthorized" gives "NotAuthorized"), when it is clean.
std::optional<std::string> CodeName(pugi::xml_node node) {
    // Only the part after the prefix is kept, so the code matches whatever prefix the device bound
    // to the namespace.
    const auto text = Text(node);
    if (!text) return std::nullopt;
    return std::string(XmlLocalName(*text));
}

// The reason as the user is shown it: XML space trimmed, every control character a space, cut
// to kOnvifMaxReason bytes on a character boundary. The document is strict UTF-8, but a
// character reference can still decode to a surrogate or a value past U+10FFFF: each such
// sequence becomes U+FFFD first.
std::string CleanReason(pugi::xml_node node) {
    const std::string whole = LocalToUtf8(ElementText(node, kOnvifMaxAnswer).value_or(""));
    const std::string_view text = TrimXmlSpace(whole);
    std::string reason;
    for (std::size_t i = 0; i < text.size();) {
        // The sequence length comes from the lead byte alone, which the strict UTF-8 check makes
        // reliable. The min keeps the read inside the text.
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        length = std::min(length, text.size() - i);
        // The loop stops before any character that would pass kOnvifMaxReason, so the cut never
        // splits a character. The limit counts output bytes, and each control character counts as
        // one space.
        if (reason.size() + length > kOnvifMaxReason) break;
        // C1 controls U+0080 to U+009F are encoded as C2 80 to C2 9F. These, the C0 controls and
        // DEL each become one space: "bad\r\nlogin" gives "bad  login".
        const bool c1 =
            byte == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1)
            reason += ' ';
        else
            reason.append(text.substr(i, length));
        i += length;
    }
    return reason;
}

bool ReadFault(pugi::xml_node fault, OnvifFault& out) {
    // A Code child in a SOAP envelope namespace marks a SOAP 1.2 fault. Without one, the SOAP 1.1
    // parts are read instead.
    if (const pugi::xml_node code = ChildElement(fault, kSoapEnvelopes, "Code")) {
        auto value = CodeName(ChildElement(code, kSoapEnvelopes, "Value"));
        if (!value) return false;
        out.code = std::move(*value);
        // Each Subcode is looked for inside the previous one, so nested subcodes come out
        // outermost first. The document's depth bound limits how far this runs.
        for (pugi::xml_node sub = ChildElement(code, kSoapEnvelopes, "Subcode"); sub;
             sub = ChildElement(sub, kSoapEnvelopes, "Subcode")) {
            auto subcode = CodeName(ChildElement(sub, kSoapEnvelopes, "Value"));
            if (!subcode) return false;
            out.subcodes.push_back(std::move(*subcode));
        }
        // Only the first Text of the Reason is read, whatever its language.
        out.reason = CleanReason(
            ChildElement(ChildElement(fault, kSoapEnvelopes, "Reason"), kSoapEnvelopes, "Text"));
        return true;
    }
    auto code = CodeName(ChildNamed(fault, "faultcode"));  // SOAP 1.1
    if (!code) return false;
    out.code = std::move(*code);
    out.reason = CleanReason(ChildNamed(fault, "faultstring"));
    return true;
}

}  // namespace

bool OnvifFault::NotAuthorized() const {
    // Example: a fault with code Sender and subcode "ter:NotAuthorized" stores the subcode as
    // "NotAuthorized", which matches here.
    if (code == "NotAuthorized") return true;
    for (const std::string& subcode : subcodes)
        if (subcode == "NotAuthorized") return true;
    return false;
}

OnvifAnswer ReadOnvifAnswer(std::string_view text) {
    constexpr XmlBounds kBounds{kOnvifMaxAnswerDepth, kOnvifMaxAnswerElements,
                                kOnvifMaxAnswerAttributes};
    OnvifAnswer answer;
    // Empty, oversized or non-UTF-8 text, and XML past the depth, element or attribute bounds, all
    // return the default answer, whose kind is kUnreadable.
    pugi::xml_document document;
    // Strict UTF-8 as a whole: a fault's reason is shown as it stands.
    if (text.empty() || text.size() > kOnvifMaxAnswer || !IsStrictUtf8(text) ||
        !LoadBoundedXml(document, text, kBounds))
        return answer;
    const pugi::xml_node envelope = document.document_element();
    if (!IsElement(envelope, kSoapEnvelopes, "Envelope")) return answer;
    pugi::xml_node content;
    // Only the first element child of Body is looked at, and later ones are ignored.
    for (pugi::xml_node child : ChildElement(envelope, kSoapEnvelopes, "Body").children())
        if (child.type() == pugi::node_element) {
            content = child;
            break;
        }
    if (IsElement(content, kSoapEnvelopes, "Fault")) {
        // A fault that cannot be read leaves the kind as kUnreadable.
        if (ReadFault(content, answer.fault)) answer.kind = OnvifAnswerKind::kFault;
        return answer;
    }
    const std::string_view name = XmlLocalName(content.name());
    // The body element must be in the device service namespace and its local name must end in
    // Response.
    if (!IsElement(content, kTds, name) || !name.ends_with("Response")) return answer;
    answer.response = name;
    if (!ReadResponse(content, answer)) {
        // Resetting drops the fields a reader filled before it failed and returns the kind to
        // kUnreadable.
        answer = OnvifAnswer();
        return answer;
    }
    answer.kind = OnvifAnswerKind::kResponse;
    return answer;
}
