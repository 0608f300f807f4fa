/*
 * Turns a camera's network and WiFi settings, and one network from its survey, into lists of named
 * output fields. Text fields go through FieldText, numeric flags become decimal text, and the WiFi
 * choice codes are looked up in the name lists through ChoiceText.
 */
#include "tools/cli/wifi_format.h"

#include <span>
#include <string>

#include "base/text_field.h"
#include "configure/wifi_request.h"

namespace {

// Maps a choice code to its name only when the code indexes the list. A negative or too-large
// code, for example 7 in a list of four names, prints as the number "7", so an unknown value still
// shows.
std::string ChoiceText(std::span<const char* const> names, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < names.size()) return names[index];
    return std::to_string(index);
}

}  // namespace

std::vector<OutputField> WifiStateFields(const NetAttr& net, const WirelessAttr& wifi,
                                         bool showKey) {
    // networktype 1 reads as wifi, and every other value, not only 0, reads as wired.
    std::vector<OutputField> fields = {{"ip", FieldText(net.ip)},
                                       {"netmask", FieldText(net.netmask)},
                                       {"gateway", FieldText(net.gateway)},
                                       {"mac", FieldText(net.macaddress)},
                                       {"dhcp", std::to_string(net.dhcpflag), true},
                                       {"dns1", FieldText(net.fdnsip)},
                                       {"dns2", FieldText(net.sdnsip)},
                                       {"dnsstat", std::to_string(net.dnsstat), true},
                                       {"connection", net.networktype == 1 ? "wifi" : "wired"},
                                       {"enable", ChoiceText(WifiEnableNames(), wifi.wf_enable)},
                                       {"ssid", FieldText(wifi.wf_ssid)},
                                       {"auth", ChoiceText(WifiAuthNames(), wifi.wf_auth)},
                                       {"enc", ChoiceText(WifiEncNames(), wifi.wf_enc)},
                                       {"mode", ChoiceText(WifiModeNames(), wifi.wf_mode)}};
    // The key is appended last, so when shown it follows mode, and without showKey it is absent
    // altogether.
    if (showKey) fields.push_back({"key", FieldText(wifi.wf_key)});
    return fields;
}

// Every field is passed through FieldText as reported, with no name lookup, so auth and enc keep
// the camera's own form here, unlike in WifiStateFields.
std::vector<OutputField> NetworkFields(const WirelessAccessPoint& network) {
    return {{"number", FieldText(network.number)}, {"ssid", FieldText(network.wessid)},
            {"rssi", FieldText(network.wrssi)},    {"auth", FieldText(network.wauth)},
            {"enc", FieldText(network.wenc)},      {"channel", FieldText(network.wchannel)}};
}
