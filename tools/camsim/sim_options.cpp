/*
 * Turns the command-line words into SimOptions. Parser::Run splits each --name=value or --name
 * value pair and hands it to ApplyOption, which sets a field or calls AddCamera, AddNetwork,
 * SetDhcpPool or ReadConfig; each config file line goes through the same ApplyOption. Only after
 * every option is read does FinishCameras fill in camera defaults and check the cameras and the
 * DHCP pool as a whole, since those depend on options given in any order. The first error stops
 * parsing and is the one reported.
 */
#include "sim_options.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "decimal.h"
#include "ipv4.h"
#include "key_values.h"
#include "veskor.h"

namespace camsim {

namespace {

// One mebibyte; a longer config file is refused rather than cut.
constexpr size_t kMaxConfigBytes = 1 << 20;

// Whether the text and its terminator fit a field of the device record the search library
// carries.
bool FitsField(const std::string& text, size_t fieldBytes) {
    // The comparison is strict: a field of N bytes holds at most N-1 characters plus the
    // terminating zero, so a 16-byte field takes 15 characters.
    return text.size() < fieldBytes;
}

// Holds the result, plus the DHCP mask and gateway, which may come before or after --dhcp-pool,
// until FinishCameras puts them into the pool.
class Parser {
public:
    ParsedOptions Run(const std::vector<std::string>& args);

private:
    bool ApplyOption(const std::string& name, const std::string& value, bool fromFile);
    bool ReadConfig(const std::string& path);
    bool AddCamera(const std::string& keys);
    bool AddNetwork(const std::string& keys);
    bool SetDhcpPool(const std::string& range);
    bool FinishCameras();
    // Keeps only the first message and returns false, so callers can return Fail(...) and later
    // failures do not hide the first cause.
    bool Fail(std::string message) {
        if (result_.error.empty()) result_.error = std::move(message);
        return false;
    }

