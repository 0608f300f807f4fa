// The batch plan: which address, gateway, port and name each chosen camera gets, and when a
// plan is refused and why.

#include "configure/batch_plan.h"
#include "configure/settings_page_services.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/address_text.h"

namespace {

// Ids CAM1 to CAM<count>, all at the same factory address, so no camera has an address of its own
// in the 10.0.0.x plans.
std::vector<BatchCamera> FactoryCameras(int count) {
    std::vector<BatchCamera> cameras;
    for (int i = 1; i <= count; ++i)
        cameras.push_back({"CAM" + std::to_string(i), "192.168.1.168"});
    return cameras;
}

// The planned addresses in camera order.
std::vector<std::string> Addresses(const BatchPlan& plan) {
    std::vector<std::string> addresses;
    for (const PlannedSetting& setting : plan.settings) addresses.push_back(setting.ip);
    return addresses;
}

struct AddressCase {
    const char* what;
    BatchRequest request;
    std::vector<std::string> expected;
};

// Worked through the second case: A finds .10 in use, .11 held as B's own address, .12 the PC's
// and .13 the gateway, so it gets .14. B finds .15 in use and gets .16; its own .11 is not its
// turn. C gets .17. The text "not an address" in inUse is ignored, and .168, shared by A and C, is
// held by no one.
TEST(BatchPlan, GivesConsecutiveFreeAddresses) {
    const std::uint32_t pc = *ParseAddressText("10.0.0.12");
    const AddressCase cases[] = {
        {"consecutive from the start",
         {.cameras = FactoryCameras(3), .start = "10.0.0.20", .mask = "255.255.255.0"},
         {"10.0.0.20", "10.0.0.21", "10.0.0.22"}},
        {"skips addresses in use, the PC's, the gateway and the cameras' own",
         {.cameras = {{"A", "10.0.0.168"}, {"B", "10.0.0.11"}, {"C", "10.0.0.168"}},
          .start = "10.0.0.10",
          .mask = "255.255.255.0",
          .gateway = "10.0.0.13",
          .inUse = {"10.0.0.10", "not an address", "10.0.0.15"},
          .pcAddresses = {pc}},
         {"10.0.0.14", "10.0.0.16", "10.0.0.17"}},
        {"a camera keeps its own address when it is its turn",
         {.cameras = {{"A", "10.0.0.20"}, {"B", "10.0.0.21"}},
          .start = "10.0.0.20",
          .mask = "255.255.255.0",
          .inUse = {"10.0.0.20", "10.0.0.21"}},
         {"10.0.0.20", "10.0.0.21"}},
        {"an address two chosen cameras share is no one's own",
         {.cameras = {{"A", "10.0.0.20"}, {"B", "10.0.0.20"}},
          .start = "10.0.0.20",
          .mask = "255.255.255.0"},
         {"10.0.0.21", "10.0.0.22"}},
        {"runs up to the last host, never the broadcast address",
         {.cameras = FactoryCameras(2), .start = "10.0.1.253", .mask = "255.255.254.0"},
         {"10.0.1.253", "10.0.1.254"}},
        {"crosses a byte boundary inside a wider subnet",
         {.cameras = FactoryCameras(2), .start = "10.0.0.255", .mask = "255.255.254.0"},
         {"10.0.0.255", "10.0.1.0"}},
    };
    // Every case is accepted, so refusal stays empty.
    for (const AddressCase& c : cases) {
        const BatchPlan plan = PlanBatch(c.request);
        EXPECT_EQ(plan.refusal, "") << c.what;
        EXPECT_EQ(Addresses(plan), c.expected) << c.what;
    }
}

TEST(BatchPlan, CarriesMaskGatewayPortAndNames) {
    const BatchPlan plan = PlanBatch({.cameras = {{"A", "192.168.1.168"}, {"B", "192.168.1.168"}},
                                      .start = "10.0.0.20",
                                      .mask = "255.255.255.0",
                                      .gateway = "10.0.0.1",
                                      .port = "0081",
                                      .namePattern = "Kamera {n} – Halle {n}",
                                      .firstNumber = 9});
    ASSERT_EQ(plan.refusal, "");
    ASSERT_EQ(plan.settings.size(), 2u);
    const PlannedSetting& second = plan.settings[1];
    EXPECT_EQ(second.id, "B");
    EXPECT_EQ(second.currentIp, "192.168.1.168");
    EXPECT_EQ(second.mask, "255.255.255.0");
    EXPECT_EQ(second.gateway, "10.0.0.1");
    EXPECT_EQ(second.port, "81");
    EXPECT_EQ(plan.settings[0].name, "Kamera 9 – Halle 9");
    EXPECT_EQ(second.name, "Kamera 10 – Halle 10");

    // Without a port, a pattern or a gateway each camera keeps its own port and name.
    const BatchPlan kept = PlanBatch({.cameras = FactoryCameras(1),
                                      .start = "10.0.0.20",
                                      .mask = "255.0.0.0",
                                      .gateway = "0.0.0.0"});
    ASSERT_EQ(kept.refusal, "");
    EXPECT_EQ(kept.settings[0].gateway, "");
    EXPECT_EQ(kept.settings[0].port, "");
    EXPECT_EQ(kept.settings[0].name, "");
}

struct RefusalCase {
    const char* what;
    BatchRequest request;
    const char* reason;  // a part of the refusal
};

// Worked missing count: from .250 the hosts are .250 to .254, five of them. Taking out .252, which
// is in use, leaves 4 for 6 cameras, so 2 are missing. The long-name case is 38 'x' plus "100", 41
// characters.
TEST(BatchPlan, RefusesWithAReason) {
    const RefusalCase cases[] = {
        {"no camera", {.start = "10.0.0.20", .mask = "255.255.255.0"}, "no camera"},
        {"a mask with a gap",
         {.cameras = FactoryCameras(1), .start = "10.0.0.20", .mask = "255.0.255.0"},
         "Subnet mask"},
        {"a start that is the subnet's broadcast address",
         {.cameras = FactoryCameras(1), .start = "10.0.0.255", .mask = "255.255.255.0"},
         "start IP address"},
        {"a gateway outside the start's subnet",
         {.cameras = FactoryCameras(1),
          .start = "10.0.0.20",
          .mask = "255.255.255.0",
          .gateway = "10.0.1.1"},
         "Gateway"},
        {"a port out of range",
         {.cameras = FactoryCameras(1),
          .start = "10.0.0.20",
          .mask = "255.255.255.0",
          .port = "70000"},
         "Port"},
        {"too few free addresses: says how many miss",
         {.cameras = FactoryCameras(6),
          .start = "10.0.0.250",
          .mask = "255.255.255.0",
          .inUse = {"10.0.0.252"}},
         "the subnet has 4 free addresses from 10.0.0.250 to 10.0.0.254 for 6 cameras: 2 "
         "addresses missing"},
        {"a name the camera would refuse",
         {.cameras = FactoryCameras(1),
          .start = "10.0.0.20",
          .mask = "255.255.255.0",
          .namePattern = "Cam&{n}"},
         "camera CAM1: the camera would refuse the name Cam&1: it holds '&'"},
        {"a name that grows too long with its number",
         {.cameras = FactoryCameras(1),
          .start = "10.0.0.20",
          .mask = "255.255.255.0",
          .namePattern = std::string(38, 'x') + "{n}",
          .firstNumber = 100},
         "camera CAM1: the camera would refuse the name"},
        {"a camera chosen twice",
         {.cameras = {{"A", "192.168.1.168"}, {"A", "192.168.1.168"}},
          .start = "10.0.0.20",
          .mask = "255.255.255.0"},
         "camera A is in the plan twice"},
    };
    // A refused plan carries no settings at all, only its reason.
    for (const RefusalCase& c : cases) {
        const BatchPlan plan = PlanBatch(c.request);
        EXPECT_TRUE(plan.settings.empty()) << c.what;
        EXPECT_NE(plan.refusal.find(c.reason), std::string::npos) << c.what << ": " << plan.refusal;
    }
}

// CheckPlan gives nothing for a valid list, and otherwise the index and text of a setting at
// fault.
TEST(BatchPlan, CheckPlanNamesTheSettingAtFault) {
    std::vector<PlannedSetting> settings = {
        {.id = "A", .ip = "10.0.0.20", .mask = "255.255.255.0"},
        {.id = "B", .ip = "10.0.0.21", .mask = "255.255.255.0", .port = "80", .name = "Hof"},
    };
    EXPECT_FALSE(CheckPlan(settings));
    settings.push_back({.id = "C", .ip = "10.0.0.20", .mask = "255.255.255.0"});
    // The duplicate is pinned on the later setting, C at index 2, naming A as the earlier one.
    const auto twice = CheckPlan(settings);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->index, 2u);
    EXPECT_EQ(twice->text, "camera C: 10.0.0.20 is planned for camera A too");
    settings[1].ip = "10.0.0.255";
    // With the broadcast address at index 1 and the duplicate at index 2, index 1 is the one
    // reported.
    const auto broadcast = CheckPlan(settings);
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(broadcast->index, 1u);
}

