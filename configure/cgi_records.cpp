/*
 * Copies the values of a parsed answer into the caller's fixed-size records. Texts are cut to the
 * longest UTF-8 prefix that leaves room for the zero byte. Some fields are written only when the
 * answer gives them, and the caller's value is kept otherwise.
 */
#include "configure/cgi_records.h"

#include <algorithm>
#include <string>

#include "base/text_codec.h"
#include "base/text_field.h"

namespace {

// A line that assigns a network's name ("wessid[i]=" and a line end) takes at least 11 bytes,
// so no answer the client accepts lists more networks than this; a larger count is clamped
// rather than filling memory with empty entries.
constexpr int kMaxNetworks = static_cast<int>(kMaxAnswerBytes / 11);

template <std::size_t N>
void CopyValue(char (&field)[N], std::string_view value) {
    // N - 1 bytes at most, cut so that no UTF-8 character is split.
    CopyToField(field, value.substr(0, Utf8PrefixLength(value, N - 1)));
}

template <std::size_t N>
void CopyIfGiven(char (&field)[N], std::string_view value) {
    if (!value.empty()) CopyValue(field, value);
}

// Whether a number was given is judged by its text; an empty text leaves the caller's number as it
// was.
void SetIfGiven(int32_t& field, const AnswerValues& values, const std::string& name) {
    if (!values.Text(name).empty()) field = values.Number(name);
}

}  // namespace

void FillNetAttr(const AnswerValues& values, NetAttr& attr) {
    // Only the exact text "on" turns DHCP on.
    attr.dhcpflag = values.Text("dhcpflag") == "on" ? 1 : 0;
    attr.dnsstat = values.Number("dnsstat");
    const std::string_view type = values.Text("networktype");
    attr.networktype = type == "WiFi" || type == "Wireless LAN" ? 1 : 0;
    CopyIfGiven(attr.ip, values.Text("ip"));
    CopyIfGiven(attr.netmask, values.Text("netmask"));
    CopyIfGiven(attr.gateway, values.Text("gateway"));
    CopyIfGiven(attr.macaddress, values.Text("macaddress"));
    CopyIfGiven(attr.fdnsip, values.Text("fdnsip"));
    CopyIfGiven(attr.sdnsip, values.Text("sdnsip"));
}

void FillWirelessAttr(const AnswerValues& values, WirelessAttr& attr) {
    CopyValue(attr.wf_ssid, values.Text("wf_ssid"));
    CopyValue(attr.wf_key, values.Text("wf_key"));
    SetIfGiven(attr.wf_auth, values, "wf_auth");
    SetIfGiven(attr.wf_enc, values, "wf_enc");
    SetIfGiven(attr.wf_mode, values, "wf_mode");
    SetIfGiven(attr.wf_enable, values, "wf_enable");
}

void AppendSurvey(const AnswerValues& values, std::vector<WirelessAccessPoint>& list) {
    // A negative or zero count skips the loop, and too large a count is clamped. Entries are
    // appended, so a caller that reuses the list keeps the earlier entries.
    const int count = std::min(values.Number("waccess_points"), kMaxNetworks);
    for (int i = 0; i < count; ++i) {
        // The names read are "wessid[0]", "wrssi[0]" and so on, counted from zero, while `number`
        // counts from one.
        const std::string index = "[" + std::to_string(i) + "]";
        WirelessAccessPoint entry{};
        CopyValue(entry.number, std::to_string(i + 1));
        CopyValue(entry.wessid, values.Text("wessid" + index));
        CopyValue(entry.wrssi, values.Text("wrssi" + index));
        CopyValue(entry.wauth, values.Text("wauth" + index));
        CopyValue(entry.wenc, values.Text("wenc" + index));
        CopyValue(entry.wchannel, values.Text("wchannel" + index));
        list.push_back(entry);
    }
}

bool CheckResultPassed(const AnswerValues& values) {
    return values.Number("chkres") == 1;
}
