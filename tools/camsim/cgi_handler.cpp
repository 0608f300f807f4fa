/*
 * Builds the whole HTTP answer for one request to one simulated camera. AnswerRequest turns away
 * methods other than GET and HEAD, serves a small home page at "/" or "/index.html", and answers
 * 404 for every path but the parameter CGI. For that path it checks credentials through
 * Unauthorized, then hands the query items to CgiBody, which dispatches on the cmd item and writes
 * "var name=value;" lines or "[Succeed]"/"[Error]" texts. The camera is taken by mutable reference
 * because the WiFi commands and each Digest challenge change its state.
 */
#include "cgi_handler.h"

#include <map>
#include <optional>

#include "base/text_escape.h"
#include "decimal.h"
#include "digest_auth.h"

namespace camsim {

namespace {

// Compared with the path part only, as TargetPath returns it, so a query string does not stop a
// request from reaching authentication and the commands.
constexpr std::string_view kCgiPath = "/cgi-bin/hi3510/param.cgi";
constexpr std::string_view kRealm = "camsim";
// Byte limits, not character limits: a 33-byte SSID or a 64-byte key makes setwirelessattr and
// chkwirelessattr answer "[Error]bad parameter.". An empty value is still accepted.
constexpr size_t kMaxSsidBytes = 32;
constexpr size_t kMaxKeyBytes = 63;

// Content-Length is always the body's size, also when withBody is false, so a HEAD answer
// announces the length a GET would get. extraHeaders is pasted in before the blank line, so each
// of its lines must already end in CRLF.
std::string Response(int status, std::string_view reason, const std::string& body,
                     bool withBody = true, const std::string& extraHeaders = {}) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    text += "Server: camsim\r\n";
    // Written without a blank after the colon, as the cameras write it; the client takes both.
    text += "Content-Type:text/html\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Cache-Control: no-cache\r\n";
    text += "Connection: close\r\n";
    text += extraHeaders;
    text += "\r\n";
    if (withBody) text += body;
    return text;
}

std::string TextLine(std::string_view name, std::string_view value) {
    return std::string(name) + "=\"" + std::string(value) + "\";\r\n";
}

// Unquoted form: ("var dnsstat", 1) gives var dnsstat=1;\r\n.
std::string NumberLine(std::string_view name, int value) {
    return std::string(name) + "=" + std::to_string(value) + ";\r\n";
}

// Each settings value is escaped before it goes into the title, heading or table. The labels are
// fixed literals and go in unescaped. The pointers refer into s, which outlives the loop.
std::string HomePage(const CameraSettings& s) {
    std::string rows;
    const std::pair<const char*, const std::string*> fields[] = {
        {"Device ID", &s.id}, {"Version", &s.version}, {"MAC address", &s.mac},
        {"UID", &s.uid},      {"IP address", &s.ip},   {"Subnet mask", &s.mask}};
    for (const auto& [label, value] : fields)
        rows +=
            "<tr><th>" + std::string(label) + "</th><td>" + MarkupEscape(*value) + "</td></tr>\n";
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + MarkupEscape(s.name) +
           "</title></head>\n<body><h1>" + MarkupEscape(s.name) + "</h1>\n<table>\n" + rows +
           "</table>\n<p>Simulated camera (camsim).</p></body></html>\n";
}

// The first DNS server reported is the gateway, the second is empty and dnsstat is fixed at 1.
// networktype comes from the behaviour, not from the camera's settings.
std::string NetAttrBody(const SimCamera& camera, const Behaviour& behaviour) {
    const CameraSettings& s = camera.settings;
    return "var dhcpflag=\"" + std::string(s.dhcp ? "on" : "off") + "\";\r\n" +
           TextLine("var ip", s.ip) + TextLine("var netmask", s.mask) +
           TextLine("var gateway", s.gateway) + TextLine("var macaddress", s.mac) +
           TextLine("var fdnsip", s.gateway) + TextLine("var sdnsip", "") +
           NumberLine("var dnsstat", 1) +
           TextLine("var networktype", behaviour.connectedByWifi ? "WiFi" : "LAN");
}

std::string WirelessAttrBody(const WifiSettings& wifi) {
    return NumberLine("var wf_enable", wifi.enable) + TextLine("var wf_ssid", wifi.ssid) +
           NumberLine("var wf_auth", wifi.auth) + TextLine("var wf_key", wifi.key) +
           NumberLine("var wf_enc", wifi.enc) + NumberLine("var wf_mode", wifi.mode);
}

// The count comes first, then five indexed lines per access point. With two entries you get
// waccess_points=2, then wessid[0] to wchannel[0], then wessid[1] to wchannel[1]. Every field,
// rssi and channel included, is written quoted.
std::string SurveyBody(const Behaviour& behaviour) {
    std::string body = NumberLine("var waccess_points", static_cast<int>(behaviour.survey.size()));
    for (size_t i = 0; i < behaviour.survey.size(); ++i) {
        const AccessPoint& ap = behaviour.survey[i];
        const std::string index = "[" + std::to_string(i) + "]";
        body += TextLine("wessid" + index, ap.ssid) + TextLine("wrssi" + index, ap.rssi) +
                TextLine("wauth" + index, ap.auth) + TextLine("wenc" + index, ap.enc) +
                TextLine("wchannel" + index, ap.channel);
    }
    return body;
}

// A text the camera can write back between the double quotes of its "var name=\"value\";"
// lines: a line break or a '"' in it could end the value early and forge a later variable.
bool FitsQuotedValue(const std::string& text) {
    // Bytes 0x80 and above pass, so a UTF-8 SSID is accepted; only control bytes, DEL and the
    // double quote are refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '"') return false;
    return true;
}

// Applies the -wf_... items of a set or check command to a copy of the WiFi settings;
// nullopt when one of them is out of range. Items that are not given keep their value.
std::optional<WifiSettings> ReadWifiItems(const std::map<std::string, std::string>& items,
                                          WifiSettings wifi) {
    // Each entry pairs an item name with the field it sets and its inclusive upper bound; the
    // lower bound is 0 for each of them. "-wf_auth=2" sets auth to 2, while "-wf_auth=4" or
    // "-wf_auth=x" makes the whole result nullopt.
    const std::pair<const char*, std::pair<int WifiSettings::*, int>> numbers[] = {
        {"-wf_enable", {&WifiSettings::enable, 1}},
        {"-wf_auth", {&WifiSettings::auth, 3}},
        {"-wf_enc", {&WifiSettings::enc, 1}},
        {"-wf_mode", {&WifiSettings::mode, 1}}};
    for (const auto& [name, field] : numbers) {
        auto item = items.find(name);
        if (item == items.end()) continue;
        auto value = ParseDecimal(item->second, 0, field.second);
        // One bad item rejects the whole set. Because wifi is a copy, the items applied before it
        // are dropped and the caller's settings stay as they were.
        if (!value) return std::nullopt;
        wifi.*(field.first) = static_cast<int>(*value);
    }
    if (auto ssid = items.find("-wf_ssid"); ssid != items.end()) {
        if (ssid->second.size() > kMaxSsidBytes || !FitsQuotedValue(ssid->second))
            return std::nullopt;
        wifi.ssid = ssid->second;
    }
    if (auto key = items.find("-wf_key"); key != items.end()) {
        if (key->second.size() > kMaxKeyBytes || !FitsQuotedValue(key->second)) return std::nullopt;
        wifi.key = key->second;
    }
    return wifi;
}

// A missing cmd item becomes the empty command and ends at "[Error]unknown command.".
std::string CgiBody(const std::map<std::string, std::string>& items, SimCamera& camera,
                    const Behaviour& behaviour) {
    auto cmd = items.find("cmd");
    const std::string command = cmd == items.end() ? "" : cmd->second;
    if (command == "getnetattr") return NetAttrBody(camera, behaviour);
    if (command == "getwirelessattr") return WirelessAttrBody(camera.wifi);
    if (command == "searchwireless") return SurveyBody(behaviour);
    if (command == "getchkwireless") {
        // chkres is 1 only when the latest chkwirelessattr was accepted and the behaviour's
        // outcome is Success. Any other outcome reports 0.
        const bool passed = camera.wifiCheckRan && behaviour.wifiCheck == WifiCheckOutcome::Success;
        return NumberLine("var chkres", passed ? 1 : 0);
    }
    if (command == "setwirelessattr") {
        // The items are checked against the current settings, and the camera is changed only when
        // every item passes.
        auto wifi = ReadWifiItems(items, camera.wifi);
        if (!wifi) return "[Error]bad parameter.\r\n";
        camera.wifi = *wifi;
        return "[Succeed]set ok.\r\n";
    }
    if (command == "chkwirelessattr") {
        // getchkwireless tells the result of this check, never that of an earlier one.
        camera.wifiCheckRan = false;
        // The result is only checked, never stored, so a check leaves camera.wifi as it is. A bad
        // parameter or a refused check leaves wifiCheckRan false, so getchkwireless then reports
        // 0.
        if (!ReadWifiItems(items, camera.wifi)) return "[Error]bad parameter.\r\n";
        if (behaviour.wifiCheck == WifiCheckOutcome::Error) return "[Error]check refused.\r\n";
        camera.wifiCheckRan = true;
        return "[Succeed]check started.\r\n";
    }
    return "[Error]unknown command.\r\n";
}

// The 401 answer, or nothing when the request proves the camera's account in the way the
// camera asks for it. Every Digest 401 carries a fresh nonce.
std::optional<std::string> Unauthorized(const HttpRequest& request, SimCamera& camera,
                                        const Behaviour& behaviour, bool withBody) {
    // In Basic mode the user and password must match exactly, and any failure, a missing header
    // included, gets a Basic challenge. Every other mode goes the Digest way.
    const CameraSettings& s = camera.settings;
    const std::string body = "[Error]unauthorized.\r\n";
    if (behaviour.auth == AuthMode::Basic) {
        auto given = BasicCredentials(request);
        if (given && given->user == s.user && given->password == s.password) return std::nullopt;
        return Response(401, "Unauthorized", body, withBody,
                        "WWW-Authenticate: Basic realm=\"" + std::string(kRealm) + "\"\r\n");
    }
    // stale is set only when the proof is right but its nonce is not in camera.nonces. A wrong
    // proof gets a plain challenge instead. Issue is called for every Digest 401, so each one
    // carries a new nonce.
    bool stale = false;
    auto parameters = DigestParameters(request);
    if (parameters && DigestProves(*parameters, request, {std::string(kRealm), s.user, s.password},
                                   behaviour.auth)) {
        // at() cannot throw here, because DigestProves returns false when the nonce parameter is
        // missing.
        if (camera.nonces.Contains(parameters->at("nonce"))) return std::nullopt;
        stale = true;  // right, but for a nonce the camera no longer keeps
    }
    return Response(401, "Unauthorized", body, withBody,
                    DigestChallenges(kRealm, camera.nonces.Issue(), behaviour.auth, stale));
}

}  // namespace

