// orvane-cli onvif info ADDRESS: what an ONVIF device's device service tells about the device and
// its network, read with the device management client.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text_escape.h"
#include "onvif/device_client.h"
#include "onvif/onvif_message.h"
#include "onvif/onvif_target.h"
#include "tools/cli/cgi_failure.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/output_fields.h"

namespace {

// This is the prefix for both the failure messages and the --plain-password warning.
constexpr const char kCommand[] = "onvif info";
// ScopeValue searches the device's scope URIs for this prefix to fill the name field.
constexpr const char kNameScope[] = "onvif://www.onvif.org/name/";

// The message reads "CALL at HOST:PORT: failure text". A rejection adds the device's own reason
// when it gave one. An unreachable host adds WhyUnreachable's explanation on a line of its own.
// The exit status follows the kind of failure.
int CallFailed(const OnvifTarget& target, const char* call, const OnvifDeviceClient& client) {
    const CgiFailure failure = client.LastFailure();
    std::string message = std::string(call) + " at " + target.host + ":" +
                          std::to_string(target.port) + ": " + CgiFailureText(failure);
    if (failure == CgiFailure::kRejected && !client.LastReason().empty())
        message += ": " + QuoteForLine(client.LastReason());
    if (failure == CgiFailure::kUnreachable) {
        const std::string why = WhyUnreachable(target.host);
        if (!why.empty()) message += "\n" + why;
    }
    Failure(kCommand, message);
    return CgiFailureExit(failure);
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// With DHCP on, the DHCP-obtained address and prefix are shown in place of the manual ones.
// enabled is true only when both the interface and its IPv4 are enabled. A negative prefix becomes
// null. The true-marked fields carry literal values (true, false, a number or null).
std::vector<OutputField> InterfaceFields(const OnvifInterface& entry) {
    const bool dhcp = entry.dhcp;
    const std::string& address = dhcp ? entry.dhcpAddress : entry.address;
    const int prefix = dhcp ? entry.dhcpPrefixLength : entry.prefixLength;
    return {{"token", entry.token},
            {"mac", entry.hwAddress},
            {"enabled", Bool(entry.enabled && entry.ipv4Enabled), true},
            {"dhcp", Bool(dhcp), true},
            {"ip", address},
            {"prefix", prefix < 0 ? "null" : std::to_string(prefix), true}};
}

// list.size() > 1 means an object already follows the "[", so a comma is needed. An empty vector
// gives "[]".
std::string JsonList(const std::vector<std::string>& objects) {
    std::string list = "[";
    for (const std::string& object : objects) list += (list.size() > 1 ? "," : "") + object;
    return list + "]";
}

}  // namespace

int RunOnvif(Arguments& arguments) {
    const auto user = arguments.Value("user");
    const auto password = TakePassword(arguments);
    const bool json = arguments.Flag("json");
    const bool plain = arguments.Flag("plain-password");
    const double timeout = arguments.Number("timeout", 3, 0.1, 60);
    // The action comes before ADDRESS, and info is the only action accepted.
    const auto action = arguments.OptionalPositional();
    if (!action)
        arguments.Reject("missing action: info");
    else if (*action != "info")
        arguments.Reject("unknown action '" + *action + "' (info)");
    const std::string address = arguments.Positional("ADDRESS");
    if (!user) arguments.Reject("--user is required");
    std::optional<OnvifTarget> target;
    if (!address.empty()) {
        target = ParseOnvifTarget(address);
        if (!target)
            arguments.Reject("not an IPv4 address, ADDRESS:PORT or http:// XAddr: " + address);
    }
    // Every Reject above makes Finish fail, so this one check covers a missing --user, a bad
    // action and an unparsable ADDRESS.
    if (!arguments.Finish()) return UsageError("onvif", arguments);
    const auto typed = PasswordOrAsk("onvif", password, *user, target->host);
    // No password was given or typed, so the command stops with the usage status.
    if (!typed) return kExitUsage;
    if (plain)
        std::fprintf(stderr,
                     "orvane-cli %s: warning: --plain-password sends the password in "
                     "clear where the device asks for it\n",
                     kCommand);

    OnvifDeviceOptions options;
    // The timeout is given in seconds and converted here: the default 3 becomes 3000 ms, and the
    // allowed 0.1 to 60 becomes 100 to 60000 ms.
    options.timeoutMs = static_cast<int>(timeout * 1000);
    options.allowPlainPassword = plain;
    OnvifDeviceClient client(target->host, target->port, target->path, *user, *typed, options);
    OnvifDeviceInformation information;
    std::vector<OnvifInterface> interfaces;
    std::vector<std::string> gateways;
    std::vector<OnvifProtocol> protocols;
    std::string hostname;
    std::vector<OnvifScope> scopes;
    // The calls run in this order, and the first one that fails ends the command with that call's
    // name. Nothing is printed to stdout unless all six succeed.
    if (client.GetDeviceInformation(information) != CgiFailure::kNone)
        return CallFailed(*target, "GetDeviceInformation", client);
    if (client.GetNetworkInterfaces(interfaces) != CgiFailure::kNone)
        return CallFailed(*target, "GetNetworkInterfaces", client);
    if (client.GetNetworkDefaultGateway(gateways) != CgiFailure::kNone)
        return CallFailed(*target, "GetNetworkDefaultGateway", client);
    if (client.GetNetworkProtocols(protocols) != CgiFailure::kNone)
        return CallFailed(*target, "GetNetworkProtocols", client);
    if (client.GetHostname(hostname) != CgiFailure::kNone)
        return CallFailed(*target, "GetHostname", client);
    if (client.GetScopes(scopes) != CgiFailure::kNone)
        return CallFailed(*target, "GetScopes", client);

    // The loop does not stop at a match, so the last enabled HTTP entry that lists ports decides,
    // through its first port. The value stays null when there is none.
    std::string httpPort = "null";
    for (const OnvifProtocol& protocol : protocols)
        if (protocol.name == "HTTP" && protocol.enabled && !protocol.ports.empty())
            httpPort = std::to_string(protocol.ports.front());
    std::vector<std::string> scopeUris;
    for (const OnvifScope& scope : scopes) scopeUris.push_back(scope.uri);
    // The clock offset is optional and printed as null when the client has none.
    const auto offset = client.ClockOffset();
    const std::vector<OutputField> device = {
        {"address", target->host},
        {"port", std::to_string(target->port), true},
        {"manufacturer", information.manufacturer},
        {"model", information.model},
        {"firmware", information.firmwareVersion},
        {"serial", information.serialNumber},
        {"hardware", information.hardwareId},
        {"name", ScopeValue(scopeUris, kNameScope)},
        {"hostname", hostname},
        {"gateway", gateways.empty() ? std::string() : gateways.front()},
        {"http-port", httpPort, true},
        {"clock-offset", offset ? std::to_string(*offset) : "null", true}};
    // JSON output is a single object: the device fields, then an interfaces array holding one
    // object per interface.
    if (json) {
        std::vector<std::string> objects;
        for (const OnvifInterface& entry : interfaces)
            objects.push_back(FieldsJson(InterfaceFields(entry)));
        std::vector<OutputField> fields = device;
        fields.push_back({"interfaces", JsonList(objects), true});
        std::printf("%s\n", FieldsJson(fields).c_str());
        return kExitOk;
    }
    // Text output is one line for the device, then one line per interface.
    std::printf("%s\n", FieldsLine(device).c_str());
    for (const OnvifInterface& entry : interfaces) {
        std::vector<OutputField> fields = InterfaceFields(entry);
        // The pointer difference gives the interface's zero-based index, so the third entry is
        // labelled "2".
        fields.insert(fields.begin(), {"interface", std::to_string(&entry - interfaces.data())});
        std::printf("%s\n", FieldsLine(fields).c_str());
    }
    return kExitOk;
}
