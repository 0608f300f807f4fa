/*
 * Turns a batch request into one network setting per camera and checks plans made elsewhere.
 * PlanBatch validates the shared entries, gathers every address no camera may get, hands out
 * addresses upward from the start and then runs CheckPlan over its own result. PlanAroundOccupied
 * repeats PlanBatch, adding addresses that answer the echo to the request's in-use list.
 * SuggestBatchStart scans the PC's subnet for a free run long enough for the batch.
 */
#include "configure/batch_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/device_name.h"
#include "base/text_escape.h"
#include "configure/settings_checks.h"
#include "net/address_checks.h"
#include "net/address_text.h"

namespace {

constexpr std::uint32_t kFirstMulticast = 0xE0000000u;  // 224.0.0.0
// Bounds PlanAroundOccupied: each round may add answering addresses, and after this many rounds
// the plan is refused instead of retried.
constexpr int kOccupancyRounds = 8;

BatchPlan Refuse(std::string why) {
    return {{}, std::move(why)};
}

// Replaces every "{n}" with the decimal number and copies everything else, so pattern "Cam-{n}"
// with 7 gives "Cam-7", and a pattern without "{n}" gives every camera the same name.
std::string NameFromPattern(const std::string& pattern, int number) {
    const std::string digits = std::to_string(number);
    std::string name;
    for (std::size_t at = 0; at < pattern.size();) {
        if (pattern.compare(at, 3, "{n}") == 0) {
            name += digits;
            at += 3;
        } else {
            name += pattern[at++];
        }
    }
    return name;
}

// The port as the camera will show it ("0080" is 80); empty stays empty.
std::string PortText(const std::string& port) {
    const auto number = ParsePortText(port);
    return number ? std::to_string(*number) : port;
}

// The first problem wins: a missing id, then the address, mask, gateway and port checks, then the
// camera's name rules, which apply only when a name is planned.
std::optional<std::string> SettingProblem(const PlannedSetting& setting) {
    if (setting.id.empty()) return "no camera id";
    // The port is checked only when one is given: an empty one keeps the camera's own.
    if (const auto problem = CheckSettingsInput({.ip = setting.ip,
                                                 .mask = setting.mask,
                                                 .gateway = setting.gateway,
                                                 .port = setting.port,
                                                 .currentPort = ""}))
        return problem->text;
    if (!setting.name.empty()) {
        if (const auto problem = DeviceNameProblem(setting.name))
            return "the camera would refuse the name " + QuoteForLine(setting.name) + ": it " +
                   *problem;
    }
    return std::nullopt;
}

}  // namespace

// Each setting passes SettingProblem before its address is parsed, so the dereference below always
// has a value; ids and addresses are compared with the earlier settings only, so the later of two
// duplicates is the one reported.
std::optional<PlanProblem> CheckPlan(const std::vector<PlannedSetting>& settings) {
    std::unordered_set<std::string> ids;
    std::unordered_map<std::uint32_t, std::string> holders;  // planned address -> camera id
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const PlannedSetting& setting = settings[i];
        if (const auto problem = SettingProblem(setting))
            return PlanProblem{i, "camera " + setting.id + ": " + *problem};
        if (!ids.insert(setting.id).second)
            return PlanProblem{i, "camera " + setting.id + " is in the plan twice"};
        const auto [holder, added] = holders.emplace(*ParseAddressText(setting.ip), setting.id);
        if (!added)
            return PlanProblem{i, "camera " + setting.id + ": " + setting.ip +
                                      " is planned for camera " + holder->second + " too"};
    }
    return std::nullopt;
}

