// Carries out the three configuration commands on one camera: checks the new values, moves
// its address and its web port, and only then records the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "address_manager.h"
#include "camera_set.h"
#include "sim_options.h"
#include "web_server.h"

namespace camsim {

enum class CommandStatus { Done, BadValue, Failed };

class CameraControl {
public:
    // addresses: null when camsim does not manage the adapter (the addresses exist already).
    CameraControl(CameraSet& cameras, WebServer& web, AddressManager* addresses,
                  std::optional<DhcpPool> pool);

    // Puts every camera's address on the adapter and opens its web port.
    bool Start(std::string& error);

    CommandStatus SetNetwork(size_t camera, const NetworkChange& change);
    // The checks of SetNetwork alone: Done with `change` as SetNetwork would carry it out (the
    // address leased for DHCP, addresses in one spelling), else why it would not be.
    CommandStatus CheckNetwork(size_t camera, NetworkChange& change) const;
    CommandStatus SetPort(size_t camera, const std::string& portText);
    CommandStatus SetName(size_t camera, const std::string& name);

private:
    std::optional<std::string> LeaseAddress(size_t camera) const;

    CameraSet& cameras_;
    WebServer& web_;
    AddressManager* addresses_;
    std::optional<DhcpPool> pool_;
};

// A name the camera keeps: well-formed UTF-8 in shortest forms, 1 to 40 bytes, no control
// characters and none of the characters the camera's configuration files cannot hold (\ = " &).
bool IsAcceptableName(const std::string& name);

}  // namespace camsim
