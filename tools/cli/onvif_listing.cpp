/*
 * Keeps one WS-Discovery watch per adapter and turns what those watches hear into listing output.
 * Open must run before Probe and Devices; an adapter whose watch fails to open is skipped with a
 * warning, so later calls touch only the watches that opened. Devices merges the findings of every
 * watch by endpoint, and the formatting helpers print an ONVIF device alone or add the source
 * fields to one of our cameras.
 */
#include "tools/cli/onvif_listing.h"

#include <algorithm>
#include <cstdio>

#include "base/text_field.h"
#include "tools/cli/output_fields.h"

void OnvifListing::Open(const std::vector<AdapterEntry>& adapters, const char* command) {
    // Warnings are gathered and printed after the loop; a notice from a watch that did open
    // becomes a warning too.
    std::vector<std::string> warnings;
    for (const AdapterEntry& adapter : adapters) {
        const std::string name = FieldText(adapter.description);
        const std::string address = FieldText(adapter.addressBlock.address[0]);
        std::string error;
        auto watch = OpenOnvifWatch(address, nullptr, error);
        if (!watch) {
            warnings.push_back("no ONVIF search on " + name + ": " + error);
            continue;
        }
        if (!watch->Notice().empty()) warnings.push_back(name + ": " + watch->Notice());
        m_watches.push_back({name, std::move(watch)});
    }
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "orvane-cli %s: %s\n", command, warning.c_str());
}

void OnvifListing::Probe() {
    for (const AdapterWatch& w : m_watches) w.watch->Probe();
}

std::vector<OnvifListing::Heard> OnvifListing::Devices() {
    std::vector<Heard> heard;
    for (const AdapterWatch& w : m_watches) {
        for (OnvifDevice& device : w.watch->Devices()) {
            // Duplicates are dropped by endpoint with a linear scan, so the watch of the earliest
            // adapter wins.
            const bool known = std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
                return h.device.endpoint == device.endpoint;
            });
            if (!known) heard.push_back({std::move(device), w.adapter});
        }
    }
    return heard;
}

std::string OnvifSideOf(const DeviceRecord& record, const std::vector<OnvifListing::Heard>& heard) {
    if (heard.empty()) return {};
    std::vector<OnvifDevice> devices;
    for (const OnvifListing::Heard& h : heard) devices.push_back(h.device);
    // The early return keeps an empty device list out of the merge; front() takes the row of the
    // one record passed.
    const MergedRow row = MergeDevices({&record}, devices, ReadNeighbourTable()).front();
    return row.onvif >= 0 ? devices[static_cast<std::size_t>(row.onvif)].endpoint : std::string();
}

namespace {

std::vector<OutputField> SourceFields(const std::string& endpoint) {
    if (endpoint.empty()) return {{"source", SourceName(DeviceSource::kVeskor)}};
    return {{"source", SourceName(DeviceSource::kBoth)}, {"endpoint", endpoint}};
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

}  // namespace

std::string SourceFieldsLine(const std::string& endpoint) {
    return " " + FieldsLine(SourceFields(endpoint));
}

std::string SourceFieldsJson(const std::string& endpoint) {
    std::string object = FieldsJson(SourceFields(endpoint));
    // FieldsJson wraps the fields in braces; stripping them and adding a comma lets the fields be
    // appended to another object: {"a":1} becomes ,"a":1.
    return "," + object.substr(1, object.size() - 2);
}

std::string OnvifLine(const OnvifListing::Heard& heard, bool json) {
    const OnvifDevice& d = heard.device;
    // The port a number in JSON, null when the device gave none; empty in a line.
    const std::string port = d.port == 0 ? std::string() : std::to_string(d.port);
    const std::vector<OutputField> fields = {
        {"source", SourceName(DeviceSource::kOnvif)},
        {"endpoint", d.endpoint},
        {"name", d.name},
        {"hardware", d.hardware},
        {"location", d.location},
        {"ip", d.host},
        {"port", json && port.empty() ? "null" : port, json},
        {"xaddrs", Joined(d.xaddrs)},
        {"adapter", heard.adapter.empty() ? "-" : heard.adapter}};
    return json ? FieldsJson(fields) : FieldsLine(fields);
}