    ParsedOptions result_;
    std::optional<std::string> dhcpMask_;
    std::optional<std::string> dhcpGateway_;
};

// Options that take no argument.
const std::set<std::string> kFlags = {"help",           "version",           "loopback-only",
                                      "cgi-error",      "connected-by-wifi", "bad-reply-proof",
                                      "forge-refusals", "onvif-nonce-reuse", "onvif-reboot-needed"};

ParsedOptions Parser::Run(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Any word not starting with -- ends parsing; there are no positional arguments.
        if (arg.rfind("--", 0) != 0) {
            Fail("unexpected argument: " + arg);
            break;
        }
        std::string name = arg.substr(2);
        std::string value;
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (!kFlags.contains(name)) {
            if (i + 1 == args.size()) {
                Fail("option --" + name + " needs a value");
                break;
            }
            value = args[++i];
        }
        // A flag written with '=' still reaches ApplyOption, which ignores its value.
        if (!ApplyOption(name, value, false)) break;
    }
    // The camera checks are skipped for --help and --version, so those work without any camera.
    if (result_.error.empty() && !result_.options.help && !result_.options.version) FinishCameras();
    // Moves result_ out, so a Parser serves a single Run.
    return std::move(result_);
}

bool Parser::ApplyOption(const std::string& name, const std::string& value, bool fromFile) {
    SimOptions& o = result_.options;
    Behaviour& b = o.behaviour;
    // Shared by every millisecond option: it accepts 0 to 600000 (ten minutes) and stores the
    // value as an int.
    auto milliseconds = [&](int& target) {
        auto ms = ParseDecimal(value, 0, 600000);
        if (!ms) return Fail("--" + name + " takes milliseconds from 0 to 600000");
        target = static_cast<int>(*ms);
        return true;
    };
    if (name == "help") {
        o.help = true;
    } else if (name == "version") {
        o.version = true;
    } else if (name == "camera") {
        // Each --camera adds one camera; its defaults and checks come later, in FinishCameras.
        return AddCamera(value);
    } else if (name == "config") {
        // Config files cannot nest, so a file cannot include itself.
        if (fromFile) return Fail("a config file cannot name another config file");
        return ReadConfig(value);
    } else if (name == "netns") {
        o.netns = value;
    } else if (name == "interface") {
        o.interface = value;
    } else if (name == "loopback-only") {
        o.loopbackOnly = true;
    } else if (name == "dhcp-pool") {
        return SetDhcpPool(value);
    } else if (name == "dhcp-mask") {
        dhcpMask_ = value;
    } else if (name == "dhcp-gateway") {
        dhcpGateway_ = value;
    } else if (name == "http-delay") {
        return milliseconds(b.httpDelayMs);
    } else if (name == "reply-delay") {
        return milliseconds(b.replyDelayMs);
    } else if (name == "link-delay") {
        return milliseconds(b.linkDelayMs);
    } else if (name == "link-jitter") {
        return milliseconds(b.linkJitterMs);
    } else if (name == "keep-open") {
        return milliseconds(b.keepOpenMs);
    } else if (name == "cgi-error") {
        b.cgiError = true;
    } else if (name == "connected-by-wifi") {
        b.connectedByWifi = true;
    } else if (name == "bad-reply-proof") {
        b.badReplyProof = true;
    } else if (name == "forge-refusals") {
        b.forgeRefusals = true;
    } else if (name == "onvif-clock-offset") {
        // Up to ten years either way: a camera out of the box may think it is 1970 or 2038.
        auto seconds = ParseDecimal(value, -315360000, 315360000);
        // 315360000 seconds is 3650 days of 86400 seconds.
        if (!seconds) return Fail("--onvif-clock-offset takes seconds, -315360000 to 315360000");
        b.onvifClockOffsetSeconds = static_cast<int>(*seconds);
    } else if (name == "onvif-reboot-needed") {
        b.onvifRebootNeeded = true;
    } else if (name == "onvif-nonce-reuse") {
        b.onvifNonceReuse = true;
    } else if (name == "onvif-reboot-delay") {
        return milliseconds(b.onvifRebootMs);
    } else if (name == "wifi-network") {
        return AddNetwork(value);
    } else if (name == "wifi-check") {
        static const std::map<std::string, WifiCheckOutcome> outcomes = {
            {"success", WifiCheckOutcome::Success},
            {"failure", WifiCheckOutcome::Failure},
            {"error", WifiCheckOutcome::Error}};
        // Only the exact lower-case spellings match, because the map lookup is case-sensitive.
        auto found = outcomes.find(value);
        if (found == outcomes.end()) return Fail("--wifi-check takes success, failure or error");
        b.wifiCheck = found->second;
    } else if (name == "onvif-answer-port") {
        if (value != "3702" && value != "ephemeral")
            return Fail("--onvif-answer-port takes 3702 or ephemeral");
        // Only the two spellings pass; 3702 leaves onvifEphemeralPort false.
        b.onvifEphemeralPort = value == "ephemeral";
    } else if (name == "auth") {
        static const std::map<std::string, AuthMode> modes = {{"basic", AuthMode::Basic},
                                                              {"digest", AuthMode::Digest},
                                                              {"digest-md5", AuthMode::DigestMd5}};
        auto found = modes.find(value);
        if (found == modes.end()) return Fail("--auth takes basic, digest or digest-md5");
        b.auth = found->second;
    } else {
        // Reached for an unknown name from the command line and from a config line alike.
        return Fail("unknown option --" + name);
    }
    return true;
}

bool Parser::ReadConfig(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail("cannot read config file " + path);
    // Reads one byte beyond the limit, so a gcount above kMaxConfigBytes shows the file is too
    // large without reading the rest.
    std::string text(kMaxConfigBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxConfigBytes) return Fail("config file too large: " + path);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Drops the carriage return of Windows line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is # are skipped; a # further
        // along the line stays part of the value.
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t nameEnd = line.find_first_of(" \t", start);
        // The name runs to the first blank or tab, or to the end of the line when nameEnd is npos.
        const std::string name = line.substr(start, nameEnd - start);
        std::string value;
        if (nameEnd != std::string::npos) {
            const size_t valueStart = line.find_first_not_of(" \t", nameEnd);
            // The value is the rest of the line after the blanks, with inner and trailing blanks
            // kept; a name alone gives an empty value.
            if (valueStart != std::string::npos) value = line.substr(valueStart);
        }
        if (!ApplyOption(name, value, true)) {
            result_.error = path + ":" + std::to_string(number) + ": " + result_.error;
            return false;
        }
    }
    return true;
}

