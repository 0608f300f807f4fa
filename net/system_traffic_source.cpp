#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "net/system_sources.h"

namespace {

constexpr unsigned kLoopbackLinkType = 772;
const std::filesystem::path kInterfaceDir = "/sys/class/net";

// The number in an interface attribute file; 0 when it cannot be read.
std::uint64_t ReadNumber(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    in >> value;
    return in ? value : 0;
}

struct Interface {
    std::uint64_t index;
    bool loopback;
    InterfaceTraffic traffic;
};

}  // namespace

std::optional<std::vector<InterfaceTraffic>> SystemTrafficSource::ReadTraffic() const {
    std::error_code error;
    std::filesystem::directory_iterator entries(kInterfaceDir, error);
    if (error) return std::nullopt;

    std::vector<Interface> interfaces;
    for (const auto& entry : entries) {
        const auto& dir = entry.path();
        const std::uint64_t bytes =
            ReadNumber(dir / "statistics/rx_bytes") + ReadNumber(dir / "statistics/tx_bytes");
        // Capped rather than wrapped, so that a busy interface never reads as idle.
        const auto total = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
        interfaces.push_back({ReadNumber(dir / "ifindex"),
                              ReadNumber(dir / "type") == kLoopbackLinkType,
                              {dir.filename().string(), total}});
    }
    // Index order, the loopback interface last: the last one is never considered.
    std::sort(interfaces.begin(), interfaces.end(), [](const Interface& a, const Interface& b) {
        return std::tie(a.loopback, a.index) < std::tie(b.loopback, b.index);
    });
    std::vector<InterfaceTraffic> result;
    for (Interface& interface : interfaces) result.push_back(std::move(interface.traffic));
    return result;
}
