// orvane-cli wifi get|scan|check|set ADDRESS: a camera's WiFi through the CGI program on its web
// port, with the calls and time-outs of the wizard's WiFi page.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "base/ascii_text.h"
#include "base/text_escape.h"
#include "base/text_field.h"
#include "configure/cgi_client.h"
#include "configure/wifi_request.h"
#include "configure/wifi_survey.h"
#include "net/address_text.h"
#include "tools/cli/cgi_failure.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/output_fields.h"
#include "tools/cli/wifi_format.h"

namespace {

// The camera and account that one wifi action talks to. The host starts as the positional
// argument, and FindById replaces it with the found IPv4 address when that argument is a camera
// id. The port stays 80 unless --port is given or a search reports the camera's port.
struct WifiTarget {
    std::string command;  // "wifi get", ... in messages
    std::string host;
    uint16_t port = 80;
    std::string user;
    std::string password;  // never printed
    bool json = false;
};

// Writes one line per call, JSON or name=value, so scan produces one line for each network.
void Print(const WifiTarget& target, const std::vector<OutputField>& fields) {
    std::printf("%s\n", (target.json ? FieldsJson(fields) : FieldsLine(fields)).c_str());
}

// Reports the client's last failure on stderr; its exit status.
int CallFailed(const WifiTarget& target, const char* call, const CCgiClient& client) {
    // The message names the CGI call, host and port, so the reader can see which step failed. The
    // status that Failure returns is dropped: the exit status is derived below from the kind of
    // failure the client recorded.
    Failure(target.command.c_str(), std::string(call) + " at " + target.host + ":" +
                                        std::to_string(target.port) + ": " +
                                        CgiFailureText(client.LastFailure()));
    return CgiFailureExit(client.LastFailure());
}

// Makes two calls on one client, network attributes first and then the wireless ones; the first
// failure ends the command. showKey goes on to WifiStateFields, which is where the key is left in
// or out.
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

// Makes a single survey call with the survey time-out. An empty survey prints nothing and still
// exits 0.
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
    // One client serves all three callbacks, so report reads LastFailure from whichever call
    // failed most recently.
    CCgiClient client;
    // Prints check=OUTCOME, and for a failed call also reason=NAME of the client's last failure,
    // then returns the exit status it was handed.
    const auto report = [&](const char* outcome, bool callFailed, int exit) {
        std::vector<OutputField> fields = {{"check", outcome}};
        if (callFailed) fields.push_back({"reason", CgiFailureName(client.LastFailure())});
        Print(t, fields);
        return exit;
    };
    // The request is built before the check runs, so the pointer that the callback passes stays
    // valid through every call.
    const std::string request = BuildCheckWirelessRequest(settings);
    const char *host = t.host.c_str(), *user = t.user.c_str(), *password = t.password.c_str();
    // RunWifiCheck decides which of the three calls it makes and in what order. This code only
    // maps its outcome to a line and an exit status.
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
            // A camera on WiFi is not checked. It is its own outcome with exit 6, not a failure.
            return report("connected-by-wifi", false, kExitWifiInUse);
        case kWifiCheckNoNetAttr:
            return report("no-network-attributes", true, CgiFailureExit(client.LastFailure()));
        // Every outcome other than the three above, the failed check included, is reported as
        // failure with the client's reason.
        default:
            return report("failure", true, CgiFailureExit(client.LastFailure()));
    }
}

// Makes one setwirelessattr call and prints set=ok once the camera takes it.
int Set(const WifiTarget& t, const WifiSettings& settings) {
    CCgiClient client;
    const std::string request = BuildSetWirelessRequest(settings);
    if (client.SetWirelessAttr(t.host.c_str(), t.port, t.user.c_str(), t.password.c_str(),
                               request.c_str(), kSetWirelessTimeoutMs) != 0)
        return CallFailed(t, "setwirelessattr", client);
    Print(t, {{"set", "ok"}});
    return kExitOk;
}