bool Parser::AddCamera(const std::string& keys) {
    auto items = SplitKeyValues(keys);
    if (!items) return Fail("--camera: malformed key=value list: " + keys);
    CameraSettings camera;
    // Text keys map to member pointers, so one line stores any of them; their contents are checked
    // only in FinishCameras.
    const std::map<std::string, std::string CameraSettings::*> texts = {
        {"id", &CameraSettings::id},           {"name", &CameraSettings::name},
        {"mac", &CameraSettings::mac},         {"uid", &CameraSettings::uid},
        {"version", &CameraSettings::version}, {"ip", &CameraSettings::ip},
        {"mask", &CameraSettings::mask},       {"gateway", &CameraSettings::gateway},
        {"user", &CameraSettings::user},       {"password", &CameraSettings::password}};
    for (const auto& [key, value] : *items) {
        if (auto text = texts.find(key); text != texts.end()) {
            camera.*(text->second) = value;
        } else if (key == "port") {
            // Port 0 is refused; a camera without the key keeps the default port from
            // CameraSettings.
            auto port = ParseDecimal(value, 1, 65535);
            if (!port) return Fail("--camera: port must be 1 to 65535: " + value);
            camera.port = static_cast<uint16_t>(*port);
        } else if (key == "dhcp") {
            if (value != "0" && value != "1") return Fail("--camera: dhcp must be 0 or 1");
            camera.dhcp = value == "1";
        } else if (key == "onvif") {
            static const std::map<std::string, OnvifRole> roles = {
                {"no", OnvifRole::None}, {"also", OnvifRole::Also}, {"only", OnvifRole::Only}};
            auto role = roles.find(value);
            if (role == roles.end()) return Fail("--camera: onvif must be no, also or only");
            camera.onvif = role->second;
        } else {
            return Fail("--camera: unknown key " + key);
        }
    }
    // Cameras are appended in order; FinishCameras numbers them by this position for defaults and
    // messages.
    result_.options.cameras.push_back(std::move(camera));
    return true;
}

bool Parser::AddNetwork(const std::string& keys) {
    auto items = SplitKeyValues(keys);
    if (!items) return Fail("--wifi-network: malformed key=value list: " + keys);
    AccessPoint network;
    // Every access point field is kept as text and not checked.
    const std::map<std::string, std::string AccessPoint::*> fields = {
        {"ssid", &AccessPoint::ssid},
        {"rssi", &AccessPoint::rssi},
        {"auth", &AccessPoint::auth},
        {"enc", &AccessPoint::enc},
        {"channel", &AccessPoint::channel}};
    for (const auto& [key, value] : *items) {
        auto field = fields.find(key);
        if (field == fields.end()) return Fail("--wifi-network: unknown key " + key);
        network.*(field->second) = value;
    }
    // Survey networks are listed in the order they are given.
    result_.options.behaviour.survey.push_back(std::move(network));
    return true;
}

bool Parser::SetDhcpPool(const std::string& range) {
    const size_t dash = range.find('-');
    auto first = ParseIpv4(range.substr(0, dash));
    auto last = dash == std::string::npos ? first : ParseIpv4(range.substr(dash + 1));
    // A reversed range fails, while a first address equal to the last is allowed. A second
    // --dhcp-pool replaces the first.
    if (!first || !last || *last < *first) return Fail("--dhcp-pool takes FIRST-LAST addresses");
    // Mask and gateway stay empty here; FinishCameras fills them in from --dhcp-mask and
    // --dhcp-gateway.
    result_.options.dhcpPool = DhcpPool{*first, *last, {}, {}};
    return true;
}

