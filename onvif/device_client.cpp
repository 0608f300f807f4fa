/*
 * Runs ONVIF device service operations against one host, port and path. Each public operation
 * checks its arguments, builds a body and passes through Call and then Exchange. Call first learns
 * the device's clock offset when a WS-Security token is needed. Exchange posts the envelope, falls
 * back to HTTP Digest on a 401, and reads the answer into an OnvifAnswer. Every outcome passes
 * through Finish, which keeps the last failure and its reason. ApplyNetworkChange chains the
 * setters in a fixed order and may move m_port and m_host as it goes, so later calls reach the
 * device where it now listens.
 */
#include "onvif/device_client.h"

#include <bit>
#include <chrono>
#include <thread>
#include <utility>

#include "base/debug_trace.h"
#include "base/text_codec.h"
#include "base/text_escape.h"
#include "http/http_auth.h"
#include "net/address_checks.h"
#include "net/address_text.h"
#include "onvif/device_request.h"
#include "onvif/ws_security.h"

namespace {

constexpr int kUnauthorized = 401;
constexpr std::string_view kNameScope = "onvif://www.onvif.org/name/";
constexpr const char* kUnreadable = "unreadable answer";
constexpr std::chrono::milliseconds kPortMoveWait(3000);
constexpr std::chrono::milliseconds kPortMoveRetry(100);

std::int64_t PcUtcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Texts of ours that go into a request: clean UTF-8, no control character.
bool Sendable(std::string_view text) {
    return IsStrictUtf8(text) && !HasControlCharacter(text);
}

}  // namespace

OnvifDeviceClient::OnvifDeviceClient(std::string host, std::uint16_t port, std::string path,
                                     std::string user, std::string password,
                                     OnvifDeviceOptions options, const CgiCancel* cancel)
    : m_host(std::move(host)),
      m_port(port),
      m_path(std::move(path)),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_options(options),
      m_cancel(cancel) {}

// Finish is called on every outcome, success too, so m_lastReason is empty after a call that gave
// no reason. Only failures are traced.
CgiFailure OnvifDeviceClient::Finish(CgiFailure failure, std::string reason) {
    m_lastFailure = failure;
    m_lastReason = std::move(reason);
    if (failure != CgiFailure::kNone)
        DebugTrace("Line-%d ONVIF %s:%u failed (%d)", __LINE__, m_host.c_str(), unsigned{m_port},
                   static_cast<int>(failure));
    return failure;
}

std::string OnvifDeviceClient::Token() {
    // Created is given in the device's clock: PC time plus the offset GetSystemDateAndTime
    // measured, or plain PC time while no offset is known. The nonce is 16 random bytes, and the
    // password goes as plain text only when the options allow it.
    const std::string created = FormatUtcTime(PcUtcSeconds() + m_clockOffset.value_or(0));
    return UsernameTokenHeader(
        m_user, m_password, created, RandomBytes(16),
        m_options.allowPlainPassword ? PasswordForm::kText : PasswordForm::kDigest);
}

CgiFailure OnvifDeviceClient::Exchange(const std::string& operation, const std::string& body,
                                       bool withToken, OnvifAnswer& answer) {
    // One deadline covers both the first post and the Digest retry.
    const CgiDeadline deadline = std::chrono::steady_clock::now() +
                                 std::chrono::milliseconds(CgiCallDeadlineMs(m_options.timeoutMs));
    const std::string envelope = SoapEnvelope(withToken ? Token() : std::string(), body);
    AnswerReader reader;
    CgiFailure failure = FetchAnswer(m_host.c_str(), m_port,
                                     SoapPost(m_host, m_port, m_path, operation, envelope, {}),
                                     m_options.timeoutMs, deadline, m_cancel, reader);
    // The retry sends no token, and a second 401 counts as refused credentials.
    if (failure == CgiFailure::kNone && StatusCode(reader.Text()) == kUnauthorized) {
        // The device wants HTTP authentication: once more with Digest, the token left out.
        std::string authorization;
        failure = AuthorizationFor(
            reader.Text(), "POST", m_path, m_user, m_password,
            m_options.allowPlainPassword ? BasicFallback::kAllowed : BasicFallback::kRefused,
            authorization);
        if (failure == CgiFailure::kNone)
            failure = FetchAnswer(
                m_host.c_str(), m_port,
                SoapPost(m_host, m_port, m_path, operation, SoapEnvelope({}, body), authorization),
                m_options.timeoutMs, deadline, m_cancel, reader);
        if (failure == CgiFailure::kNone && StatusCode(reader.Text()) == kUnauthorized)
            return Finish(CgiFailure::kRefused);
    }
    if (failure != CgiFailure::kNone) return Finish(failure);
    // An answer the reader marks incomplete counts as no answer rather than as an unreadable one.
    if (reader.Length() == AnswerLength::kIncomplete) return Finish(CgiFailure::kNoAnswer);
    answer = ReadOnvifAnswer(reader.Body());
    switch (answer.kind) {
        case OnvifAnswerKind::kFault:
            // A fault naming NotAuthorized in its code or in any subcode is a credentials failure.
            // Any other fault carries its reason, or its code when the reason is empty.
            if (answer.fault.NotAuthorized()) return Finish(CgiFailure::kRefused);
            return Finish(CgiFailure::kRejected,
                          answer.fault.reason.empty() ? answer.fault.code : answer.fault.reason);
        case OnvifAnswerKind::kResponse:
            // A response to a different operation from the one sent falls through to the
            // unreadable failure.
            if (answer.response == operation + "Response") return Finish(CgiFailure::kNone);
            break;
        case OnvifAnswerKind::kUnreadable:
            // A web server without a device service at this path (a camera's own pages, say)
            // answers with an HTTP error and no SOAP: that, not an unreadable answer, is news.
            if (const int status = StatusCode(reader.Text()); status != 200)
                return Finish(CgiFailure::kRejected,
                              "no ONVIF device service at this address (HTTP " +
                                  std::to_string(status) + ")");
            break;
    }
    return Finish(CgiFailure::kRejected, kUnreadable);
}

