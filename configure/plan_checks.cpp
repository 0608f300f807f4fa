/*
 * Compares what a camera shows with what it was asked to take and turns the search after a pass
 * into a verdict. Every comparison builds ExpectedField entries and hands them to Differing, which
 * compares exact text. The ONVIF helpers build the change sent to a device and what a matching
 * discovery answer confirms.
 */
#include "configure/plan_checks.h"

#include "base/text_escape.h"
#include "base/text_field.h"
#include "net/address_text.h"

std::string Differing(const std::vector<ExpectedField>& fields) {
    std::string text;
    for (const ExpectedField& field : fields) {
        if (field.now == field.wanted) continue;
        if (!text.empty()) text += ' ';
        // The value shown is what the camera reports now, quoted for one line, not the wanted one.
        text += std::string(field.name) + "=" + QuoteForLine(field.now);
    }
    return text;
}

std::string FixedAddressDiffering(const DeviceRecord& now, const std::string& ip,
                                  const std::string& mask, const std::string& gateway) {
    return Differing({{"ip", FieldText(now.ip), ip},
                      {"mask", FieldText(now.mask), mask},
                      {"gateway", FieldText(now.gateway), gateway},
                      {"dhcp", std::to_string(now.dhcp), "0"}});
}

std::string DhcpDiffering(const DeviceRecord& now) {
    return Differing({{"dhcp", std::to_string(now.dhcp), "1"}});
}

std::string NameDiffering(const DeviceRecord& now, const std::string& name) {
    return Differing({{"name", FieldText(now.name), name}});
}

std::string PortDiffering(const DeviceRecord& now, const std::string& port) {
    return Differing({{"port", FieldText(now.port), port}});
}

std::string PlanDifferences::Text() const {
    std::string text;
    for (const std::string* part : {&network, &name, &port})
        if (!part->empty()) text += (text.empty() ? "" : " ") + *part;
    return text;
}

PlanDifferences RecordDifferences(const PlannedSetting& setting, const DeviceRecord& now) {
    PlanDifferences differences;
    // The network part is always compared, because a plan always sets a fixed address.
    differences.network = FixedAddressDiffering(now, setting.ip, setting.mask, setting.gateway);
    if (!setting.name.empty()) differences.name = NameDiffering(now, setting.name);
    if (!setting.port.empty()) differences.port = PortDiffering(now, setting.port);
    return differences;
}

std::string OnvifDifferences(const PlannedSetting& setting, const OnvifDevice& now) {
    const std::string port = std::to_string(now.port);
    // An empty plan port or name is compared against the device's own value, so it never shows as
    // differing.
    return Differing({{"ip", now.host, setting.ip},
                      {"port", port, setting.port.empty() ? port : setting.port},
                      {"name", now.name, setting.name.empty() ? now.name : setting.name}});
}

OnvifNetworkChange OnvifChangeOf(const PlannedSetting& setting) {
    OnvifNetworkChange change;
    change.address = setting.ip;
    change.mask = setting.mask;
    change.gateway = setting.gateway;
    // A port text that does not parse is sent as 0.
    if (!setting.port.empty()) change.httpPort = ParsePortText(setting.port).value_or(0);
    if (!setting.name.empty()) change.name = setting.name;
    return change;
}

CameraSettings OnvifSettingsOf(const PlannedSetting& setting) {
    CameraSettings settings{.ip = setting.ip};
    if (!setting.port.empty()) settings.port = setting.port;
    if (!setting.name.empty()) settings.name = setting.name;
    return settings;
}

Verification JudgeVerification(bool replied, const std::optional<std::string>& differing) {
    // An empty difference means verified, whether or not a reply came.
    if (differing && differing->empty())
        return {true, true, replied ? "done and verified" : "no reply, but done and verified"};
    if (!replied)
        return {differing.has_value(), false,
                differing ? "no reply, and no change seen: the camera reports " + *differing
                          : "no reply, and the camera did not answer the search since"};
    if (!differing) return {false, false, "done, not yet seen"};
    return {true, false, "not confirmed: the camera now reports " + *differing};
}