// Words a technician types for a choice beside the names the camera uses (any case).
struct ChoiceWord {
    // Matched without regard to case against what the technician typed.
    const char* word;
    int index;
};
// Words offered beside the camera's own names for --mode. Index 0 is the default that RunWifi
// passes as the fallback.
constexpr ChoiceWord kModeWords[] = {{"Infrastructure", 0}, {"Point-To-Point", 1}};
// For --enable, each of on, yes and true is 1, and each of off, no and false is 0.
constexpr ChoiceWord kEnableWords[] = {{"on", 1}, {"off", 0},  {"yes", 1},
                                       {"no", 0}, {"true", 1}, {"false", 0}};

// The index of a choice given by name (the camera's, or one of `words`) or number; `fallback`
// when the option is absent, which without a fallback is an error.
int TakeChoice(Arguments& arguments, const char* option, const std::optional<std::string>& text,
               std::span<const char* const> names, std::span<const ChoiceWord> words,
               std::optional<int> fallback) {
    // An absent option yields the fallback when there is one. Otherwise the option is rejected as
    // required and -1 is returned.
    if (!text) {
        if (!fallback) arguments.Reject(std::string("--") + option + " is required");
        return fallback.value_or(-1);
    }
    // The extra words are tried before the camera's names, so "ON" gives 1 without consulting the
    // name table.
    for (const ChoiceWord& word : words)
        if (EqualsIgnoreCase(word.word, *text)) return word.index;
    auto index = WifiChoiceIndex(names, *text);
    // The error lists every accepted choice. With two camera names the range reads "0 to 1"; with
    // four, "0 to 3".
    if (!index) {
        std::string choices;
        for (const ChoiceWord& word : words) choices += std::string(word.word) + ", ";
        for (const char* name : names) {
            // The camera's misspelt "Infrustructure" still works, but is not offered.
            if (std::string_view(name) != "Infrustructure") choices += QuoteForLine(name) + ", ";
        }
        arguments.Reject(std::string("--") + option + " takes " + choices + "or 0 to " +
                         std::to_string(names.size() - 1) + " (any case)");
    }
    return index.value_or(-1);
}

// inet_pton returns 1 only for a dotted IPv4 address. Anything else, such as a camera id, is taken
// as an id to search for.
bool IsAddress(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// A camera named by its id: its address and web port as a search finds it; false, with the
// failure reported, when it does not answer.
bool FindById(WifiTarget& target, const std::string& interfaceName, double seconds, bool portGiven,
              int& status) {
    std::string error;
    // Opening the session can fail, for example on a bad --interface. That failure becomes the
    // command's status, and nothing is searched.
    auto session = CliSession::Open(interfaceName, error);
    if (!session) {
        status = Failure(target.command.c_str(), error);
        return false;
    }
    // The id is copied here because target.host is overwritten with the found address below.
    const std::string id = target.host;
    SearchRounds rounds;
    rounds.seconds = seconds;
    // The per-device callback does nothing. The stop condition ends the rounds as soon as a device
    // with this id has answered, which can be well before the set number of seconds.
    session->Search(
        rounds, [](const FoundDevice&) {}, [&] { return session->Latest(id).has_value(); });
    const auto found = session->Latest(id);
    if (!found) {
        // A silent id exits with kExitUnreachable (4), the same status as a camera address that
        // does not answer.
        status = Failure(target.command.c_str(),
                         "no device with id '" + id + "' answered within " + SecondsText(seconds) +
                             " s (give the camera's address, or its id as 'search' lists it)",
                         kExitUnreachable);
        return false;
    }
    target.host = FieldText(found->record.ip);
    const auto port = ParsePortText(FieldText(found->record.port));
    // An explicit --port wins over the port the camera reports. If the reported port does not
    // parse, the port stays as it was.
    if (!portGiven && port) target.port = *port;
    return true;
}

}  // namespace

