#pragma once
// The plan of a batch: many cameras get their new network settings in one pass, each the next
// free address from a start address, with one mask, gateway and port for all and names from a
// pattern ("Camera {n}"). A pure function of what the caller knows, so that every front end
// plans alike and the plan can be shown before anything is sent.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One chosen camera, in the list's order.
struct BatchCamera {
    std::string id{};
    std::string ip{};  // its address now, as it reports it
};

struct BatchRequest {
    std::vector<BatchCamera> cameras{};
    std::string start{}, mask{};
    std::string gateway{};      // empty or "0.0.0.0": none
    std::string port{};         // empty: each camera keeps its own
    std::string namePattern{};  // empty: each camera keeps its name; every "{n}" is its number
    int firstNumber = 1;        // the number of the first camera
    // Addresses that answered the occupancy check or that any device the search saw holds;
    // texts that are no address are left out.
    std::vector<std::string> inUse{};
    // The PC's own addresses.
    std::vector<std::uint32_t> pcAddresses{};
};

// One camera's new settings. The port and the name are empty where they stay as they are.
struct PlannedSetting {
    std::string id{};
    std::string currentIp{};
    std::string ip{}, mask{}, gateway{}, port{}, name{};
};

struct BatchPlan {
    std::vector<PlannedSetting> settings;  // one per camera, in the request's order
    std::string refusal;                   // why there is no plan; empty when there is one
};

// Gives each camera the next address from the start that is a host of the subnet and is
// neither in use, nor the PC's, nor the gateway; a camera may keep its own address when no
// other chosen camera holds it too. Refuses, saying why, when an entry would not pass the
// network settings page's checks, a name from the pattern would be refused by the camera, a
// camera is chosen twice, or the subnet has too few free addresses (saying how many miss).
BatchPlan PlanBatch(const BatchRequest& request);

struct PlanProblem {
    std::size_t index;  // of the setting at fault
    std::string text;
};
// Why a plan given as a whole (such as a plan file) cannot be sent: the first setting that the
// network settings page's checks or the camera's name rules refuse, or whose id or address an
// earlier one has. Nothing when it can be sent.
std::optional<PlanProblem> CheckPlan(const std::vector<PlannedSetting>& settings);

// The planned addresses of `addresses` (all on the subnet of `mask`) that answer an echo now.
using OccupancyEcho = std::function<std::vector<std::string>(
    const std::vector<std::string>& addresses, const std::string& mask)>;

// PlanBatch checked against the site: the planned addresses that answer `echo` are held by
// devices the search did not see, so they join the addresses in use and the plan is made again,
// for at most 8 rounds; a site where planned addresses keep answering is refused, not chased.
// An address a camera keeps (its own) is not asked: it answers.
BatchPlan PlanAroundOccupied(BatchRequest request, const OccupancyEcho& echo);

// Where a batch of `count` cameras may start on the PC's subnet (from `pcAddress` and `mask`):
// the first address of the first run of `count` consecutive host addresses that are neither in
// `inUse` (texts that are no address are left out), nor the PC's, nor `gateway`. Nothing when
// the subnet has no such run, or an entry is no address or mask.
std::optional<std::string> SuggestBatchStart(const std::string& pcAddress, const std::string& mask,
                                             const std::vector<std::string>& inUse,
                                             const std::string& gateway, std::size_t count);