// The occupancy check: planned addresses that answer an echo are planned around, for a few
// rounds; a camera's own address is never asked.
TEST(BatchPlan, PlansAroundAddressesThatAnswerAnEcho) {
    struct Case {
        const char* what;
        std::vector<std::string> answering;  // addresses that answer every echo
        std::vector<std::string> expected;   // empty: refused
        int echoes;                          // rounds that asked
    };
    // Worked: in round 1 A keeps its own .20, B is planned .21, and only .21 is asked; it answers.
    // Round 2 plans B at .22, which answers. Round 3 plans .23, which is silent, so 3 echoes. Nine
    // answering addresses are refused here after eight rounds.
    const Case cases[] = {
        {"nothing answers", {}, {"10.0.0.20", "10.0.0.21"}, 1},
        {"around two", {"10.0.0.21", "10.0.0.22"}, {"10.0.0.20", "10.0.0.23"}, 3},
        {"around three", {"10.0.0.21", "10.0.0.22", "10.0.0.23"}, {"10.0.0.20", "10.0.0.24"}, 4},
        {"a site that keeps answering is refused",
         {"10.0.0.21", "10.0.0.22", "10.0.0.23", "10.0.0.24", "10.0.0.25", "10.0.0.26", "10.0.0.27",
          "10.0.0.28", "10.0.0.29"},
         {},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int echoes = 0;
        // The echo callback gets the addresses to ask and the mask, and returns those that
        // answered.
        const BatchPlan plan = PlanAroundOccupied(
            {.cameras = {{"A", "10.0.0.20"}, {"B", "10.0.0.99"}},
             .start = "10.0.0.20",
             .mask = "255.255.255.0"},
            [&](const std::vector<std::string>& addresses, const std::string& mask) {
                ++echoes;
                EXPECT_EQ(mask, "255.255.255.0");
                std::vector<std::string> answered;
                for (const std::string& address : addresses) {
                    EXPECT_NE(address, "10.0.0.20") << "A keeps its own address: not asked";
                    // One answering address found a round, as a slow echo would.
                    if (answered.empty() && std::find(c.answering.begin(), c.answering.end(),
                                                      address) != c.answering.end())
                        answered.push_back(address);
                }
                return answered;
            });
        EXPECT_EQ(Addresses(plan), c.expected);
        EXPECT_EQ(plan.refusal.empty(), !c.expected.empty()) << plan.refusal;
        EXPECT_EQ(echoes, c.echoes);
    }
    // With no camera the plan is refused before any echo.
    const BatchPlan refused = PlanAroundOccupied({.start = "10.0.0.20", .mask = "255.255.255.0"},
                                                 [](const auto&, const auto&) {
                                                     ADD_FAILURE() << "no plan: nothing to ask";
                                                     return std::vector<std::string>();
                                                 });
    EXPECT_EQ(refused.refusal, "no camera is chosen");
}

// Worked: PC .2 and gateway .1 leave .3, .4 and .5 as the first run of 3. In the second case,
// .2–.3 and .5–.6 are too short around .4 and .7, so the run starts at .8. A /30 has hosts .1 and
// .2, and the PC holds .1.
TEST(BatchPlan, SuggestsTheFirstFreeRunOnThePcSubnet) {
    struct Case {
        const char* what;
        std::string pc, mask;
        std::vector<std::string> inUse;
        std::string gateway;
        std::size_t count;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"after the gateway and the PC",
         "10.0.0.2",
         "255.255.255.0",
         {},
         "10.0.0.1",
         3,
         "10.0.0.3"},
        {"a run long enough, past a gap too short",
         "10.0.0.1",
         "255.255.255.0",
         {"10.0.0.4", "bad", "10.0.0.7"},
         "",
         3,
         "10.0.0.8"},
        {"up to the last host", "10.0.0.1", "255.255.255.252", {}, "", 1, "10.0.0.2"},
        {"the broadcast address is no host",
         "10.0.0.1",
         "255.255.255.252",
         {},
         "",
         2,
         std::nullopt},
        {"none in a full subnet",
         "10.0.0.1",
         "255.255.255.248",
         {"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"},
         "",
         1,
         std::nullopt},
        {"a point-to-point mask has no room",
         "10.0.0.1",
         "255.255.255.254",
         {},
         "",
         1,
         std::nullopt},
        {"no PC address", "", "255.255.255.0", {}, "", 1, std::nullopt},
        {"no mask", "10.0.0.1", "255.0.255.0", {}, "", 1, std::nullopt},
        {"no camera", "10.0.0.1", "255.255.255.0", {}, "", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestBatchStart(c.pc, c.mask, c.inUse, c.gateway, c.count), c.expected)
            << c.what;
}

}  // namespace