// All options are read before any check so that Finish can reject those left unread. The order is:
// validate the arguments, ask for the password, resolve an id to an address, then run the action.
int RunWifi(Arguments& arguments) {
    WifiTarget target;
    const auto user = arguments.Value("user");
    const auto password = TakePassword(arguments);
    const auto portText = arguments.Value("port");
    const std::string interfaceName = arguments.Value("interface").value_or("");
    // --seconds defaults to 3 and is bounded to 0.1 through 3600. It is used only when the
    // positional argument is an id.
    const double searchSeconds = arguments.Number("seconds", 3, 0.1, 3600);
    target.json = arguments.Flag("json");
    const bool showKey = arguments.Flag("show-key");
    const auto ssid = arguments.Value("ssid");
    const auto key = arguments.Value("key");
    const auto auth = arguments.Value("auth");
    const auto enc = arguments.Value("enc");
    const auto mode = arguments.Value("mode");
    const auto enable = arguments.Value("enable");
    const auto action = arguments.OptionalPositional();
    if (!action) arguments.Reject("missing action: get, scan, check or set");
    target.host = arguments.Positional("ADDRESS or camera ID");
    if (!user) arguments.Reject("--user is required");
    target.user = user.value_or("");
    if (portText) {
        const auto port = ParsePortText(*portText);
        if (!port) arguments.Reject("--port must be a number from 1 to 65535");
        // value_or(80) only matters after the rejection above, when the run is already going to
        // stop at Finish.
        target.port = port.value_or(80);
    }
    // Gives the prefix of messages, for example "wifi get". It is "wifi " alone when no action was
    // given.
    target.command = "wifi " + action.value_or("");

    // An absent action compares unequal to every string, so writes is false and none of the action
    // checks below dereference it.
    const bool writes = action == "check" || action == "set";
    if (action && !writes && action != "get" && action != "scan")
        arguments.Reject("unknown action '" + *action + "' (get, scan, check or set)");
    // This also rejects --show-key when the action is missing.
    if (showKey && action != "get") arguments.Reject("--show-key belongs to 'wifi get'");
    if (!writes && (ssid || key || auth || enc || mode))
        arguments.Reject(
            "--ssid, --key, --auth, --enc and --mode belong to 'wifi check' and 'wifi set'");
    // check is a write, but it still rejects --enable, because only set sends the enable choice.
    if (enable && action != "set") arguments.Reject("--enable belongs to 'wifi set'");
    WifiSettings settings;
    if (writes) {
        if (!ssid) arguments.Reject("--ssid is required");
        settings.ssid = ssid.value_or("");
        settings.key = key.value_or("");
        // auth and enc have no fallback and so are required. mode falls back to index 0 and enable
        // to index 1.
        settings.auth = TakeChoice(arguments, "auth", auth, WifiAuthNames(), {}, std::nullopt);
        settings.enc = TakeChoice(arguments, "enc", enc, WifiEncNames(), {}, std::nullopt);
        settings.mode = TakeChoice(arguments, "mode", mode, WifiModeNames(), kModeWords, 0);
        settings.enable =
            TakeChoice(arguments, "enable", enable, WifiEnableNames(), kEnableWords, 1);
    }
    // Argument errors are reported before a password is asked for, so a bad command line never
    // prompts on the terminal.
    if (!arguments.Finish()) return UsageError("wifi", arguments);
    // PasswordOrAsk returns no value when no password could be had, and that ends the run with
    // usage status 2.
    const auto typed = PasswordOrAsk("wifi", password, target.user, target.host);
    if (!typed) return kExitUsage;
    target.password = *typed;
    if (!IsAddress(target.host)) {
        int status = kExitOk;
        if (!FindById(target, interfaceName, searchSeconds, portText.has_value(), status))
            return status;
    }

    if (action == "get") return Get(target, showKey);
    if (action == "scan") return Scan(target);
    if (action == "check") return Check(target, settings);
    // Unknown actions were rejected before Finish, so any action left here is set.
    return Set(target, settings);
}