BatchPlan PlanBatch(const BatchRequest& request) {
    if (request.cameras.empty()) return Refuse("no camera is chosen");
    if (const auto problem = CheckSettingsInput({.ip = request.start,
                                                 .mask = request.mask,
                                                 .gateway = request.gateway,
                                                 .port = request.port,
                                                 .currentPort = ""}))
        return Refuse((problem->field == SettingsField::kAddress ? "start " : "") + problem->text);
    const std::uint32_t mask = *ParseAddressText(request.mask);
    const std::uint32_t start = *ParseAddressText(request.start);
    // Hosts of the subnet up to its broadcast address, and never a multicast one (a wide mask).
    const std::uint32_t end = std::min((start & mask) | ~mask, kFirstMulticast);

    std::unordered_set<std::uint32_t> taken(request.pcAddresses.begin(), request.pcAddresses.end());
    for (const std::string& text : request.inUse)
        if (const auto address = ParseAddressText(text)) taken.insert(*address);
    if (const auto gateway = ParseAddressText(request.gateway)) taken.insert(*gateway);
    // How many chosen cameras hold each address now: a camera keeps its own only alone there.
    std::unordered_map<std::uint32_t, int> holders;
    for (const BatchCamera& camera : request.cameras)
        if (const auto address = ParseAddressText(camera.ip)) {
            taken.insert(*address);
            ++holders[*address];
        }

    BatchPlan plan;
    std::uint32_t next = start;
    for (std::size_t i = 0; i < request.cameras.size(); ++i) {
        const BatchCamera& camera = request.cameras[i];
        const auto own = ParseAddressText(camera.ip);
        // A camera may land on its own current address only when it alone holds it: with two
        // chosen cameras both at .101 the count is 2, so neither keeps .101 and both move on.
        const auto isFree = [&](std::uint32_t address) {
            return !taken.contains(address) || (own == address && holders[address] == 1);
        };
        while (next < end && !isFree(next)) ++next;
        // Running past the end means i cameras already got an address, which is how many were
        // free: 5 cameras with 3 placed reads "has 3 free addresses ... for 5 cameras: 2 addresses
        // missing".
        if (next >= end) {
            const std::size_t missing = request.cameras.size() - i;
            return Refuse("the subnet has " + std::to_string(i) + " free addresses from " +
                          request.start + " to " + FormatAddress(end - 1) + " for " +
                          std::to_string(request.cameras.size()) +
                          " cameras: " + std::to_string(missing) +
                          (missing == 1 ? " address" : " addresses") + " missing");
        }
        plan.settings.push_back(
            {.id = camera.id,
             .currentIp = camera.ip,
             .ip = FormatAddress(next++),
             .mask = request.mask,
             .gateway = request.gateway == "0.0.0.0" ? std::string() : request.gateway,
             .port = PortText(request.port),
             .name = request.namePattern.empty()
                         ? std::string()
                         : NameFromPattern(request.namePattern,
                                           request.firstNumber + static_cast<int>(i))});
    }
    // Catches what the loop cannot, a camera id chosen twice or a name from the pattern that the
    // camera would refuse; addresses are unique already because next only grows.
    if (const auto problem = CheckPlan(plan.settings)) return Refuse(problem->text);
    return plan;
}

BatchPlan PlanAroundOccupied(BatchRequest request, const OccupancyEcho& echo) {
    for (int round = 0; round < kOccupancyRounds; ++round) {
        BatchPlan plan = PlanBatch(request);
        if (!plan.refusal.empty()) return plan;
        std::vector<std::string> asked;
        for (const PlannedSetting& setting : plan.settings)
            if (setting.ip != setting.currentIp) asked.push_back(setting.ip);
        // When every camera keeps its own address there is nothing to ask, and echo is not called
        // at all.
        const std::vector<std::string> occupied = asked.empty() ? asked : echo(asked, request.mask);
        if (occupied.empty()) return plan;
        // Occupied addresses become in use, so the next PlanBatch skips them and shifts the later
        // cameras up.
        request.inUse.insert(request.inUse.end(), occupied.begin(), occupied.end());
    }
    return Refuse("planned addresses kept answering an echo");
}

std::optional<std::string> SuggestBatchStart(const std::string& pcAddress, const std::string& mask,
                                             const std::vector<std::string>& inUse,
                                             const std::string& gateway, std::size_t count) {
    const auto pc = ParseAddressText(pcAddress);
    const auto bits = ParseAddressText(mask);
    if (!pc || !bits || !IsMaskValid(mask.c_str()) || count == 0) return std::nullopt;
    std::unordered_set<std::uint32_t> taken{*pc};
    for (const std::string& text : inUse)
        if (const auto address = ParseAddressText(text)) taken.insert(*address);
    if (const auto address = ParseAddressText(gateway)) taken.insert(*address);
    // The hosts lie between the subnet's own address and its broadcast address.
    const std::uint64_t network = *pc & *bits;
    const std::uint64_t last = std::min<std::uint64_t>(network | ~*bits, kFirstMulticast) - 1;
    std::size_t run = 0;
    for (std::uint64_t address = network + 1; address <= last; ++address) {
        // run counts the free addresses ending here, so a full run started count - 1 addresses
        // back: with .1 and .2 taken and count 3, the run completes at .5 and .3 is returned.
        run = taken.contains(static_cast<std::uint32_t>(address)) ? 0 : run + 1;
        if (run == count) return FormatAddress(static_cast<std::uint32_t>(address - count + 1));
    }
    return std::nullopt;
}
