#pragma once
// The ONVIF devices on one adapter while a device list is shown: probes on request (beside
// each round of our search), hears the answers and the Hello and Bye announcements, and keeps
// the set of devices heard. Safe to use from any thread; `onChange` runs on the receiving
// thread after every change of the set.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "onvif/onvif_client.h"
#include "onvif/onvif_devices.h"

class OnvifWatch {
public:
    // Opens the client on `where` and starts hearing; nothing, with `error` set, on failure.
    static std::unique_ptr<OnvifWatch> Open(const OnvifEndpoints& where,
                                            std::function<void()> onChange, std::string& error);
    // Stops hearing: afterwards onChange does not run.
    ~OnvifWatch();
    OnvifWatch(const OnvifWatch&) = delete;
    OnvifWatch& operator=(const OnvifWatch&) = delete;

    // Sends one Probe; false when it could not leave.
    bool Probe() { return m_client.Probe(); }
    // Empty, or why the probes do not leave from kOnvifProbePort (see OnvifDiscovery).
    const std::string& Notice() const { return m_client.Notice(); }
    // The devices heard so far, in the order first heard.
    std::vector<OnvifDevice> Devices();

private:
    explicit OnvifWatch(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    void Take(const DiscoveryMessage& message);

    std::function<void()> m_onChange;
    std::mutex m_mutex;
    OnvifDeviceSet m_devices;
    OnvifDiscovery m_client;  // last: its thread ends before the rest goes
};

// The watch on the group through the adapter with IPv4 address `adapterAddress`; nothing, with
// `error` set, when that is no address of this PC or the sockets cannot be opened.
std::unique_ptr<OnvifWatch> OpenOnvifWatch(const std::string& adapterAddress,
                                           std::function<void()> onChange, std::string& error);