// Where no echo can be sent, every address seems to answer: the settings services' occupancy
// check then takes none of them as held, and the plan is made from the search's addresses.
TEST(BatchPlan, OccupancyCheckWithoutEchoesHoldsNothing) {
    // With kNone the echo is believed and .21 is held, giving .20 and .22. With kNotInPingGroups
    // no answer is taken as held, so .21 is planned.
    for (const EchoError error : {EchoError::kNone, EchoError::kNotInPingGroups}) {
        SettingsPageServices services;
        services.isAddressUsable = [](const char* ip, const char*, int* occupied) {
            *occupied = std::string(ip) == "10.0.0.21" ? 1 : 0;
            return *occupied ? 0 : 1;
        };
        services.lastEchoError = [error] { return error; };
        // OccupancyEchoOf turns the services into the echo callback that PlanAroundOccupied takes.
        const BatchPlan plan =
            PlanAroundOccupied({.cameras = {{"A", "10.0.0.99"}, {"B", "10.0.0.98"}},
                                .start = "10.0.0.20",
                                .mask = "255.255.255.0"},
                               OccupancyEchoOf(services));
        const std::vector<std::string> expected =
            error == EchoError::kNone ? std::vector<std::string>{"10.0.0.20", "10.0.0.22"}
                                      : std::vector<std::string>{"10.0.0.20", "10.0.0.21"};
        EXPECT_EQ(Addresses(plan), expected) << static_cast<int>(error);
    }
}
