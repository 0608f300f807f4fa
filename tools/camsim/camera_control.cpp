/*
 * Applies the network, port and name commands to cameras in a CameraSet. The camera's address
 * moves through the AddressManager when one is given, and its web port through the WebServer.
 * SetNetwork runs CheckNetwork first, which for DHCP leases an address from the pool and then
 * normalises and validates the target. The new settings are stored only after every system step
 * has succeeded. Start adds each camera's configured address and opens its port in camera order,
 * and stops at the first failure.
 */
#include "camera_control.h"

#include <cstdio>

#include "base/device_name.h"
#include "decimal.h"
#include "ipv4.h"

namespace camsim {

namespace {

void Warn(const std::string& text) {
    std::fprintf(stderr, "camsim: %s\n", text.c_str());
}

std::optional<int> PrefixOf(const std::string& mask) {
    auto value = ParseIpv4(mask);
    // A mask that does not parse, or that MaskPrefixLength refuses, gives no prefix.
    return value ? MaskPrefixLength(*value) : std::nullopt;
}

// An address a camera may hold in its subnet: not the network or broadcast address, not
// 0.x, loopback, multicast or reserved.
bool IsHostAddress(uint32_t ip, int prefix) {
    const uint8_t first = static_cast<uint8_t>(ip >> 24);
    if (first == 0 || first == 127 || first >= 224) return false;
    if (prefix < 1 || prefix > 30) return false;
    const uint32_t hostBits = 0xffffffffu >> prefix;
    return (ip & hostBits) != 0 && (ip & hostBits) != hostBits;
}

}  // namespace

bool IsAcceptableName(const std::string& name) {
    return !DeviceNameProblem(name);
}

CameraControl::CameraControl(CameraSet& cameras, WebServer& web, AddressManager* addresses,
                             std::optional<DhcpPool> pool)
    : cameras_(cameras), web_(web), addresses_(addresses), pool_(std::move(pool)) {}

bool CameraControl::Start(std::string& error) {
    for (size_t i = 0; i < cameras_.Size(); ++i) {
        const CameraSettings s = cameras_.Get(i).settings;
        // Requires every camera's configured ip and mask to parse already; they are dereferenced
        // unchecked.
        if (addresses_ && !addresses_->Add(*ParseIpv4(s.ip), *PrefixOf(s.mask), error)) {
            error = s.ip + ": " + error;
            return false;
        }
        if (!web_.Listen(i, s.ip, s.port, error)) return false;
    }
    return true;
}

std::optional<std::string> CameraControl::LeaseAddress(size_t camera) const {
    const std::string current = cameras_.Get(camera).settings.ip;
    const uint32_t ip = *ParseIpv4(current);
    // A current address inside the pool is kept as the lease.
    if (ip >= pool_->first && ip <= pool_->last) return current;  // keeps its lease
    // Otherwise the first pool address that no other camera uses is taken.
    for (uint32_t candidate = pool_->first; candidate <= pool_->last; ++candidate) {
        const std::string text = FormatIpv4(candidate);
        if (!cameras_.AddressInUse(text, camera)) return text;
        // Stops at the top of the address space, where ++candidate would wrap to 0 and the loop
        // would never end.
        if (candidate == 0xffffffffu) break;
    }
    return std::nullopt;
}

CommandStatus CameraControl::CheckNetwork(size_t camera, NetworkChange& target) const {
    if (target.dhcp) {
        if (!pool_) return CommandStatus::Failed;  // no DHCP server answers on this network
        auto leased = LeaseAddress(camera);
        if (!leased) return CommandStatus::Failed;
        target.ip = *leased;
        target.mask = pool_->mask;
        // An empty pool gateway leaves target.gateway as the caller set it; SetNetwork seeds it
        // with the camera's current gateway.
        if (!pool_->gateway.empty()) target.gateway = pool_->gateway;
    }
    auto ip = ParseIpv4(target.ip);
    auto prefix = PrefixOf(target.mask);
    if (!ip || !prefix || !IsHostAddress(*ip, *prefix)) return CommandStatus::BadValue;
    if (!target.gateway.empty() && !ParseIpv4(target.gateway)) return CommandStatus::BadValue;
    target.ip = FormatIpv4(*ip);  // one spelling: "010.0.0.1" and "10.0.0.1" are one address
    target.mask = FormatIpv4(*ParseIpv4(target.mask));
    // Checked after normalising, so different spellings of one address are still caught as a
    // clash.
    if (cameras_.AddressInUse(target.ip, camera)) return CommandStatus::BadValue;
    return CommandStatus::Done;
}

CommandStatus CameraControl::SetNetwork(size_t camera, const NetworkChange& change) {
    const CameraSettings before = cameras_.Get(camera).settings;
    NetworkChange target = change;
    // A DHCP camera keeps its gateway when the pool gives none.
    if (change.dhcp) target.gateway = before.gateway;
    if (const CommandStatus checked = CheckNetwork(camera, target); checked != CommandStatus::Done)
        return checked;
    auto ip = ParseIpv4(target.ip);
    auto prefix = PrefixOf(target.mask);

    // The new address first, then the web port on it, and only then is the old one given up,
    // so a failure leaves the camera where it was.
    const uint32_t oldIp = *ParseIpv4(before.ip);
    const int oldPrefix = *PrefixOf(before.mask);
    // Without an AddressManager nothing is added or removed, and only the web port can move.
    const bool moves = addresses_ && (oldIp != *ip || oldPrefix != *prefix);
    std::string error;
    if (moves && !addresses_->Add(*ip, *prefix, error)) {
        Warn("cannot add " + target.ip + ": " + error);
        return CommandStatus::Failed;
    }
    // Listens again only when the address text changed; a change of mask alone keeps the existing
    // listener.
    if (target.ip != before.ip && !web_.Listen(camera, target.ip, before.port, error)) {
        Warn("cannot move the web port: " + error);
        // Takes back the address just added, so the failure leaves the adapter as before.
        if (moves && !addresses_->Remove(*ip, *prefix, error)) Warn(error);
        return CommandStatus::Failed;
    }
    // Another camera of this process may still live on the old address.
    if (moves && !cameras_.AddressInUse(before.ip, camera) &&
        !addresses_->Remove(oldIp, oldPrefix, error))
        Warn("cannot remove " + before.ip + ": " + error);
    // Stored only after all system steps, so a Failed or BadValue result leaves the settings
    // unchanged.
    cameras_.With(camera, [&](SimCamera& cam) {
        cam.settings.ip = target.ip;
        cam.settings.mask = target.mask;
        cam.settings.gateway = target.gateway;
        cam.settings.dhcp = target.dhcp;
    });
    return CommandStatus::Done;
}

CommandStatus CameraControl::SetPort(size_t camera, const std::string& portText) {
    // Accepts 1 to 65535, as ParseDecimal reads the text.
    const auto parsed = ParseDecimal(portText, 1, 65535);
    if (!parsed) return CommandStatus::BadValue;
    const auto port = static_cast<uint16_t>(*parsed);
    const CameraSettings s = cameras_.Get(camera).settings;
    // For the same port there is nothing to move, and the value is simply stored again.
    if (port != s.port) {
        std::string error;
        if (!web_.Listen(camera, s.ip, port, error)) {
            Warn("cannot move web port: " + error);
            return CommandStatus::Failed;
        }
    }
    cameras_.With(camera, [&](SimCamera& cam) { cam.settings.port = port; });
    return CommandStatus::Done;
}

CommandStatus CameraControl::SetName(size_t camera, const std::string& name) {
    // A refused name leaves the stored name untouched.
    if (!IsAcceptableName(name)) return CommandStatus::BadValue;
    cameras_.With(camera, [&](SimCamera& cam) { cam.settings.name = name; });
    return CommandStatus::Done;
}

}  // namespace camsim
