// What one camsim process plays and how: from the command line and an optional config file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera.h"

namespace camsim {

// Addresses a camera takes when it is switched to DHCP.
struct DhcpPool {
    uint32_t first = 0;
    uint32_t last = 0;
    std::string mask = "255.255.255.0";
    std::string gateway;  // empty: the camera keeps its gateway
};

struct SimOptions {
    std::vector<CameraSettings> cameras;
    Behaviour behaviour;
    std::string netns;      // the network namespace camsim must find itself in
    std::string interface;  // the adapter whose addresses camsim adds and moves
    bool loopbackOnly = false;
    std::optional<DhcpPool> dhcpPool;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    SimOptions options;
    std::string error;  // empty on success
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The text of --help: every option and every camera key.
const char* UsageText();

}  // namespace camsim
