// The state of one simulated camera: what it reports when searched and over its web port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nonce_ring.h"

namespace camsim {

// Which discovery a camera answers: our search alone, WS-Discovery (ONVIF) as well, or
// WS-Discovery alone (a camera of another maker).
enum class OnvifRole { None, Also, Only };

// New network settings for a camera, as its commands give them.
struct NetworkChange {
    std::string ip;
    std::string mask;
    std::string gateway;
    bool dhcp = false;
};

struct CameraSettings {
    std::string id;
    std::string name;  // UTF-8
    std::string mac;
    std::string uid;
    std::string version = "V1.0.0";
    uint16_t port = 80;
    std::string ip;
    std::string mask = "255.255.255.0";
    std::string gateway;
    bool dhcp = false;
    std::string user = "admin";
    std::string password;
    OnvifRole onvif = OnvifRole::None;
    // The ONVIF scopes a client may change, besides the name.
    std::vector<std::string> scopes = {"onvif://www.onvif.org/location/lab"};
};

// The camera's own wireless settings as the CGI program reads and writes them.
struct WifiSettings {
    std::string ssid;
    std::string key;
    int auth = 0;
    int enc = 0;
    int mode = 0;
    int enable = 0;
};

// One network of the camera's WiFi survey, texts as the camera reports them.
struct AccessPoint {
    std::string ssid;
    std::string rssi;
    std::string auth;
    std::string enc;
    std::string channel;
};

struct SimCamera {
    CameraSettings settings;
    WifiSettings wifi;
    bool wifiCheckRan = false;  // the last chkwirelessattr was accepted
    NonceRing nonces;           // of the Digest challenges handed out
    // Of the ONVIF security tokens taken: a token is good for a few minutes either way of the
    // device's clock, and a client makes one per request.
    NonceRing tokenNonces{4096};
    // An ONVIF network change that waits for SystemReboot (--onvif-reboot-needed).
    std::optional<NetworkChange> pendingNetwork = std::nullopt;
};

enum class WifiCheckOutcome { Success, Failure, Error };

// How the CGI program asks for the account: Basic, or Digest offering SHA-256 and MD5, or
// Digest offering MD5 alone (Basic is then refused).
enum class AuthMode { Basic, Digest, DigestMd5 };

// How the whole simulator behaves, for tests of slow or broken cameras.
struct Behaviour {
    int httpDelayMs = 0;   // pause before each HTTP answer
    int replyDelayMs = 0;  // pause before each discovery answer and command reply
    // A slow link between the PC and the cameras: a probe reaches them, and each answer the
    // PC, linkDelayMs +- linkJitterMs later (drawn uniformly for every datagram).
    int linkDelayMs = 0;
    int linkJitterMs = 0;
    int keepOpenMs = 0;     // keep a connection open this long after the answer
    bool cgiError = false;  // every CGI answer carries "[Error]"
    bool connectedByWifi = false;
    WifiCheckOutcome wifiCheck = WifiCheckOutcome::Success;
    std::vector<AccessPoint> survey;
    bool badReplyProof = false;  // sign command replies with a wrong key
    bool forgeRefusals = false;  // only answer commands seen for its ids with an unproven 401
    // WS-Discovery sent from a fresh ephemeral port each time instead of 3702.
    bool onvifEphemeralPort = false;
    AuthMode auth = AuthMode::Basic;
    int onvifClockOffsetSeconds = 0;  // the ONVIF device clock, set off on purpose
    int onvifRebootMs = 3000;         // how long a camera's web port is away after SystemReboot
    bool onvifNonceReuse = false;     // take an ONVIF token's nonce more than once
    bool onvifRebootNeeded = false;   // ONVIF network changes wait for SystemReboot
};

}  // namespace camsim
