/*
 * Answers ONVIF SOAP requests for one simulated camera. AnswerOnvifRequest parses the body within
 * fixed bounds, checks for a SOAP 1.2 envelope and for header blocks it must understand, and finds
 * the body's first element in a table of device and media operations. Unless the operation is
 * open, it then checks the account by WS-Security UsernameToken or HTTP Digest, and runs the
 * operation on a Call that bundles a snapshot of the settings with the shared CameraSet. An
 * operation returns either answer content, which is wrapped in an envelope and an HTTP 200 answer,
 * or a Fault, which becomes a 400 or 500 answer. Gateway, scope and name changes are written at
 * once through CameraSet::With. A new address, a new port and a reboot are collected in an
 * OnvifFollowUp that goes back with the reply, and ApplyOnvifFollowUp later applies the network
 * and port parts.
 */
#include "onvif_device_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <variant>
#include <vector>

#include "base/text_escape.h"
#include "decimal.h"
#include "digest_auth.h"
#include "ipv4.h"
#include "onvif/onvif_message.h"
#include "onvif/soap_xml.h"
#include "onvif/xml_bounds.h"
#include "onvif_messages.h"

namespace camsim {

namespace {

constexpr std::string_view kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
// SOAP 1.1 is recognised only so that such a request gets a VersionMismatch fault.
constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kDevice = "http://www.onvif.org/ver10/device/wsdl";
constexpr std::string_view kSchema = "http://www.onvif.org/ver10/schema";
constexpr std::string_view kMedia = "http://www.onvif.org/ver10/media/wsdl";
// The token of the only media profile: GetProfile accepts this value and no other.
constexpr std::string_view kProfileToken = "camsim";
constexpr std::string_view kSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr std::string_view kUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr std::string_view kPasswordText =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#"
    "PasswordText";
// Both WS-Addressing namespaces are listed so that UnderstandsHeader accepts a mustUnderstand
// block in either of them.
constexpr std::string_view kAddressing[] = {"http://schemas.xmlsoap.org/ws/2004/08/addressing",
                                            "http://www.w3.org/2005/08/addressing"};
// The realm used both to check a Digest response and to issue a Digest challenge.
constexpr std::string_view kRealm = "camsim";
constexpr std::string_view kInterfaceToken = "eth0";
constexpr std::string_view kNamePrefix = "onvif://www.onvif.org/name/";
// Depth, element and attribute limits passed together to LoadBoundedXml for every request body.
constexpr size_t kMaxDepth = 32;
constexpr size_t kMaxElements = 1024;
constexpr size_t kMaxAttributes = 2048;
constexpr size_t kMaxValue = 1024;  // one value: an address, a scope, a token field
// Few and short enough that every scope fits the camera's WS-Discovery messages.
constexpr size_t kMaxConfigurableScopes = 16;
// The longest scope item, in bytes, that ScopeItems accepts.
constexpr size_t kMaxScopeBytes = 256;

// ---- reading the request ----

std::string_view LocalName(std::string_view qualified) {
    // Used to match operation names and the mustUnderstand attribute whatever prefix the client
    // chose.
    return XmlLocalName(qualified);
}

// The namespace URI of an element's name.
std::string_view NamespaceOf(pugi::xml_node node) {
    return NamespaceAt(node, XmlPrefix(node.name()));
}

// Wraps one URI in a one-element span, because IsElement and ChildElement take a set of accepted
// URIs.
bool Is(pugi::xml_node node, std::string_view uri, std::string_view name) {
    return IsElement(node, std::span(&uri, 1), name);
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view uri, std::string_view name) {
    return ChildElement(parent, std::span(&uri, 1), name);
}

// Collects every matching child in document order. The result is empty when there are none.
std::vector<pugi::xml_node> Children(pugi::xml_node parent, std::string_view uri,
                                     std::string_view name) {
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : parent.children())
        if (Is(child, uri, name)) found.push_back(child);
    return found;
}

// The parameters of an operation are elements of its service's namespace; some clients write
// them in the schema's, which devices take too.
std::vector<pugi::xml_node> Parameters(pugi::xml_node request, std::string_view name) {
    // For example, the parameters of tds:SetScopes are looked up as Scopes in the device
    // namespace, and then as tt:Scopes only if there are none. A request that mixes both
    // namespaces therefore gets only the service's elements.
    std::vector<pugi::xml_node> found = Children(request, NamespaceOf(request), name);
    if (found.empty()) found = Children(request, kSchema, name);
    return found;
}

// Takes the first match, or a null node when there is none.
pugi::xml_node Parameter(pugi::xml_node request, std::string_view name) {
    const auto found = Parameters(request, name);
    return found.empty() ? pugi::xml_node() : found.front();
}

// The whole text of an element, trimmed of XML blanks; nothing when it is longer than a value
// can be, not UTF-8 or holds a control character.
std::optional<std::string> Value(pugi::xml_node node) {
    return FieldText(node, kMaxValue, kMaxValue);
}

// Accepts only the four xs:boolean spellings. Anything else, including a missing element, gives
// nullopt, so callers can tell a bad or absent value from false.
std::optional<bool> Boolean(pugi::xml_node node) {
    const auto text = Value(node);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// ---- writing the answer ----

struct Fault {
    std::string code;                   // env:Sender, env:Receiver, ...
    std::vector<std::string> subcodes;  // ter:..., outermost first
    std::string reason;
};

// Builds an env:Sender fault with ter:subcode, plus a second-level ter:detail when one is given.
// For example, InvalidValue("x", "NoProfile") gives Sender / InvalidArgVal / NoProfile.
Fault SenderFault(std::string subcode, std::string reason, std::string detail = {}) {
    Fault fault{"env:Sender", {"ter:" + subcode}, std::move(reason)};
    if (!detail.empty()) fault.subcodes.push_back("ter:" + detail);
    return fault;
}

Fault InvalidValue(std::string reason, std::string detail = {}) {
    return SenderFault("InvalidArgVal", std::move(reason), std::move(detail));
}

// Declares every prefix the answer bodies use (env, tds, trt, tt and ter), so a body written here
// may use only these.
std::string Envelope(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" xmlns:trt="http://www.onvif.org/ver10/media/wsdl" xmlns:tt="http://www.onvif.org/ver10/schema" xmlns:ter="http://www.onvif.org/ver10/error">
<env:Body>)" +
           body + "</env:Body>\n</env:Envelope>\n";
}

// Each header in extraHeaders must end in CRLF, because a single CRLF follows it to close the
// header block. Content-Length is the body's size in bytes.
std::string HttpAnswer(int status, std::string_view reason, const std::string& body,
                       const std::string& extraHeaders = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nServer: camsim\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string FaultBody(const Fault& fault) {
    std::string subcodes;
    // Nests the subcodes from the innermost outwards. With {"ter:A", "ter:B"}, the B Subcode is
    // built first and then wrapped inside the A Subcode.
    for (auto s = fault.subcodes.rbegin(); s != fault.subcodes.rend(); ++s)
        subcodes = "<env:Subcode><env:Value>" + *s + "</env:Value>" + subcodes + "</env:Subcode>";
    // Only the reason is escaped: the codes are fixed literals set in this file.
    return Envelope("<env:Fault><env:Code><env:Value>" + fault.code + "</env:Value>" + subcodes +
                    "</env:Code><env:Reason><env:Text xml:lang=\"en\">" +
                    MarkupEscape(fault.reason) + "</env:Text></env:Reason></env:Fault>");
}

// Sender faults are the client's to mend (HTTP 400), the others the device's (500), as the
// SOAP 1.2 HTTP binding has it.
std::string FaultAnswer(const Fault& fault, const std::string& extraHeaders = {}) {
    // VersionMismatch, MustUnderstand and Receiver faults all take the 500 branch.
    if (fault.code == "env:Sender")
        return HttpAnswer(400, "Bad Request", FaultBody(fault), extraHeaders);
    return HttpAnswer(500, "Internal Server Error", FaultBody(fault), extraHeaders);
}

// Escapes the text but not the name, so names must be literal element names.
std::string Element(std::string_view name, std::string_view text) {
    return "<" + std::string(name) + ">" + MarkupEscape(text) + "</" + std::string(name) + ">";
}

// The answer of `operation` of the service with `prefix` (tds or trt).
std::string Ok(std::string_view prefix, std::string_view operation, const std::string& content) {
    // For example, ("tds", "GetScopes") gives tds:GetScopesResponse.
    const std::string name = std::string(prefix) + ":" + std::string(operation) + "Response";
    return HttpAnswer(200, "OK", Envelope("<" + name + ">" + content + "</" + name + ">"));
}

// Splits the time at its day boundary. For example, 90061 s after the epoch is day 1 (1970-01-02)
// plus 3661 s, which gives hour 1, minute 1, second 1. Numbers are written without padding.
std::string DateTime(DeviceTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss clock(time - days);
    return "<tt:Time>" + Element("tt:Hour", std::to_string(clock.hours().count())) +
           Element("tt:Minute", std::to_string(clock.minutes().count())) +
           Element("tt:Second", std::to_string(clock.seconds().count())) + "</tt:Time><tt:Date>" +
           Element("tt:Year", std::to_string(static_cast<int>(date.year()))) +
           Element("tt:Month", std::to_string(static_cast<unsigned>(date.month()))) +
           Element("tt:Day", std::to_string(static_cast<unsigned>(date.day()))) + "</tt:Date>";
}

// Gives 0 when the mask does not parse, or when MaskPrefixLength finds no length for it.
int PrefixLength(const std::string& mask) {
    const auto value = ParseIpv4(mask);
    return value ? MaskPrefixLength(*value).value_or(0) : 0;
}

// For example, prefix 24 gives 0xffffffff << 8 = 255.255.255.0. Zero is handled apart because
// shifting a 32-bit value by 32 is undefined. SetNetworkInterfaces passes only 1 to 30.
std::string MaskOf(long prefix) {
    return FormatIpv4(prefix == 0 ? 0 : 0xffffffffu << (32 - prefix));
}

// The scopes a camera cannot change.
std::vector<std::string> FixedScopes() {
    return {"onvif://www.onvif.org/type/video_encoder", "onvif://www.onvif.org/Profile/Streaming",
            "onvif://www.onvif.org/hardware/" + std::string(kOnvifHardware)};
}

std::string NameScope(const CameraSettings& s) {
    // The name is percent-encoded so that it fits in a URI.
    return std::string(kNamePrefix) + PercentEncode(s.name);
}

std::string Hostname(const CameraSettings& s) {
    // Lowercases letters and digits and turns every other byte into '-'. For example, id "Cam_01"
    // gives "camsim-cam-01".
    std::string name = "camsim-";
    for (char c : s.id)
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : '-';
    return name;
}

// ---- the operations ----

struct Call {
    pugi::xml_node request;   // the operation's element in the body
    // A copy, so an operation does not see its own writes made through cameras.With.
    CameraSettings settings;  // as they were when the request came
    // The shared store: every lasting change goes through With on the index `camera`.
    CameraSet& cameras;
    size_t camera;
    const CameraControl& control;
    const Behaviour& behaviour;
    DeviceTime now;
    // Filled in by the operations and returned in the OnvifReply only on success.
    OnvifFollowUp followUp;
};

using Outcome = std::variant<std::string, Fault>;  // the content of the answer, or a fault

// The table marks this operation as needing no account, so a client can read the clock it must
// match before it builds a token's Created time. UTC and local time are written the same.
Outcome GetSystemDateAndTime(Call& call) {
    const std::string time = DateTime(call.now);
    return "<tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
           "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ>"
           "</tt:TimeZone><tt:UTCDateTime>" +
           time + "</tt:UTCDateTime><tt:LocalDateTime>" + time +
           "</tt:LocalDateTime></tds:SystemDateAndTime>";
}

// The device service, and a media service at the same address that knows one empty profile:
// ONVIF clients look for a profile before anything else (camsim sends no video).
Outcome GetCapabilities(Call& call) {
    const CameraSettings& s = call.settings;
    // The media service is announced at the same address as the device service.
    const std::string xaddr =
        "http://" + s.ip + ":" + std::to_string(s.port) + std::string(kOnvifDevicePath);
    return "<tds:Capabilities><tt:Device>" + Element("tt:XAddr", xaddr) +
           "<tt:Network><tt:IPFilter>false</tt:IPFilter><tt:ZeroConfiguration>false"
           "</tt:ZeroConfiguration><tt:IPVersion6>false</tt:IPVersion6><tt:DynDNS>false"
           "</tt:DynDNS></tt:Network><tt:System><tt:DiscoveryResolve>false</tt:DiscoveryResolve>"
           "<tt:DiscoveryBye>true</tt:DiscoveryBye><tt:RemoteDiscovery>false</tt:RemoteDiscovery>"
           "<tt:SystemBackup>false</tt:SystemBackup><tt:SystemLogging>false</tt:SystemLogging>"
           "<tt:FirmwareUpgrade>false</tt:FirmwareUpgrade><tt:SupportedVersions><tt:Major>2"
           "</tt:Major><tt:Minor>0</tt:Minor></tt:SupportedVersions></tt:System><tt:Security>"
           "<tt:TLS1.1>false</tt:TLS1.1><tt:TLS1.2>false</tt:TLS1.2><tt:OnboardKeyGeneration>"
           "false</tt:OnboardKeyGeneration><tt:AccessPolicyConfig>false</tt:AccessPolicyConfig>"
           "<tt:X.509Token>false</tt:X.509Token><tt:SAMLToken>false</tt:SAMLToken>"
           "<tt:KerberosToken>false</tt:KerberosToken><tt:RELToken>false</tt:RELToken>"
           "</tt:Security></tt:Device><tt:Media>" +
           Element("tt:XAddr", xaddr) +
           "<tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>false"
           "</tt:RTP_TCP><tt:RTP_RTSP_TCP>false</tt:RTP_RTSP_TCP></tt:StreamingCapabilities>"
           "</tt:Media></tds:Capabilities>";
}

Outcome GetDeviceInformation(Call& call) {
    const CameraSettings& s = call.settings;
    return Element("tds:Manufacturer", "CamSim") + Element("tds:Model", kOnvifHardware) +
           Element("tds:FirmwareVersion", s.version) + Element("tds:SerialNumber", s.uid) +
           Element("tds:HardwareId", s.id);
}

Outcome GetNetworkInterfaces(Call& call) {
    const CameraSettings& s = call.settings;
    // The address is escaped here because it is built without Element.
    const std::string address = "<tt:Address>" + MarkupEscape(s.ip) +
                                "</tt:Address><tt:PrefixLength>" +
                                std::to_string(PrefixLength(s.mask)) + "</tt:PrefixLength>";
    // A DHCP address is reported under FromDHCP and a static one under Manual, with the DHCP flag
    // to match.
    const std::string config =
        s.dhcp ? "<tt:FromDHCP>" + address + "</tt:FromDHCP><tt:DHCP>true</tt:DHCP>"
               : "<tt:Manual>" + address + "</tt:Manual><tt:DHCP>false</tt:DHCP>";
    const std::string link =
        "<tt:AutoNegotiation>true</tt:AutoNegotiation><tt:Speed>100</tt:Speed>"
        "<tt:Duplex>Full</tt:Duplex>";
    return "<tds:NetworkInterfaces token=\"" + std::string(kInterfaceToken) +
           "\"><tt:Enabled>true</tt:Enabled><tt:Info>" + Element("tt:Name", kInterfaceToken) +
           Element("tt:HwAddress", s.mac) +
           "<tt:MTU>1500</tt:MTU></tt:Info><tt:Link><tt:AdminSettings>" + link +
           "</tt:AdminSettings><tt:OperSettings>" + link +
           "</tt:OperSettings><tt:InterfaceType>6</tt:InterfaceType></tt:Link><tt:IPv4>"
           "<tt:Enabled>true</tt:Enabled><tt:Config>" +
           config + "</tt:Config></tt:IPv4></tds:NetworkInterfaces>";
}

Outcome GetNetworkDefaultGateway(Call& call) {
    const CameraSettings& s = call.settings;
    // An empty gateway gives an empty NetworkGateway element.
    return "<tds:NetworkGateway>" +
           (s.gateway.empty() ? std::string() : Element("tt:IPv4Address", s.gateway)) +
           "</tds:NetworkGateway>";
}

Outcome GetNetworkProtocols(Call& call) {
    return "<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>" +
           std::to_string(call.settings.port) + "</tt:Port></tds:NetworkProtocols>";
}

Outcome GetDNS(Call& call) {
    const CameraSettings& s = call.settings;
    // The DNS server reported is the gateway's address. With no gateway, the DNSFromDHCP or
    // DNSManual element is left out entirely.
    const std::string server =
        s.gateway.empty() ? std::string()
                          : "<tt:Type>IPv4</tt:Type>" + Element("tt:IPv4Address", s.gateway);
    const char* from = s.dhcp ? "DNSFromDHCP" : "DNSManual";
    return "<tds:DNSInformation>" + Element("tt:FromDHCP", s.dhcp ? "true" : "false") +
           (server.empty() ? std::string()
                           : "<tt:" + std::string(from) + ">" + server + "</tt:" + from + ">") +
           "</tds:DNSInformation>";
}

// The one profile, as the element `element` (trt:Profiles or trt:Profile).
std::string Profile(const std::string& element) {
    // Only the element name differs: GetProfiles answers trt:Profiles and GetProfile answers
    // trt:Profile.
    return "<trt:" + element + " token=\"" + std::string(kProfileToken) +
           "\" fixed=\"true\"><tt:Name>camsim</tt:Name></trt:" + element + ">";
}

Outcome GetProfiles(Call&) {
    return Profile("Profiles");
}

Outcome GetProfile(Call& call) {
    // A missing token gives nullopt, which compares unequal, so it gets the NoProfile fault too.
    if (Value(Parameter(call.request, "ProfileToken")) != kProfileToken)
        return InvalidValue("no profile of that token", "NoProfile");
    return Profile("Profile");
}

Outcome GetHostname(Call& call) {
    return "<tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>" +
           Element("tt:Name", Hostname(call.settings)) + "</tds:HostnameInformation>";
}

// The order is fixed scopes, then the name scope, then the other configurable scopes in stored
// order.
Outcome GetScopes(Call& call) {
    std::string scopes;
    auto add = [&](std::string_view kind, const std::string& item) {
        scopes += "<tds:Scopes>" + Element("tt:ScopeDef", kind) + Element("tt:ScopeItem", item) +
                  "</tds:Scopes>";
    };
    for (const std::string& scope : FixedScopes()) add("Fixed", scope);
    add("Configurable", NameScope(call.settings));
    for (const std::string& scope : call.settings.scopes) add("Configurable", scope);
    return scopes;
}

Outcome SetNetworkInterfaces(Call& call) {
    const auto token = Value(Parameter(call.request, "InterfaceToken"));
    // A missing or unreadable token gives nullopt and is refused like a wrong one.
    if (token != kInterfaceToken)
        return InvalidValue("no network interface of that token", "InvalidNetworkInterface");
    const pugi::xml_node change = Parameter(call.request, "NetworkInterface");
    // An absent Enabled is allowed. A present one must read as true, so an unparsable value is
    // refused too.
    if (const pugi::xml_node enabled = Child(change, kSchema, "Enabled");
        enabled && Boolean(enabled) != true)
        return InvalidValue("the interface cannot be disabled");
    const pugi::xml_node ipv4 = Child(change, kSchema, "IPv4");
    // A request with no IPv4 part changes nothing.
    if (!ipv4) return Element("tds:RebootNeeded", "false");  // nothing this camera keeps changes
    if (const pugi::xml_node enabled = Child(ipv4, kSchema, "Enabled");
        enabled && Boolean(enabled) != true)
        return InvalidValue("IPv4 cannot be disabled");
    // Starts from the current address, mask and gateway, with DHCP off. Only the address, mask and
    // DHCP flag can change below.
    NetworkChange target{call.settings.ip, call.settings.mask, call.settings.gateway, false};
    const pugi::xml_node dhcp = Child(ipv4, kSchema, "DHCP");
    const auto manual = Children(ipv4, kSchema, "Manual");
    // A DHCP element must be a boolean. Leaving it out means DHCP off.
    if (dhcp && !Boolean(dhcp)) return InvalidValue("DHCP is true or false");
    target.dhcp = dhcp && *Boolean(dhcp);
    if (!target.dhcp) {
        if (manual.size() > 1) return InvalidValue("one manual IPv4 address only");
        // With DHCP off and no Manual part, a static camera stays as it is. A DHCP camera would be
        // left without an address, so that is refused.
        if (manual.empty()) {
            if (!call.settings.dhcp) return Element("tds:RebootNeeded", "false");
            return InvalidValue("DHCP off needs a manual address");
        }
        const auto address = Value(Child(manual[0], kSchema, "Address"));
        // A missing PrefixLength becomes "" and fails the 1 to 30 range check. For example, 24
        // becomes the mask 255.255.255.0.
        const auto prefix =
            ParseDecimal(Value(Child(manual[0], kSchema, "PrefixLength")).value_or(""), 1, 30);
        if (!address || !ParseIpv4(*address))
            return InvalidValue("not an IPv4 address", "InvalidIPv4Address");
        if (!prefix) return InvalidValue("the prefix length is 1 to 30", "InvalidIPv4Address");
        target.ip = *address;
        target.mask = MaskOf(*prefix);
    } else if (!manual.empty()) {
        return InvalidValue("a manual address and DHCP at once");
    }
    // CheckNetwork only judges the target. BadValue is the client's error, and any other status
    // that is not Done is reported as a device fault.
    const CommandStatus checked = call.control.CheckNetwork(call.camera, target);
    if (checked == CommandStatus::BadValue)
        return InvalidValue("the address is not a host address of its subnet, or taken",
                            "InvalidIPv4Address");
    if (checked != CommandStatus::Done)
        return Fault{"env:Receiver", {"ter:Action"}, "no DHCP server answers"};
    // With onvifRebootNeeded set, the target is parked on the camera and applied only by
    // SystemReboot. Otherwise it goes to the follow-up for the caller to apply.
    if (call.behaviour.onvifRebootNeeded) {
        // Kept until SystemReboot, as devices that answer RebootNeeded true do.
        call.cameras.With(call.camera, [&](SimCamera& cam) { cam.pendingNetwork = target; });
        return Element("tds:RebootNeeded", "true");
    }
    // The camera changes its address right after this answer, without a reboot.
    call.followUp.network = target;
    return Element("tds:RebootNeeded", "false");
}

Outcome SetNetworkDefaultGateway(Call& call) {
    // Any IPv6Address parameter is refused, even an empty one.
    if (!Parameters(call.request, "IPv6Address").empty())
        return InvalidValue("no IPv6 on this camera", "InvalidGatewayAddress");
    const auto gateways = Parameters(call.request, "IPv4Address");
    if (gateways.size() > 1) return InvalidValue("one IPv4 gateway only", "InvalidGatewayAddress");
    std::string gateway;
    if (!gateways.empty()) {
        const auto text = Value(gateways[0]);
        const auto value = text ? ParseIpv4(*text) : std::nullopt;
        if (!value) return InvalidValue("not an IPv4 address", "InvalidGatewayAddress");
        // Parsing and formatting again writes the gateway in FormatIpv4's form. With no
        // IPv4Address at all, the gateway stays empty and the stored one is cleared.
        gateway = FormatIpv4(*value);
    }
    call.cameras.With(call.camera, [&](SimCamera& cam) { cam.settings.gateway = gateway; });
    return std::string();
}

// Every listed protocol is checked before anything changes. HTTP must stay enabled with exactly
// one port, and HTTPS and RTSP may appear only as disabled. If HTTP is listed twice, the last port
// wins.
Outcome SetNetworkProtocols(Call& call) {
    std::optional<uint16_t> httpPort;
    for (pugi::xml_node protocol : Parameters(call.request, "NetworkProtocols")) {
        const auto name = Value(Child(protocol, kSchema, "Name"));
        const auto enabled = Boolean(Child(protocol, kSchema, "Enabled"));
        const auto ports = Children(protocol, kSchema, "Port");
        // A missing or non-boolean Enabled is refused for every protocol, before the name is
        // looked at.
        if (!enabled) return InvalidValue("Enabled is true or false");
        if (name == "HTTP") {
            if (!*enabled) return InvalidValue("HTTP cannot be turned off");
            if (ports.size() != 1) return InvalidValue("HTTP takes one port");
            const auto port = ParseDecimal(Value(ports[0]).value_or(""), 1, 65535);
            if (!port) return InvalidValue("a port is 1 to 65535", "InvalidPort");
            httpPort = static_cast<uint16_t>(*port);
        } else if (name == "HTTPS" || name == "RTSP") {
            if (*enabled) return InvalidValue(*name + " is not served", "ServiceNotSupported");
        } else {
            return InvalidValue("no such protocol", "ServiceNotSupported");
        }
    }
    // The port changes only when it differs from the current one, and only after the answer is
    // sent on the old port.
    if (httpPort && *httpPort != call.settings.port) call.followUp.port = httpPort;
    return std::string();
}

// The name a name scope gives, or nullopt when it is no name the camera can keep.
std::optional<std::string> ScopeName(const std::string& scope) {
    // Takes the name from the scope through ScopeValue and keeps it only when IsAcceptableName
    // allows it.
    const std::string name = ScopeValue({scope}, std::string(kNamePrefix));
    if (!IsAcceptableName(name)) return std::nullopt;
    return name;
}

bool IsNameScope(const std::string& scope) {
    return scope.starts_with(kNamePrefix);
}

// The scope items of the request: URIs without blanks.
std::optional<std::vector<std::string>> ScopeItems(Call& call, std::string_view element) {
    std::vector<std::string> items;
    for (pugi::xml_node node : Parameters(call.request, element)) {
        auto item = Value(node);
        // One bad item rejects the whole request: it must have readable text, be non-empty, be at
        // most kMaxScopeBytes long and contain no space, tab, CR or LF.
        if (!item || item->empty() || item->size() > kMaxScopeBytes ||
            item->find_first_of(" \t\r\n") != std::string::npos)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    // A request with no items is refused as well, so callers never configure from an empty list.
    if (items.empty()) return std::nullopt;
    return items;
}

// The configurable scopes that `items` make, name first; a fault when one is fixed, a name is
// not one the camera keeps, or there are too many.
Outcome Configure(Call& call, const std::vector<std::string>& items, std::string& name,
                  std::vector<std::string>& others) {
    // `name` and `others` are both input and output: SetScopes starts them empty and AddScopes
    // starts them from the current settings. Duplicate items are added once. A second name scope
    // would overwrite the first, but both callers allow at most one.
    const auto fixed = FixedScopes();
    for (const std::string& item : items) {
        if (std::find(fixed.begin(), fixed.end(), item) != fixed.end())
            return Fault{"env:Sender",
                         {"ter:OperationProhibited", "ter:ScopeOverwrite"},
                         "a fixed scope cannot be set"};
        if (IsNameScope(item)) {
            auto decoded = ScopeName(item);
            if (!decoded)
                return InvalidValue(
                    "the name is empty, too long or holds a character a camera cannot keep");
            name = *decoded;
        } else if (std::find(others.begin(), others.end(), item) == others.end()) {
            others.push_back(item);
        }
    }
    // The name scope counts as one configurable scope. So 15 others plus the name passes, and 16
    // others fails.
    if (others.size() + 1 > kMaxConfigurableScopes)
        return Fault{"env:Receiver", {"ter:Action", "ter:TooManyScopes"}, "too many scopes"};
    // Written only after every item has passed, so a fault leaves the camera's scopes and name as
    // they were.
    call.cameras.With(call.camera, [&](SimCamera& cam) {
        cam.settings.name = name;
        cam.settings.scopes = others;
    });
    return std::string();
}

Outcome SetScopes(Call& call) {
    const auto items = ScopeItems(call, "Scopes");
    if (!items) return InvalidValue("scopes are URIs");
    // SetScopes replaces all configurable scopes, and the camera always keeps a name, so the
    // request must carry exactly one name scope.
    if (std::count_if(items->begin(), items->end(), IsNameScope) != 1)
        return InvalidValue("this camera keeps exactly one name scope");
    std::string name;
    std::vector<std::string> others;
    return Configure(call, *items, name, others);
}

Outcome AddScopes(Call& call) {
    const auto items = ScopeItems(call, "ScopeItem");
    if (!items) return InvalidValue("scopes are URIs");
    // AddScopes may leave the name as it is (no name scope) or replace it (one name scope).
    if (std::count_if(items->begin(), items->end(), IsNameScope) > 1)
        return InvalidValue("this camera keeps exactly one name scope");
    // A name scope takes the place of the camera's name: it has one name.
    std::string name = call.settings.name;
    std::vector<std::string> others = call.settings.scopes;
    return Configure(call, *items, name, others);
}

Outcome RemoveScopes(Call& call) {
    const auto items = ScopeItems(call, "ScopeItem");
    if (!items) return InvalidValue("scopes are URIs");
    const auto fixed = FixedScopes();
    // Works on a copy and writes it back only when every item was found. An item listed twice
    // fails on its second use with NoScope, because the first use already erased it.
    std::vector<std::string> others = call.settings.scopes;
    std::string removed;
    for (const std::string& item : *items) {
        if (std::find(fixed.begin(), fixed.end(), item) != fixed.end() || IsNameScope(item))
            return Fault{"env:Sender",
                         {"ter:OperationProhibited", "ter:FixedScope"},
                         "this scope cannot be removed"};
        auto found = std::find(others.begin(), others.end(), item);
        if (found == others.end()) return InvalidValue("no such scope", "NoScope");
        others.erase(found);
        // The answer lists the removed items in request order.
        removed += Element("tds:ScopeItem", item);
    }
    call.cameras.With(call.camera, [&](SimCamera& cam) { cam.settings.scopes = others; });
    return removed;
}

// Moves any address parked by SetNetworkInterfaces into the follow-up and clears it, so a later
// reboot does not apply it again.
Outcome SystemReboot(Call& call) {
    call.followUp.reboot = true;
    call.cameras.With(call.camera, [&](SimCamera& cam) {
        call.followUp.network = cam.pendingNetwork;
        cam.pendingNetwork.reset();
    });
    // Rounds up to whole seconds: 1500 ms is reported as 2 seconds, and 0 ms as 0.
    const int seconds = (call.behaviour.onvifRebootMs + 999) / 1000;
    return Element("tds:Message", "Rebooting in " + std::to_string(seconds) + " seconds");
}

struct Operation {
    // `run` does the work, `needsAccount` decides whether Refusal is consulted first, and `prefix`
    // names the service in the Response element.
    Outcome (*run)(Call&);
    bool needsAccount;
    std::string_view prefix = "tds";
};

using OperationName = std::pair<std::string_view, std::string_view>;  // namespace URI, name

const std::map<OperationName, Operation>& Operations() {
    // Built once on first use. Keys are (namespace URI, local name), so the same local name in
    // another namespace is not found. GetSystemDateAndTime is the only open operation.
    static const std::map<OperationName, Operation> operations = [] {
        const std::pair<std::string_view, Operation> device[] = {
            {"GetSystemDateAndTime", {GetSystemDateAndTime, false}},
            {"GetCapabilities", {GetCapabilities, true}},
            {"GetDNS", {GetDNS, true}},
            {"GetDeviceInformation", {GetDeviceInformation, true}},
            {"GetNetworkInterfaces", {GetNetworkInterfaces, true}},
            {"GetNetworkDefaultGateway", {GetNetworkDefaultGateway, true}},
            {"GetNetworkProtocols", {GetNetworkProtocols, true}},
            {"GetHostname", {GetHostname, true}},
            {"GetScopes", {GetScopes, true}},
            {"SetNetworkInterfaces", {SetNetworkInterfaces, true}},
            {"SetNetworkDefaultGateway", {SetNetworkDefaultGateway, true}},
            {"SetNetworkProtocols", {SetNetworkProtocols, true}},
            {"SetScopes", {SetScopes, true}},
            {"AddScopes", {AddScopes, true}},
            {"RemoveScopes", {RemoveScopes, true}},
            {"SystemReboot", {SystemReboot, true}},
        };
        std::map<OperationName, Operation> all;
        for (const auto& [name, operation] : device)
            all.emplace(OperationName{kDevice, name}, operation);
        // The two media operations answer with the trt prefix.
        all.emplace(OperationName{kMedia, "GetProfiles"}, Operation{GetProfiles, true, "trt"});
        all.emplace(OperationName{kMedia, "GetProfile"}, Operation{GetProfile, true, "trt"});
        return all;
    }();
    return operations;
}

// ---- the account ----

std::optional<UsernameToken> ReadToken(pugi::xml_node header) {
    // Gives nullopt when the header has no Security/UsernameToken, and Refusal then falls back to
    // HTTP Digest.
    const pugi::xml_node token =
        Child(Child(header, kSecurity, "Security"), kSecurity, "UsernameToken");
    if (!token) return std::nullopt;
    const pugi::xml_node password = Child(token, kSecurity, "Password");
    UsernameToken read;
    // Missing fields become empty strings, and CheckUsernameToken judges the token as a whole.
    read.user = Value(Child(token, kSecurity, "Username")).value_or("");
    read.password = Value(password).value_or("");
    // The profile's default type is the password as text.
    read.digest = std::string_view(password.attribute("Type").value()) != kPasswordText &&
                  password.attribute("Type");
    read.nonce = Value(Child(token, kSecurity, "Nonce")).value_or("");
    read.created = Value(Child(token, kUtility, "Created")).value_or("");
    return read;
}

const char* VerdictText(TokenVerdict verdict) {
    switch (verdict) {
        case TokenVerdict::Accepted:
            return "accepted";
        case TokenVerdict::WrongAccount:
            return "wrong user or password";
        case TokenVerdict::Replayed:
            return "nonce used before";
        case TokenVerdict::Stale:
            return "created too far from the device's clock";
        case TokenVerdict::Malformed:
            return "malformed";
    }
    return "";
}

// The same fault text serves both the token refusal (400) and the Digest challenge (401).
const Fault kNotAuthorized = SenderFault("NotAuthorized", "Sender not authorized");

// Nothing when the request proves the account; else the refusal. A wrong token is a sender
// fault (400); a request with no account, or a wrong Digest one, gets 401 with a fresh Digest
// challenge, so that a client that speaks HTTP Digest can log in that way.
std::optional<std::string> Refusal(const HttpRequest& request, pugi::xml_node header,
                                   CameraSet& cameras, size_t camera, const Behaviour& behaviour,
                                   DeviceTime now) {
    const auto token = ReadToken(header);
    // Every auth mode other than DigestMd5 checks and challenges as AuthMode::Digest.
    const AuthMode digestMode =
        behaviour.auth == AuthMode::DigestMd5 ? AuthMode::DigestMd5 : AuthMode::Digest;
    // The whole check runs inside With because it reads and updates the camera's nonce rings.
    return cameras.With(camera, [&](SimCamera& cam) -> std::optional<std::string> {
        const CameraSettings& s = cam.settings;
        if (token) {
            const TokenVerdict verdict =
                CheckUsernameToken(*token, s.user, s.password, now,
                                   behaviour.onvifNonceReuse ? nullptr : &cam.tokenNonces);
            if (verdict == TokenVerdict::Accepted) return std::nullopt;
            std::fprintf(stderr, "camsim: %s: ONVIF token refused: %s\n", s.id.c_str(),
                         VerdictText(verdict));
            // A refused token gets a 400 without a challenge, and Digest is not tried after it.
            return FaultAnswer(kNotAuthorized);
        }
        // A correct Digest response whose nonce is still in the ring (the last kKept issued) is
        // accepted. A correct one with a forgotten nonce sets stale, so the new challenge asks the
        // client to retry with the fresh nonce instead of new credentials.
        bool stale = false;
        const auto parameters = DigestParameters(request);
        if (parameters && DigestProves(*parameters, request,
                                       {std::string(kRealm), s.user, s.password}, digestMode)) {
            if (cam.nonces.Contains(parameters->at("nonce"))) return std::nullopt;
            stale = true;
        }
        // Every other case issues a new nonce into the ring with the 401.
        return HttpAnswer(401, "Unauthorized", FaultBody(kNotAuthorized),
                          DigestChallenges(kRealm, cam.nonces.Issue(), digestMode, stale));
    });
}

// Header blocks the request says must be understood: WS-Security and WS-Addressing are.
bool UnderstandsHeader(pugi::xml_node header) {
    // Only element blocks whose mustUnderstand, under any prefix, is "true" or "1" are checked.
    // Each of them must be in the WS-Security or a WS-Addressing namespace. A missing header has
    // no children and passes.
    for (pugi::xml_node block : header.children()) {
        if (block.type() != pugi::node_element) continue;
        const std::string_view must = block
                                          .find_attribute([](pugi::xml_attribute a) {
                                              return LocalName(a.name()) == "mustUnderstand";
                                          })
                                          .value();
        if (must != "true" && must != "1") continue;
        const std::string_view uri = NamespaceOf(block);
        if (uri != kSecurity && uri != kAddressing[0] && uri != kAddressing[1]) return false;
    }
    return true;
}

}  // namespace

DeviceTime OnvifDeviceClock(const Behaviour& behaviour) {
    // Whole seconds plus the configured offset. The same time is both reported by
    // GetSystemDateAndTime and used to judge a token's Created time.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) +
           std::chrono::seconds(behaviour.onvifClockOffsetSeconds);
}

OnvifReply AnswerOnvifRequest(const HttpRequest& request, std::string_view body, CameraSet& cameras,
                              size_t camera, const CameraControl& control,
                              const Behaviour& behaviour, DeviceTime now) {
    // An empty request is the first leg of a client that logs in by HTTP Digest before it sends
    // its body (curl --digest does): it gets the challenge.
    if (body.empty())
        return {Refusal(request, {}, cameras, camera, behaviour, now).value_or(""), {}};
    pugi::xml_document document;
    // The size is checked before parsing, so an oversized body is never loaded.
    if (body.size() > kMaxSoapBytes ||
        !LoadBoundedXml(document, body, {kMaxDepth, kMaxElements, kMaxAttributes}))
        return {FaultAnswer(SenderFault("WellFormed", "not a well-formed request")), {}};
    const pugi::xml_node envelope = document.document_element();
    // SOAP 1.1 is tested first so that it gets VersionMismatch and not the generic not-an-envelope
    // fault.
    if (Is(envelope, kSoap11, "Envelope"))
        return {FaultAnswer(Fault{"env:VersionMismatch", {}, "SOAP 1.2 only"}), {}};
    if (!Is(envelope, kSoap12, "Envelope"))
        return {FaultAnswer(SenderFault("WellFormed", "not a SOAP envelope")), {}};
    // The header is optional: a missing one is a null node, which UnderstandsHeader and ReadToken
    // both treat as holding no blocks.
    const pugi::xml_node header = Child(envelope, kSoap12, "Header");
    if (!UnderstandsHeader(header))
        return {FaultAnswer(Fault{"env:MustUnderstand", {}, "a header block is not understood"}),
                {}};
    pugi::xml_node content;
    // Only the first element child of Body is the operation, and later ones are ignored.
    for (pugi::xml_node child : Child(envelope, kSoap12, "Body").children())
        if (child.type() == pugi::node_element) {
            content = child;
            break;
        }
    const auto& operations = Operations();
    const auto operation =
        operations.find(OperationName{NamespaceOf(content), LocalName(content.name())});
    // A missing operation, or one not in the table, gets a Receiver fault (500) before any account
    // check, so it never gets a challenge.
    if (!content || operation == operations.end())
        return {FaultAnswer(Fault{"env:Receiver",
                                  {"ter:ActionNotSupported"},
                                  "the requested action is not supported"}),
                {}};
    if (operation->second.needsAccount)
        if (auto refusal = Refusal(request, header, cameras, camera, behaviour, now))
            return {*refusal, {}};
    // The settings snapshot is taken only after the account check has passed.
    Call call{content, cameras.Get(camera).settings, cameras, camera, control, behaviour, now, {}};
    const Outcome outcome = operation->second.run(call);
    // A fault drops the follow-up, so no address, port or reboot change follows a failed
    // operation.
    if (const Fault* fault = std::get_if<Fault>(&outcome)) return {FaultAnswer(*fault), {}};
    return {Ok(operation->second.prefix, operation->first.second, std::get<std::string>(outcome)),
            call.followUp};
}

// The network change is applied before the port change. Failures are only logged, and the reboot
// flag is not handled here.
void ApplyOnvifFollowUp(CameraControl& control, size_t camera, const OnvifFollowUp& followUp) {
    if (followUp.network && control.SetNetwork(camera, *followUp.network) != CommandStatus::Done)
        std::fprintf(stderr, "camsim: the ONVIF network change failed\n");
    if (followUp.port &&
        control.SetPort(camera, std::to_string(*followUp.port)) != CommandStatus::Done)
        std::fprintf(stderr, "camsim: the ONVIF port change failed\n");
}

}  // namespace camsim
