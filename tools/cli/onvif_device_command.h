#pragma once
// set-network, set-port and set-name for an ONVIF device: named by its endpoint
// ("urn:uuid:...") or by its address, found with a WS-Discovery search beside ours, sent through
// its device service (onvif/device_client.h), and checked afterwards by a WS-Discovery probe
// that must see the same endpoint with the new address, port or name. A device that also
// answers our search keeps going over our protocol (RunDeviceCommand).

#include <optional>
#include <string>
#include <vector>

#include "onvif/device_client.h"
#include "tools/cli/command_common.h"
#include "tools/cli/onvif_listing.h"

// What an ID names among the devices a search saw: one of our cameras (its id; named by its
// address, or the camera behind that endpoint) or an ONVIF device alone; neither when none is.
struct NamedDevice {
    std::string ourId;
    std::optional<OnvifListing::Heard> onvif;
};
NamedDevice FindNamedDevice(const std::string& id, const std::vector<DeviceRecord>& cameras,
                            const std::vector<OnvifListing::Heard>& heard);

// Whether ID names a device as an ONVIF endpoint or an IPv4 address rather than by our id.
bool NamesOnvifDevice(const std::string& deviceId);

// Runs `command` for the device `options.deviceId` names: over our protocol when one of our
// cameras has that address (or is that endpoint's device), else `change` through the ONVIF
// device service (its interface token read first). The outcomes, exit statuses and change-log
// entries are those of RunDeviceCommand; the entries carry "source":"onvif".
// Without ID as an endpoint or an address (NamesOnvifDevice), RunDeviceCommand.
int RunOnvifOrDeviceCommand(const DeviceCommand& command, OnvifNetworkChange change,
                            const DeviceCommandOptions& options);

// RunOnvifOrDeviceCommand's run for an ONVIF device alone once it was found (`device`, heard
// beside a search on `session`), for a caller that found many devices in one search; the
// password is options.password, never asked for.
int SendOnvifDeviceCommand(const DeviceCommand& command, OnvifNetworkChange change,
                           const DeviceCommandOptions& options, CliSession& session,
                           const OnvifDevice& device);
