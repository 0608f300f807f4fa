/*
 * Builds the WiFi page's real services by wrapping CCgiClient member functions in the page's
 * function types. Query and Command capture a member pointer and a time-out. Each resulting call
 * constructs a client bound to the caller's cancel token, passes the target's fields as C strings
 * and turns the integer result into a CgiFailure through Outcome.
 */
#include "configure/wifi_page_services.h"

#include "configure/wifi_request.h"

namespace {

CgiFailure Outcome(const CCgiClient& client, int32_t result) {
    // Example: a result of 0 is kNone whatever LastFailure holds; a nonzero result with
    // LastFailure kNone becomes kRejected; a nonzero result with kNoAnswer stays kNoAnswer.
    if (result == 0) return CgiFailure::kNone;
    // A failure always has a cause; one not named is the camera's.
    return client.LastFailure() == CgiFailure::kNone ? CgiFailure::kRejected : client.LastFailure();
}

// A query of CCgiClient: host, port, account, time-out, record.
template <typename Record>
using QueryCall = int32_t (CCgiClient::*)(const char*, uint16_t, const char*, const char*, int,
                                          Record*);
using CommandCall = int32_t (CCgiClient::*)(const char*, uint16_t, const char*, const char*,
                                            const char*, int);

template <typename Record>
WifiPageServices::Query<Record> Query(QueryCall<Record> call, int timeoutMs) {
    return [call, timeoutMs](const CgiTarget& t, const CgiCancel& cancel, Record* record) {
        // A new client per call, so a failure recorded by one call cannot be read back by the
        // next.
        CCgiClient client(&cancel);
        return Outcome(client, (client.*call)(t.host.c_str(), t.port, t.user.c_str(),
                                              t.password.c_str(), timeoutMs, record));
    };
}

WifiPageServices::Command Command(CommandCall call, int timeoutMs) {
    return
        [call, timeoutMs](const CgiTarget& t, const CgiCancel& cancel, const std::string& request) {
            CCgiClient client(&cancel);
            return Outcome(client, (client.*call)(t.host.c_str(), t.port, t.user.c_str(),
                                                  t.password.c_str(), request.c_str(), timeoutMs));
        };
}

}  // namespace

WifiPageServices SystemWifiPageServices() {
    // Each time-out comes from wifi_request.h: the survey and the check result get 30 s, the check
    // itself 50 s, the rest 1 s.
    return {
        .getNetAttr = Query(&CCgiClient::GetNetAttr, kNetAttrTimeoutMs),
        .getWirelessAttr = Query(&CCgiClient::GetWirelessAttr, kWirelessAttrTimeoutMs),
        .searchWireless = Query(&CCgiClient::SearchWireless, kSurveyTimeoutMs),
        .setWirelessAttr = Command(&CCgiClient::SetWirelessAttr, kSetWirelessTimeoutMs),
        .checkWirelessAttr = Command(&CCgiClient::CheckWirelessAttr, kCheckWirelessTimeoutMs),
        .getCheckWireless = Command(&CCgiClient::GetCheckWireless, kCheckResultTimeoutMs),
    };
}