bool Parser::FinishCameras() {
    SimOptions& o = result_.options;
    // Runs before the pool and namespace checks, so a missing camera is reported first.
    if (o.cameras.empty()) return Fail("no camera given (--camera or --config)");
    if (o.dhcpPool) {
        o.dhcpPool->mask = dhcpMask_.value_or("255.255.255.0");
        o.dhcpPool->gateway = dhcpGateway_.value_or("");
        auto mask = ParseIpv4(o.dhcpPool->mask);
        // The mask is checked here rather than in SetDhcpPool because it may be given after the
        // pool.
        if (!mask || !MaskPrefixLength(*mask)) return Fail("--dhcp-mask is not a valid mask");
        if (!o.dhcpPool->gateway.empty() && !ParseIpv4(o.dhcpPool->gateway))
            return Fail("--dhcp-gateway is not an address");
    } else if (dhcpMask_ || dhcpGateway_) {
        return Fail("--dhcp-mask and --dhcp-gateway need --dhcp-pool");
    }
    // Without --loopback-only a namespace is required, so camsim never plays on the host's own
    // network.
    if (!o.loopbackOnly && o.netns.empty())
        return Fail("give --netns NAME (the namespace to play in) or --loopback-only");
    if (o.loopbackOnly && !o.interface.empty()) return Fail("--loopback-only manages no interface");
    // Cameras may share an id when their MACs differ, as factory clones do.
    std::set<std::pair<std::string, std::string>> clones;
    std::set<std::pair<std::string, uint16_t>> endpoints;
    for (size_t i = 0; i < o.cameras.size(); ++i) {
        CameraSettings& c = o.cameras[i];
        // Camera numbers in messages and defaults count from 1, in the order the cameras were
        // given.
        const std::string which = "camera " + std::to_string(i + 1) + ": ";
        char buffer[64];
        if (c.id.empty()) {
            // The third camera, for example, gets CAMSIM0003; the id is filled in only when none
            // was given.
            std::snprintf(buffer, sizeof buffer, "CAMSIM%04zu", i + 1);
            c.id = buffer;
        }
        if (c.name.empty()) c.name = "Camera " + std::to_string(i + 1);
        if (c.mac.empty()) {
            // The two bytes of the camera number in hex: camera 300 (0x12C) gets
            // 02:0C:00:00:01:2C.
            std::snprintf(buffer, sizeof buffer, "02:0C:00:00:%02zX:%02zX", (i + 1) >> 8,
                          (i + 1) & 0xff);
            c.mac = buffer;
        }
        if (c.uid.empty()) {
            // Camera 12, for example, gets SIMU-000012-CAMSM.
            std::snprintf(buffer, sizeof buffer, "SIMU-%06zu-CAMSM", i + 1);
            c.uid = buffer;
        }
        // An empty password is replaced by a fixed default, so every camera has an account
        // password.
        if (c.password.empty()) c.password = "ruvok";
        // Checked after the defaults because ip has none: a camera without ip= fails here.
        auto ip = ParseIpv4(c.ip);
        auto mask = ParseIpv4(c.mask);
        if (!ip) return Fail(which + "ip is missing or not an address");
        if (!mask || !MaskPrefixLength(*mask)) return Fail(which + "mask is not a valid mask");
        if (!c.gateway.empty() && !ParseIpv4(c.gateway)) return Fail(which + "bad gateway");
        if (o.loopbackOnly && (*ip >> 24) != 127)
            return Fail(which + "--loopback-only cameras need addresses in 127.0.0.0/8");
        // Only these six texts go into the search library's device record, each paired with the
        // size of its field.
        const std::pair<const std::string*, size_t> recordTexts[] = {
            {&c.id, sizeof DeviceRecord::id},     {&c.version, sizeof DeviceRecord::version},
            {&c.name, sizeof DeviceRecord::name}, {&c.mac, sizeof DeviceRecord::mac},
            {&c.uid, sizeof DeviceRecord::uid},   {&c.ip, sizeof DeviceRecord::ip}};
        for (const auto& [text, fieldBytes] : recordTexts) {
            if (!FitsField(*text, fieldBytes))
                return Fail(which + "a text is longer than its record field");
            // The record's field would end at the zero: the camera would go by a cut text
            // that no command could be addressed to.
            if (text->find('\0') != std::string::npos)
                return Fail(which + "a text holds a zero byte");
        }
        // Defaults are applied first, so two cameras left without id and mac still differ through
        // their numbers.
        if (!clones.insert({c.id, c.mac}).second)
            return Fail(which + "id " + c.id + " with MAC " + c.mac + " is used twice");
        // Address and port are compared as the given texts, so two cameras may share an address on
        // different ports.
        if (!endpoints.insert({c.ip, c.port}).second)
            return Fail(which + c.ip + ":" + std::to_string(c.port) + " is used twice");
    }
    return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    // Each call makes a fresh Parser, so nothing carries over between calls.
    return Parser().Run(args);
}