CgiFailure OnvifDeviceClient::Call(const std::string& operation, const std::string& body,
                                   bool withToken, OnvifAnswer& answer) {
    // These texts go into the request, so port 0 or any text with a control character or invalid
    // UTF-8 is refused before anything is sent.
    if (m_port == 0 || !Sendable(m_host) || !Sendable(m_path) || !Sendable(m_user) ||
        !Sendable(m_password))
        return Finish(CgiFailure::kArguments);
    // GetSystemDateAndTime calls Call without a token, so this does not recurse. A device that
    // rejects or refuses the time request is treated as agreeing with the PC. Its offset is set to
    // 0, so the time is asked only once per client.
    if (withToken && !m_clockOffset) {
        std::int64_t deviceUtc = 0;
        const CgiFailure failure = GetSystemDateAndTime(deviceUtc);
        // A device that does not tell its time gets the PC's; one that cannot be reached fails.
        if (failure != CgiFailure::kNone && failure != CgiFailure::kRejected &&
            failure != CgiFailure::kRefused)
            return failure;
        if (!m_clockOffset) m_clockOffset = 0;
    }
    return Exchange(operation, body, withToken, answer);
}

CgiFailure OnvifDeviceClient::GetSystemDateAndTime(std::int64_t& deviceUtc) {
    OnvifAnswer answer;
    // The time is taken before the request, so the round trip counts toward the offset. Example:
    // asked at 1000, a device that says 1090 gives an offset of 90, and tokens are then dated 90 s
    // ahead of the PC.
    const std::int64_t asked = PcUtcSeconds();
    if (const CgiFailure failure =
            Call("GetSystemDateAndTime", EmptyBody("GetSystemDateAndTime"), false, answer);
        failure != CgiFailure::kNone)
        return failure;
    // A response without a UTC date and time gives no offset and fails.
    if (!answer.deviceUtc) return Finish(CgiFailure::kRejected, kUnreadable);
    deviceUtc = *answer.deviceUtc;
    m_clockOffset = deviceUtc - asked;
    return CgiFailure::kNone;
}

template <typename T>
CgiFailure OnvifDeviceClient::Read(const char* operation, T OnvifAnswer::*field, T& result) {
    // `field` points to the OnvifAnswer member that the operation's reader fills. It is moved into
    // `result` only on success, so `result` stays as it was on failure.
    OnvifAnswer answer;
    const CgiFailure failure = Call(operation, EmptyBody(operation), true, answer);
    if (failure == CgiFailure::kNone) result = std::move(answer.*field);
    return failure;
}

CgiFailure OnvifDeviceClient::GetDeviceInformation(OnvifDeviceInformation& information) {
    return Read("GetDeviceInformation", &OnvifAnswer::information, information);
}

CgiFailure OnvifDeviceClient::GetNetworkInterfaces(std::vector<OnvifInterface>& interfaces) {
    return Read("GetNetworkInterfaces", &OnvifAnswer::interfaces, interfaces);
}

CgiFailure OnvifDeviceClient::GetNetworkDefaultGateway(std::vector<std::string>& gateways) {
    return Read("GetNetworkDefaultGateway", &OnvifAnswer::gateways, gateways);
}

CgiFailure OnvifDeviceClient::GetNetworkProtocols(std::vector<OnvifProtocol>& protocols) {
    return Read("GetNetworkProtocols", &OnvifAnswer::protocols, protocols);
}

CgiFailure OnvifDeviceClient::GetHostname(std::string& hostname) {
    return Read("GetHostname", &OnvifAnswer::hostname, hostname);
}

CgiFailure OnvifDeviceClient::GetScopes(std::vector<OnvifScope>& scopes) {
    return Read("GetScopes", &OnvifAnswer::scopes, scopes);
}

