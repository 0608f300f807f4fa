#pragma once
// The camera's web side: one GET to its parameter CGI program per call, over a connection of
// its own, and the values the camera's answer assigns. No Qt: the WiFi page and orvane-cli use
// the same client.
//
// An answer is complete when the camera closes the connection or when the length it announced
// (Content-Length, or the end of a chunked body) has arrived; a camera that keeps the
// connection open costs nothing more. Answers are read whole up to kMaxAnswerBytes, and every
// call ends by its deadline, however slowly the camera answers.
//
// Authentication: the first request of a call goes without an account; when the camera answers
// 401, the call asks again with Digest (SHA-256 preferred, then MD5) when the camera offers it,
// else with Basic. So the password crosses the network in clear only for cameras that know
// nothing better.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The camera's wired network attributes (cmd=getnetattr).
struct NetAttr {
    int32_t dhcpflag;     // 1 when "dhcpflag" is exactly "on"
    int32_t dnsstat;      // decimal, 0 when missing
    int32_t networktype;  // 1 when the camera is connected by WiFi ("WiFi", "Wireless LAN")
    char ip[32];
    char netmask[32];
    char gateway[32];
    char macaddress[32];
    char fdnsip[32];
    char sdnsip[32];
};

// The camera's wireless settings (cmd=getwirelessattr). The numbers are the indexes of the
// WiFi page's lists: see configure/wifi_request.h.
struct WirelessAttr {
    char wf_ssid[64];
    char wf_key[64];
    int32_t wf_auth;
    int32_t wf_enc;
    int32_t wf_mode;
    int32_t wf_enable;
};

// One network of the camera's survey (cmd=searchwireless), texts as the camera sent them.
struct WirelessAccessPoint {
    char number[32];  // 1-based position in the survey
    char wessid[128];
    char wrssi[128];
    char wauth[64];
    char wenc[64];
    char wchannel[64];
};

// Far above any survey (a hundred networks take some 20 KB); a larger answer fails the call
// rather than being cut.
inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

// Why the last call of a client failed.
enum class CgiFailure {
    kNone,
    kArguments,     // a record or an argument was missing, or port 0: nothing was sent
    kUnreachable,   // no such host, no connection within 1000 ms, or the request could not go out
    kNoAnswer,      // connected, but the answer did not arrive (time-out or closed empty)
    kRefused,       // the camera answered 401: wrong account
    kRejected,      // the camera answered, but not with an accepted answer ("[Error]", status...)
    kTooLarge,      // the answer passed kMaxAnswerBytes
    kCancelled,     // the caller's CgiCancel was set
    kCheckFailed,   // GetCheckWireless: the camera's check result was not 1
    kDeadline,      // the call ran past its deadline (CgiCallDeadlineMs): a camera that drips
    kBadChallenge,  // the camera's 401 asks for the account with control characters: not answered
};

// However a camera drips its answer, a call (its connections, the second request after a 401
// included) ends by this many milliseconds after it began, with kDeadline: room for three full
// waits of `timeoutMs` (the 401, the head, the body) and the connections.
constexpr long long CgiCallDeadlineMs(int timeoutMs) {
    return 3LL * (timeoutMs > 0 ? timeoutMs : 0) + 2000;
}

// Lets another thread end the calls of every client that holds it: each wait of a call looks at
// it at least every 50 ms, so a cancelled call returns -1 within about 100 ms.
class CgiCancel {
public:
    void Cancel() { m_cancelled.store(true); }
    void Reset() { m_cancelled.store(false); }
    bool IsCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

class CCgiClient {
public:
    CCgiClient() = default;
    // `cancel` (may be null) must outlive the client's calls.
    explicit CCgiClient(const CgiCancel* cancel) : m_cancel(cancel) {}

    // Each returns 0 on success and -1 on failure, LastFailure() telling why. `host` is a dotted
    // IPv4 address or a host name, `user` and `password` any length. `timeoutMs` is the longest
    // wait for each piece of the answer; CgiCallDeadlineMs(timeoutMs) bounds the whole call. A
    // failed query leaves the record or list untouched; a successful one writes only the fields
    // its command reads.
    int32_t GetNetAttr(const char* host, uint16_t port, const char* user, const char* password,
                       int timeoutMs, NetAttr* attr);
    int32_t GetWirelessAttr(const char* host, uint16_t port, const char* user, const char* password,
                            int timeoutMs, WirelessAttr* attr);
    // Appends the survey's networks; never clears the list.
    int32_t SearchWireless(const char* host, uint16_t port, const char* user, const char* password,
                           int timeoutMs, std::vector<WirelessAccessPoint>* list);
    // `request` is a request line without the protocol word ("GET /cgi-bin/...?cmd=...").
    // Succeeds when the answer is accepted and its "chkres" reads 1.
    int32_t GetCheckWireless(const char* host, uint16_t port, const char* user,
                             const char* password, const char* request, int timeoutMs);
    // Succeeds when the answer is accepted.
    int32_t SendCgiCommand(const char* host, uint16_t port, const char* user, const char* password,
                           const char* request, int timeoutMs);
    int32_t SetWirelessAttr(const char* host, uint16_t port, const char* user, const char* password,
                            const char* request, int timeoutMs);
    int32_t CheckWirelessAttr(const char* host, uint16_t port, const char* user,
                              const char* password, const char* request, int timeoutMs);

    CgiFailure LastFailure() const { return m_lastFailure; }

private:
    const CgiCancel* m_cancel = nullptr;
    CgiFailure m_lastFailure = CgiFailure::kNone;
};