std::string AnswerRequest(const HttpRequest& request, SimCamera& camera,
                          const Behaviour& behaviour) {
    const bool withBody = request.method != "HEAD";
    // The 405 answer has an empty body, so withBody makes no difference to it.
    if (request.method != "GET" && request.method != "HEAD")
        return Response(405, "Method Not Allowed", "", true, "Allow: GET, HEAD\r\n");
    const std::string_view path = TargetPath(request.target);
    if (path == "/" || path == "/index.html")
        return Response(200, "OK", HomePage(camera.settings), withBody);
    if (path != kCgiPath) return Response(404, "Not Found", "[Error]no such page.\r\n", withBody);
    // Credentials are checked before cgiError, so a busy camera still asks for them first.
    if (auto refusal = Unauthorized(request, camera, behaviour, withBody)) return *refusal;
    // The failure is reported in the body while the status stays 200.
    if (behaviour.cgiError) return Response(200, "OK", "[Error]camera busy.\r\n", withBody);
    std::map<std::string, std::string> items;
    // emplace keeps the first value of a repeated name, so "cmd=getnetattr&cmd=setwirelessattr"
    // runs getnetattr.
    for (auto& [name, value] : QueryItems(request.target)) items.emplace(name, value);
    return Response(200, "OK", CgiBody(items, camera, behaviour), withBody);
}

// A fixed text with no Server header and no body, since no method is known to decide on HEAD.
std::string AnswerMalformed() {
    return "HTTP/1.1 400 Bad Request\r\nContent-Type:text/html\r\nContent-Length: 0\r\n"
           "Connection: close\r\n\r\n";
}

}  // namespace camsim
