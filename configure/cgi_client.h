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

#include <cstdint>
#include <string>
#include <vector>

#include "http/http_connection.h"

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
