// orvane-cli wifi get|scan|check|set ADDRESS: a camera's WiFi through the CGI program on its web
// port, with the calls and time-outs of the wizard's WiFi page.

#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "configure/cgi_client.h"
#include "configure/wifi_request.h"
#include "configure/wifi_survey.h"
#include "tools/cli/cgi_failure.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/output_fields.h"
#include "tools/cli/wifi_format.h"

namespace {

struct WifiTarget {
    std::string command;  // "wifi get", ... in messages
    std::string host;
    uint16_t port = 80;
    std::string user;
    std::string password;  // never printed
    bool json = false;
};

void Print(const WifiTarget& target, const std::vector<OutputField>& fields) {
    std::printf("%s\n", (target.json ? FieldsJson(fields) : FieldsLine(fields)).c_str());
}

// Reports the client's last failure on stderr; its exit status.
int CallFailed(const WifiTarget& target, const char* call, const CCgiClient& client) {
    Failure(target.command.c_str(), std::string(call) + " at " + target.host + ":" +
                                        std::to_string(target.port) + ": " +
                                        CgiFailureText(client.LastFailure()));
    return CgiFailureExit(client.LastFailure());
}

int Get(const WifiTarget& t, bool showKey) {
    CCgiClient client;
    NetAttr net{};
    WirelessAttr wifi{};
    if (client.GetNetAttr(t.host.c_str(), t.port, t.user.c_str(), t.password.c_str(),
                          kNetAttrTimeoutMs, &net) != 0)
        return CallFailed(t, "getnetattr", client);
    if (client.GetWirelessAttr(t.host.c_str(), t.port, t.user.c_str(), t.password.c_str(),
                               kWirelessAttrTimeoutMs, &wifi) != 0)
        return CallFailed(t, "getwirelessattr", client);
    Print(t, WifiStateFields(net, wifi, showKey));
    return kExitOk;
}

int Scan(const WifiTarget& t) {
    CCgiClient client;
    std::vector<WirelessAccessPoint> networks;
    if (client.SearchWireless(t.host.c_str(), t.port, t.user.c_str(), t.password.c_str(),
                              kSurveyTimeoutMs, &networks) != 0)
        return CallFailed(t, "searchwireless", client);
    SortStrongestFirst(networks);
    for (const WirelessAccessPoint& network : networks) Print(t, NetworkFields(network));
    return kExitOk;
}

// The four outcomes of the WiFi page's check, as check=... with the reason of a failed call.
int Check(const WifiTarget& t, const WifiSettings& settings) {
    CCgiClient client;
    const auto report = [&](const char* outcome, bool callFailed, int exit) {
        std::vector<OutputField> fields = {{"check", outcome}};
        if (callFailed) fields.push_back({"reason", CgiFailureName(client.LastFailure())});
        Print(t, fields);
        return exit;
    };
    const std::string request = BuildCheckWirelessRequest(settings);
    const char *host = t.host.c_str(), *user = t.user.c_str(), *password = t.password.c_str();
    switch (RunWifiCheck({
        .getNetAttr =
            [&](NetAttr* net) {
                return client.GetNetAttr(host, t.port, user, password, kNetAttrTimeoutMs, net);
            },
        .checkWirelessAttr =
            [&] {
                return client.CheckWirelessAttr(host, t.port, user, password, request.c_str(),
                                                kCheckWirelessTimeoutMs);
            },
        .getCheckWireless =
            [&] {
                return client.GetCheckWireless(host, t.port, user, password,
                                               kGetCheckWirelessRequest, kCheckResultTimeoutMs);
            },
    })) {
        case kWifiCheckSucceeded:
            return report("success", false, kExitOk);
        case kWifiCheckOnWifi:
            return report("connected-by-wifi", false, kExitWifiInUse);
        case kWifiCheckNoNetAttr:
            return report("no-network-attributes", true, CgiFailureExit(client.LastFailure()));
        default:
            return report("failure", true, CgiFailureExit(client.LastFailure()));
    }
}

int Set(const WifiTarget& t, const WifiSettings& settings) {
    CCgiClient client;
    const std::string request = BuildSetWirelessRequest(settings);
    if (client.SetWirelessAttr(t.host.c_str(), t.port, t.user.c_str(), t.password.c_str(),
                               request.c_str(), kSetWirelessTimeoutMs) != 0)
        return CallFailed(t, "setwirelessattr", client);
    Print(t, {{"set", "ok"}});
    return kExitOk;
}

// The index of a choice given by name or number; `fallback` when the option is absent, which
// without a fallback is an error.
int TakeChoice(Arguments& arguments, const char* option, const std::optional<std::string>& text,
               std::span<const char* const> names, std::optional<int> fallback) {
    if (!text) {
        if (!fallback) arguments.Reject(std::string("--") + option + " is required");
        return fallback.value_or(-1);
    }
    auto index = WifiChoiceIndex(names, *text);
    if (!index) {
        std::string choices;
        for (const char* name : names) choices += std::string(name) + ", ";
        arguments.Reject(std::string("--") + option + " takes " + choices + "or 0 to " +
                         std::to_string(names.size() - 1));
    }
    return index.value_or(-1);
}

}  // namespace

int RunWifi(Arguments& arguments) {
    WifiTarget target;
    target.user = arguments.Required("user");
    target.password = TakePassword(arguments);
    const double port = arguments.Number("port", 80, 1, 65535);
    if (port != std::floor(port)) arguments.Reject("--port must be a whole number");
    target.port = static_cast<uint16_t>(port);
    target.json = arguments.Flag("json");
    const bool showKey = arguments.Flag("show-key");
    const auto ssid = arguments.Value("ssid");
    const auto key = arguments.Value("key");
    const auto auth = arguments.Value("auth");
    const auto enc = arguments.Value("enc");
    const auto mode = arguments.Value("mode");
    const auto enable = arguments.Value("enable");
    const std::string action = arguments.Positional("action (get, scan, check or set)");
    target.host = arguments.Positional("ADDRESS");
    target.command = "wifi " + action;

    const bool writes = action == "check" || action == "set";
    if (!writes && action != "get" && action != "scan" && !action.empty())
        arguments.Reject("unknown action '" + action + "' (get, scan, check or set)");
    if (showKey && action != "get") arguments.Reject("--show-key belongs to 'wifi get'");
    if (!writes && (ssid || key || auth || enc || mode))
        arguments.Reject(
            "--ssid, --key, --auth, --enc and --mode belong to 'wifi check' and 'wifi set'");
    if (enable && action != "set") arguments.Reject("--enable belongs to 'wifi set'");
    WifiSettings settings;
    if (writes) {
        if (!ssid) arguments.Reject("--ssid is required");
        settings.ssid = ssid.value_or("");
        settings.key = key.value_or("");
        settings.auth = TakeChoice(arguments, "auth", auth, WifiAuthNames(), std::nullopt);
        settings.enc = TakeChoice(arguments, "enc", enc, WifiEncNames(), std::nullopt);
        settings.mode = TakeChoice(arguments, "mode", mode, WifiModeNames(), 0);
        settings.enable = TakeChoice(arguments, "enable", enable, WifiEnableNames(), 1);
    }
    if (!arguments.Finish()) return UsageError("wifi", arguments);

    if (action == "get") return Get(target, showKey);
    if (action == "scan") return Scan(target);
    if (action == "check") return Check(target, settings);
    return Set(target, settings);
}
