#pragma once
// What the WiFi page needs beyond its widgets: the camera's CGI commands, each with the time-out
// the camera needs for it. The program uses SystemWifiPageServices() (a fresh CCgiClient per
// call); tests give fakes, so that no page test sends anything on a network. Every call may be
// ended from another thread through `cancel`. Each call gives CgiFailure::kNone on success, else
// why it failed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "configure/cgi_client.h"

// The camera the page talks to, as the frame's four target fields give it.
struct CgiTarget {
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
};

struct WifiPageServices {
    template <typename Record>
    using Query = std::function<CgiFailure(const CgiTarget&, const CgiCancel& cancel, Record*)>;
    using Command =
        std::function<CgiFailure(const CgiTarget&, const CgiCancel& cancel, const std::string&)>;

    Query<NetAttr> getNetAttr;
    Query<WirelessAttr> getWirelessAttr;
    Query<std::vector<WirelessAccessPoint>> searchWireless;
    Command setWirelessAttr;    // the request of BuildSetWirelessRequest
    Command checkWirelessAttr;  // the request of BuildCheckWirelessRequest
    Command getCheckWireless;   // kGetCheckWirelessRequest
};

WifiPageServices SystemWifiPageServices();
