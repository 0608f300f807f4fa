/*
 * Wraps a discovery client so that each message it hears updates a device set under a mutex, and
 * the change callback runs outside that lock only when the set changed. Open starts hearing only
 * after the client opened, and the destructor stops the client, ending its thread before the watch
 * goes.
 */
#include "onvif/onvif_watch.h"

std::unique_ptr<OnvifWatch> OnvifWatch::Open(const OnvifEndpoints& where,
                                             std::function<void()> onChange, std::string& error) {
    std::unique_ptr<OnvifWatch> watch(new OnvifWatch(std::move(onChange)));
    if (!watch->m_client.Open(where, error)) return nullptr;
    watch->m_client.Start([w = watch.get()](const DiscoveryMessage& message) { w->Take(message); });
    return watch;
}

OnvifWatch::~OnvifWatch() {
    m_client.Stop();
}

std::vector<OnvifDevice> OnvifWatch::Devices() {
    std::lock_guard lock(m_mutex);
    return m_devices.Devices();
}

void OnvifWatch::Take(const DiscoveryMessage& message) {
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_devices.Apply(message);
    }
    // The callback runs after the lock is released, so onChange may call Devices without
    // deadlocking on the same mutex.
    if (changed && m_onChange) m_onChange();
}

std::unique_ptr<OnvifWatch> OpenOnvifWatch(const std::string& adapterAddress,
                                           std::function<void()> onChange, std::string& error) {
    OnvifEndpoints where;
    if (!OnvifOnAdapter(adapterAddress, where)) {
        error = "not an IPv4 address: " + adapterAddress;
        return nullptr;
    }
    return OnvifWatch::Open(where, std::move(onChange), error);
}
