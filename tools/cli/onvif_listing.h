#pragma once
// The ONVIF side of orvane-cli search: a WS-Discovery watch on every adapter searched, probed
// beside each round of our search, and the fields that say where a listed device answered:
// source=veskor (our search only), both (also an ONVIF device, with its endpoint) or onvif (an
// ONVIF device alone, listed with what its scopes and XAddrs say).

#include <memory>
#include <string>
#include <vector>

#include "discovery/onvif_merge.h"
#include "net/adapter_table.h"
#include "onvif/onvif_watch.h"

class OnvifListing {
public:
    struct Heard {
        OnvifDevice device;
        std::string adapter;  // the adapter it was heard on
    };

    // Opens a watch on the first address of every adapter; warns on stderr, as orvane-cli
    // `command`, of the adapters where none could be opened, with the reason, and of those
    // whose probes leave from another port.
    void Open(const std::vector<AdapterEntry>& adapters, const char* command);
    // Sends a Probe on every adapter.
    void Probe();
    // The ONVIF devices heard so far, each once (as the first adapter heard it).
    std::vector<Heard> Devices();

private:
    struct AdapterWatch {
        std::string adapter;
        std::unique_ptr<OnvifWatch> watch;
    };
    std::vector<AdapterWatch> m_watches;
};

// The endpoint of the ONVIF device heard that is the camera of `record` (onvif_merge.h); empty
// when none is.
std::string OnvifSideOf(const DeviceRecord& record, const std::vector<OnvifListing::Heard>& heard);
// More fields of a camera's line or JSON object: " source=veskor" or " source=both
// endpoint=...", ",\"source\":..." likewise; `endpoint` is its ONVIF side's, empty for none.
std::string SourceFieldsLine(const std::string& endpoint);
std::string SourceFieldsJson(const std::string& endpoint);
// The line or JSON object of an ONVIF device alone: source=onvif endpoint name hardware
// location ip port xaddrs (space-separated) adapter.
std::string OnvifLine(const OnvifListing::Heard& heard, bool json);