// Returned as one raw string literal, so its line breaks and indents are printed as written.
const char* UsageText() {
    return R"(camsim: plays one or many network cameras for trying and testing the installation wizard.

Usage: camsim [OPTIONS]

Where it runs (one of the two is required; camsim never plays on the machine's own network):
  --netns NAME          run only inside the network namespace NAME (ip netns); anything else is refused
  --interface IF        the adapter in that namespace whose addresses camsim adds and moves
                        (discovery answers leave through it); without it the addresses must exist
  --loopback-only       play web servers on 127.0.0.0/8 only, without discovery (no root needed)

Cameras:
  --camera KEYS         one camera, KEYS a list key=value,key=value (a backslash escapes , = \):
                          id       device identity (default CAMSIM0001, ...); cameras
                                   with different MACs may share one, as clones do
                          name     UTF-8 device name, at most 40 bytes (default "Camera N")
                          ip       address (required)       mask     default 255.255.255.0
                          gateway  default none             port     web port, default 80
                          mac      default 02:0C:00:00:HH:LL   uid   default SIMU-00000N-CAMSM
                          version  default V1.0.0           dhcp     0 or 1, default 0
                          user     account user, default admin
                          password account password, default ruvok
                          onvif    no (default), also (answers WS-Discovery too) or only
                                   (WS-Discovery alone, as a camera of another maker)
  --config FILE         read options from FILE: one option a line without the leading "--",
                        then a blank and its value ("camera id=A1,ip=10.77.1.1"); # starts a comment
  --dhcp-pool A-B       addresses a camera takes when switched to DHCP (first free one)
  --dhcp-mask MASK      mask given with a pool address (default 255.255.255.0)
  --dhcp-gateway GW     gateway given with a pool address (default: the camera keeps its own)

Behaviour (for tests):
  --http-delay MS       wait MS milliseconds before each HTTP answer
  --reply-delay MS      wait MS milliseconds before each search answer and command reply
  --link-delay MS       a slow link for the search: each probe reaches the cameras and each
                        answer the PC MS milliseconds later
  --link-jitter MS      ... give or take up to MS milliseconds, for every datagram anew
  --keep-open MS        keep each HTTP connection open MS milliseconds after the answer
  --cgi-error           every CGI answer carries "[Error]"
  --wifi-network KEYS   a network of the WiFi survey, keys ssid, rssi, auth, enc, channel
                        (repeat for more networks)
  --wifi-check OUTCOME  result of a WiFi check: success (default), failure (chkres 0) or
                        error (chkwirelessattr answers "[Error]")
  --connected-by-wifi   the cameras report that they are connected by WiFi
  --bad-reply-proof     command replies carry a proof made with a wrong key (a forged reply)
  --forge-refusals      a forger: answers nothing but every command seen for its cameras' ids,
                        at once, with a 401 under a wrong proof, and changes nothing
  --auth MODE           how the CGI program asks for the account: basic (default), digest
                        (Digest with SHA-256 or MD5, Basic refused) or digest-md5 (Digest
                        with MD5 only, Basic refused)
  --help                this text
  --version             the version of the build

WS-Discovery (cameras with onvif=also or only): answers Probes on 239.255.255.250:3702 with a
ProbeMatch (XAddrs http://IP:PORT/onvif/device_service, scopes name, hardware and location),
sends a Hello when camsim starts and a Bye when it ends, each from the camera's address.
  --onvif-answer-port P the port all of that leaves from: 3702 (default, as most devices) or
                        ephemeral (a fresh port the system chooses each time, as some devices)

ONVIF device service (the same cameras, SOAP 1.2 POST to /onvif/device_service on the web
port): GetSystemDateAndTime (no account), GetCapabilities, GetDeviceInformation,
GetNetworkInterfaces, GetNetworkDefaultGateway, GetNetworkProtocols, GetHostname, GetDNS,
GetScopes, SetNetworkInterfaces, SetNetworkDefaultGateway, SetNetworkProtocols, SetScopes,
AddScopes, RemoveScopes and SystemReboot, and a media service with one empty profile
(GetProfiles, GetProfile), with a WS-Security UsernameToken (password digest) or HTTP Digest.
A new address or port is taken right after the answer (RebootNeeded false, unless
--onvif-reboot-needed).
  --onvif-clock-offset S  the device clock runs S seconds off (negative: behind); tokens are
                        taken within 5 minutes of it
  --onvif-nonce-reuse    take a token's nonce again (by default each is taken once), as many
                        devices do and clients that keep one token for a session need
  --onvif-reboot-needed  SetNetworkInterfaces answers RebootNeeded true and the new address
                        waits for SystemReboot
  --onvif-reboot-delay MS after SystemReboot the web port is away MS milliseconds (default 3000)

Web port: "/" shows a small page; "/cgi-bin/hi3510/param.cgi?cmd=..." takes getnetattr,
getwirelessattr, searchwireless, setwirelessattr, chkwirelessattr and getchkwireless with
Basic or Digest authentication (--auth). camsim ends on SIGINT or SIGTERM.
)";
}

}  // namespace camsim
