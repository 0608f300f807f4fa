#pragma once
// What orvane-cli wifi prints of a camera's settings and of the networks of its survey.

#include <vector>

#include "configure/cgi_client.h"
#include "tools/cli/output_fields.h"

// The wired attributes, then the WiFi settings with the choices by name ("auth=WPA2-PSK"; a
// number the lists do not have stays a number); the WiFi key only with showKey.
std::vector<OutputField> WifiStateFields(const NetAttr& net, const WirelessAttr& wifi,
                                         bool showKey);

// number, ssid, rssi, auth, enc and channel, as the camera reported them.
std::vector<OutputField> NetworkFields(const WirelessAccessPoint& network);
