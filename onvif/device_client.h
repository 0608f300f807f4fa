#pragma once
// The ONVIF device management client: SOAP 1.2 over HTTP POST to a device's device service,
// one request per connection through the camera clients' HTTP code (http/), so deadlines,
// cancel, answer framing and Digest are those of the CGI client. No Qt.
//
// Authentication: every request but GetSystemDateAndTime carries a WS-Security UsernameToken
// with PasswordDigest and a fresh nonce. Its Created time is the device's: before the first
// such request the client asks GetSystemDateAndTime (no account) and keeps the device clock's
// offset, as devices refuse tokens whose time is far from theirs. When the device answers HTTP
// 401 the request goes again once with HTTP Digest. The password never crosses the network in
// clear (PasswordText, Basic) unless OnvifDeviceOptions::allowPlainPassword says so.
//
// Outcomes (LastFailure): a SOAP fault NotAuthorized, or 401 after Digest, is kRefused; any other
// fault is kRejected with the fault's reason (LastReason); an HTTP error without SOAP is
// kRejected with "no ONVIF device service at this address (HTTP n)"; an answer that cannot be
// read, or whose values fail their checks, is kRejected with "unreadable answer"; kUnreachable,
// kNoAnswer, kDeadline, kCancelled, kTooLarge as for the CGI client; kArguments when a text of
// ours holds a control character or a value is out of bounds (nothing is sent).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http/http_connection.h"
#include "onvif/device_answer.h"

struct OnvifDeviceOptions {
    int timeoutMs = 3000;  // the longest wait for each piece of an answer
    // PasswordText in the token and Basic after a 401: the password in clear on the network.
    bool allowPlainPassword = false;
};

// What ApplyNetworkChange sets: each part that holds a value.
struct OnvifNetworkChange {
    std::string interfaceToken;  // from GetNetworkInterfaces; needed with `dhcp` or `address`
    bool dhcp = false;           // DHCP on (then `address` is unused)
    std::string address;         // a fixed address with `mask`
    std::string mask;
    std::string gateway;
    std::uint16_t httpPort = 0;
    std::optional<std::string> name;
};

class OnvifDeviceClient {
public:
    // `host` dotted IPv4 (or a host name), `port` and `path` of the device service's XAddr.
    // `cancel` (may be null) must outlive the client's calls.
    OnvifDeviceClient(std::string host, std::uint16_t port, std::string path, std::string user,
                      std::string password, OnvifDeviceOptions options = {},
                      const CgiCancel* cancel = nullptr);

    // Each returns kNone and fills its result, or the failure (also in LastFailure).
    CgiFailure GetSystemDateAndTime(std::int64_t& deviceUtc);
    CgiFailure GetDeviceInformation(OnvifDeviceInformation& information);
    CgiFailure GetNetworkInterfaces(std::vector<OnvifInterface>& interfaces);
    CgiFailure GetNetworkDefaultGateway(std::vector<std::string>& gateways);
    CgiFailure GetNetworkProtocols(std::vector<OnvifProtocol>& protocols);
    CgiFailure GetHostname(std::string& hostname);
    CgiFailure GetScopes(std::vector<OnvifScope>& scopes);

    // `mask` a subnet mask (sent as its prefix length); `rebootNeeded` as the device answers.
    CgiFailure SetNetworkInterfaces(const std::string& token, bool dhcp, const std::string& address,
                                    const std::string& mask, bool& rebootNeeded);
    CgiFailure SetNetworkDefaultGateway(const std::string& gateway);
    CgiFailure SetHttpPort(std::uint16_t port);
    // The name as the onvif://www.onvif.org/name/ scope: SetScopes with the device's other
    // configurable scopes kept.
    CgiFailure SetName(const std::string& name);
    CgiFailure SystemReboot();

    // The sets of `change` in an order that keeps the device reachable: name, gateway, HTTP
    // port (when it differs; the requests after it go to the new port, tried again for up to
    // 3 s while the device has not opened it yet), then the interface (a device that applies it
    // at once is followed to its new fixed address), and SystemReboot when a set answered
    // RebootNeeded. Stops at the first failure.
    CgiFailure ApplyNetworkChange(const OnvifNetworkChange& change, bool& rebooted);

    CgiFailure LastFailure() const { return m_lastFailure; }
    // Why the device refused the request with kRejected (see above); empty otherwise.
    const std::string& LastReason() const { return m_lastReason; }
    // The device clock minus the PC's, in seconds, once learnt.
    std::optional<std::int64_t> ClockOffset() const { return m_clockOffset; }

private:
    // One operation: `body` sent, the answer read into `answer` and checked to be `operation`'s
    // response. `withToken` false for GetSystemDateAndTime.
    CgiFailure Call(const std::string& operation, const std::string& body, bool withToken,
                    OnvifAnswer& answer);
    CgiFailure Exchange(const std::string& operation, const std::string& body, bool withToken,
                        OnvifAnswer& answer);
    // A Get operation whose result is the answer's `field`.
    template <typename T>
    CgiFailure Read(const char* operation, T OnvifAnswer::*field, T& result);
    std::string Token();
    CgiFailure Finish(CgiFailure failure, std::string reason = {});

    std::string m_host;
    std::uint16_t m_port;
    std::string m_path;
    std::string m_user;
    std::string m_password;
    OnvifDeviceOptions m_options;
    const CgiCancel* m_cancel;
    std::optional<std::int64_t> m_clockOffset;
    CgiFailure m_lastFailure = CgiFailure::kNone;
    std::string m_lastReason;
};