CgiFailure OnvifDeviceClient::SetNetworkInterfaces(const std::string& token, bool dhcp,
                                                   const std::string& address,
                                                   const std::string& mask, bool& rebootNeeded) {
    int prefixLength = 0;
    if (!dhcp) {
        const auto maskBits = ParseAddressText(mask);
        if (!ParseAddressText(address) || !maskBits || !IsMaskValid(mask.c_str()))
            return Finish(CgiFailure::kArguments);
        prefixLength = std::popcount(*maskBits);
    }
    if (token.empty() || !Sendable(token)) return Finish(CgiFailure::kArguments);
    OnvifAnswer answer;
    const CgiFailure failure =
        Call("SetNetworkInterfaces", SetNetworkInterfacesBody(token, dhcp, address, prefixLength),
             true, answer);
    if (failure == CgiFailure::kNone) rebootNeeded = answer.rebootNeeded;
    return failure;
}

CgiFailure OnvifDeviceClient::SetNetworkDefaultGateway(const std::string& gateway) {
    if (!ParseAddressText(gateway)) return Finish(CgiFailure::kArguments);
    OnvifAnswer answer;
    return Call("SetNetworkDefaultGateway", SetNetworkDefaultGatewayBody(gateway), true, answer);
}

CgiFailure OnvifDeviceClient::SetHttpPort(std::uint16_t port) {
    if (port == 0) return Finish(CgiFailure::kArguments);
    OnvifAnswer answer;
    return Call("SetNetworkProtocols", SetHttpPortBody(port), true, answer);
}

CgiFailure OnvifDeviceClient::SetName(const std::string& name) {
    // The name is percent-encoded into the name scope's URI below.
    if (name.empty() || name.size() > kOnvifMaxValue || !Sendable(name))
        return Finish(CgiFailure::kArguments);
    std::vector<OnvifScope> scopes;
    if (const CgiFailure failure = GetScopes(scopes); failure != CgiFailure::kNone) return failure;
    std::vector<std::string> configurable;
    // Fixed scopes are left out and every existing name scope is dropped. The list sent therefore
    // holds the other configurable scopes unchanged plus exactly one name scope.
    for (const OnvifScope& scope : scopes)
        if (!scope.fixed && !scope.uri.starts_with(kNameScope)) configurable.push_back(scope.uri);
    configurable.push_back(std::string(kNameScope) + PercentEncode(name));
    OnvifAnswer answer;
    return Call("SetScopes", SetScopesBody(configurable), true, answer);
}

CgiFailure OnvifDeviceClient::SystemReboot() {
    OnvifAnswer answer;
    return Call("SystemReboot", EmptyBody("SystemReboot"), true, answer);
}

CgiFailure OnvifDeviceClient::ApplyNetworkChange(const OnvifNetworkChange& change, bool& rebooted) {
    rebooted = false;
    bool portMoved = false;
    // A device opens its new port only once its answer is out: after a port change, a request
    // that finds the port closed is tried again for a while.
    const auto afterMove = [&](const auto& call) {
        CgiFailure result = call();
        const auto end = std::chrono::steady_clock::now() + kPortMoveWait;
        while (portMoved && result == CgiFailure::kUnreachable &&
               std::chrono::steady_clock::now() < end && !(m_cancel && m_cancel->IsCancelled())) {
            std::this_thread::sleep_for(kPortMoveRetry);
            result = call();
        }
        return result;
    };
    CgiFailure failure = CgiFailure::kNone;
    // The steps run in this order and stop at the first failure. The gateway step is skipped when
    // the change asks for DHCP.
    if (change.name) failure = SetName(*change.name);
    if (failure == CgiFailure::kNone && !change.gateway.empty() && !change.dhcp)
        failure = SetNetworkDefaultGateway(change.gateway);
    // A port equal to the current one is not sent.
    if (failure == CgiFailure::kNone && change.httpPort != 0 && change.httpPort != m_port) {
        failure = SetHttpPort(change.httpPort);
        // Devices serve the new port from the answer on.
        if (failure == CgiFailure::kNone) {
            m_port = change.httpPort;
            portMoved = true;
        }
    }
    bool rebootNeeded = false;
    // The interface step comes after the port move so that it can wait for the new port. It runs
    // for DHCP or when a fixed address is given.
    if (failure == CgiFailure::kNone && (change.dhcp || !change.address.empty())) {
        failure = afterMove([&] {
            return SetNetworkInterfaces(change.interfaceToken, change.dhcp, change.address,
                                        change.mask, rebootNeeded);
        });
        // A device that applies a fixed address at once is found there for what follows.
        if (failure == CgiFailure::kNone && !rebootNeeded && !change.dhcp) m_host = change.address;
    }
    // A reboot is sent only when the device said its new settings need one, and rebooted tells the
    // caller whether the reboot was accepted.
    if (failure == CgiFailure::kNone && rebootNeeded) {
        failure = afterMove([&] { return SystemReboot(); });
        rebooted = failure == CgiFailure::kNone;
    }
    return failure;
}
