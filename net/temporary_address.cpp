/*
 * Picks a free address and an adapter for reaching a device that lies outside the PC's subnets,
 * and writes the commands that add and remove that address. ProposeTemporaryAddress takes the
 * adapter from ChooseAdapter, bars the addresses already in use, and searches the device's /24. It
 * then picks the command family from the `manager` callback, for which ReadNetworkManagerState
 * reads NetworkManager's run-time files. OnPcSubnet stands apart: it matches a host against each
 * adapter address under that address's mask.
 */
#include "net/temporary_address.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/address_text.h"

namespace {

// An adapter counts as loopback when it is named lo or when any of its addresses is written as
// text starting with "127.".
bool IsLoopback(const AdapterInfo& adapter) {
    return adapter.description == "lo" ||
           std::any_of(adapter.addresses.begin(), adapter.addresses.end(),
                       [](const AdapterAddress& a) { return a.address.rfind("127.", 0) == 0; });
}

// The heard-on adapter when the PC has it, else the only other adapter, else the first one
// (guessed: the user picks the one on the device's cable).
std::optional<std::pair<std::string, bool>> ChooseAdapter(const std::vector<AdapterInfo>& adapters,
                                                          const std::string& heardOn) {
    // Loopback and nameless adapters are skipped. A match on heardOn returns at once with the flag
    // false, whatever came before it. Otherwise the flag is true only when more than one candidate
    // remained, so a single other adapter is not marked as guessed.
    std::vector<const AdapterInfo*> candidates;
    for (const AdapterInfo& adapter : adapters) {
        if (IsLoopback(adapter) || adapter.description.empty()) continue;
        if (adapter.description == heardOn) return std::pair{heardOn, false};
        candidates.push_back(&adapter);
    }
    if (candidates.empty()) return std::nullopt;
    return std::pair{candidates.front()->description, candidates.size() > 1};
}

}  // namespace

bool OnPcSubnet(std::uint32_t host, const std::vector<AdapterInfo>& adapters) {
    for (const AdapterInfo& adapter : adapters)
        for (const AdapterAddress& entry : adapter.addresses) {
            // Both sides come from ParseAddressText, so `host` must be in the layout it gives. An
            // entry whose address or mask does not parse is passed over.
            const auto mine = ParseAddressText(entry.address);
            const auto mask = ParseAddressText(entry.mask);
            if (mine && mask && (*mine & *mask) == (host & *mask)) return true;
        }
    return false;
}

std::optional<TemporaryAddress> ProposeTemporaryAddress(
    std::uint32_t device, const std::vector<AdapterInfo>& adapters, const std::string& heardOn,
    const std::vector<std::uint32_t>& seen,
    const std::function<NetworkManagerState(const std::string&)>& manager) {
    const auto adapter = ChooseAdapter(adapters, heardOn);
    if (!adapter) return std::nullopt;
    // The device itself, the addresses seen in the search and the PC's own addresses are all
    // barred from being proposed.
    std::vector<std::uint32_t> taken = seen;
    taken.push_back(device);
    for (const AdapterInfo& each : adapters)
        for (const AdapterAddress& entry : each.addresses)
            if (const auto mine = ParseAddressText(entry.address)) taken.push_back(*mine);
    // From the top of the /24 down, clear of the usual defaults of cameras (low numbers) and of
    // routers (.1 and .254); .0 and .255 never.
    const std::uint32_t network = device & 0xFFFFFF00u;
    std::optional<std::uint32_t> free;
    // The low eight bits are the host part. Example: for a device at a.b.c.10 with .250 and .249
    // taken, this gives .248. Only when .1 to .250 are all taken do .251 to .254 come in, and a
    // full /24 yields nothing. The loop stops at 0 because the test host >= 1 fails there.
    for (std::uint32_t host = 250; host >= 1 && !free; --host)
        if (std::find(taken.begin(), taken.end(), network | host) == taken.end())
            free = network | host;
    for (std::uint32_t host = 251; host <= 254 && !free; ++host)
        if (std::find(taken.begin(), taken.end(), network | host) == taken.end())
            free = network | host;
    if (!free) return std::nullopt;

    TemporaryAddress result;
    result.address = FormatAddress(*free);
    result.adapter = adapter->first;
    result.adapterGuessed = adapter->second;
    const std::string cidr = result.address + "/" + std::to_string(result.prefix);
    // The callback is asked only about the chosen adapter. With kAbsent or kRunsElsewhere the
    // plain ip commands are used.
    if (manager(result.adapter) == NetworkManagerState::kManages) {
        // "device modify" changes the running device only, never the saved profile.
        result.add = "sudo nmcli device modify " + result.adapter + " +ipv4.addresses " + cidr;
        result.remove = "sudo nmcli device modify " + result.adapter + " -ipv4.addresses " + cidr;
    } else {
        result.add = "sudo ip addr add " + cidr + " dev " + result.adapter;
        result.remove = "sudo ip addr del " + cidr + " dev " + result.adapter;
    }
    return result;
}

NetworkManagerState ReadNetworkManagerState(const std::string& adapter) {
    std::error_code error;
    if (!std::filesystem::is_directory("/run/NetworkManager", error))
        return NetworkManagerState::kAbsent;
    // The name is joined into a /sys path, so an empty name, a slash or a leading dot is refused
    // before any file is opened.
    if (adapter.empty() || adapter.find('/') != std::string::npos || adapter[0] == '.')
        return NetworkManagerState::kRunsElsewhere;
    std::ifstream indexFile("/sys/class/net/" + adapter + "/ifindex");
    int index = 0;
    // Without a readable positive index there is no state file to look for.
    if (!(indexFile >> index) || index <= 0) return NetworkManagerState::kRunsElsewhere;
    // NetworkManager keeps a state file per device it manages, named by interface index.
    std::ifstream state("/run/NetworkManager/devices/" + std::to_string(index));
    // A state file that cannot be opened reads as empty text and so yields kRunsElsewhere.
    std::stringstream text;
    text << state.rdbuf();
    return text.str().find("managed=true") != std::string::npos
               ? NetworkManagerState::kManages
               : NetworkManagerState::kRunsElsewhere;
}
