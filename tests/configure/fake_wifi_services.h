/*
 * Fakes the WiFi page's CGI services: each callback from Services records the call under a mutex,
 * then answers from the public fields. The callbacks read those fields by reference when called,
 * so a test may change them after calling Services. A call whose name equals holdUntilCancelled
 * polls its cancel flag, notes that it saw the cancel, and fails as cancelled. Network builds
 * survey entries for the tests.
 */
#pragma once
// WiFi page services that send nothing: they answer with what the test set, record every call
// with the camera and the request it got, and can hold a call until the page cancels it.

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "configure/wifi_page_services.h"

struct WifiCall {
    std::string name;
    CgiTarget target;
    std::string request;
};

class FakeWifiServices {
public:
    // Answers; a result other than kNone fails the call for that reason.
    NetAttr netAttr{};
    CgiFailure netAttrResult = CgiFailure::kNone;
    WirelessAttr wirelessAttr{};
    CgiFailure wirelessAttrResult = CgiFailure::kNone;
    std::vector<WirelessAccessPoint> survey;
    CgiFailure surveyResult = CgiFailure::kNone;
    CgiFailure setResult = CgiFailure::kNone;
    CgiFailure checkResult = CgiFailure::kNone;
    CgiFailure checkOutcomeResult = CgiFailure::kNone;
    // The call of this name waits until it is cancelled, then fails.
    std::string holdUntilCancelled;

    WifiPageServices Services() {
        return {
            .getNetAttr = Query("getnetattr", netAttr, netAttrResult),
            .getWirelessAttr = Query("getwirelessattr", wirelessAttr, wirelessAttrResult),
            .searchWireless =
                [this](const CgiTarget& target, const CgiCancel& cancel,
                       std::vector<WirelessAccessPoint>* list) {
                    // The survey is appended to whatever the list already holds, and it is
                    // appended even when surveyResult is a failure.
                    if (!Record("searchwireless", target, {}, cancel))
                        return CgiFailure::kCancelled;
                    list->insert(list->end(), survey.begin(), survey.end());
                    return surveyResult;
                },
            .setWirelessAttr = Command("setwirelessattr", setResult),
            .checkWirelessAttr = Command("chkwirelessattr", checkResult),
            .getCheckWireless = Command("getchkwireless", checkOutcomeResult),
        };
    }

    std::vector<WifiCall> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const WifiCall& call : Calls()) names.push_back(call.name);
        return names;
    }
    bool SawCancel() {
        std::lock_guard lock(m_mutex);
        return m_sawCancel;
    }

private:
    // false when the call was held and cancelled.
    bool Record(const std::string& name, const CgiTarget& target, const std::string& request,
                const CgiCancel& cancel) {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({name, target, request});
        }
        // No call name here is empty, so an empty holdUntilCancelled holds nothing; the mutex is
        // released before the 5 ms polling, so Calls stays readable while a call is held.
        if (name != holdUntilCancelled) return true;
        while (!cancel.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(m_mutex);
        m_sawCancel = true;
        return false;
    }

    template <typename Record_>
    WifiPageServices::Query<Record_> Query(const char* name, const Record_& answer,
                                           const CgiFailure& result) {
        // answer and result are captured by reference to this object's fields, so the fake must
        // outlive the services; on failure the caller's record is left untouched.
        return [this, name, &answer, &result](const CgiTarget& target, const CgiCancel& cancel,
                                              Record_* record) {
            if (!Record(name, target, {}, cancel)) return CgiFailure::kCancelled;
            if (result == CgiFailure::kNone) *record = answer;
            return result;
        };
    }

    // Commands log their request text with the call; their only answer is the failure code.
    WifiPageServices::Command Command(const char* name, const CgiFailure& result) {
        return [this, name, &result](const CgiTarget& target, const CgiCancel& cancel,
                                     const std::string& request) {
            return Record(name, target, request, cancel) ? result : CgiFailure::kCancelled;
        };
    }

    std::mutex m_mutex;
    std::vector<WifiCall> m_calls;
    bool m_sawCancel = false;
};

// Relies on the zero-initialised entry: strncpy limited to size minus one leaves the last byte
// zero, so an over-long text is cut yet still terminated. For example Network(3, "Home", "-40")
// gives number "3" with the default auth, encryption and channel.
inline WirelessAccessPoint Network(int number, const char* ssid, const char* rssi,
                                   const char* auth = "WPA2-PSK", const char* enc = "AES",
                                   const char* channel = "6") {
    WirelessAccessPoint network{};
    std::snprintf(network.number, sizeof network.number, "%d", number);
    std::strncpy(network.wessid, ssid, sizeof network.wessid - 1);
    std::strncpy(network.wrssi, rssi, sizeof network.wrssi - 1);
    std::strncpy(network.wauth, auth, sizeof network.wauth - 1);
    std::strncpy(network.wenc, enc, sizeof network.wenc - 1);
    std::strncpy(network.wchannel, channel, sizeof network.wchannel - 1);
    return network;
}
