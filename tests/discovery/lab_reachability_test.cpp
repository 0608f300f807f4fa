// Adapters, echoes and connects against a lab of network namespaces. The whole program runs
// inside the lab's PC namespace (see CMakeLists.txt), and every test checks that first.
#include <arpa/inet.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "base/text_field.h"
#include "net/adapter_table.h"
#include "net/address_checks.h"
#include "net/system_sources.h"
#include "tests/lab/lab_env.h"

namespace {

// No camera and no lab host has these.
constexpr const char* kUnusedAddress = "10.77.3.3";

// Converts dotted text to the s_addr value SendEcho takes; the address starts zeroed, so text that
// does not parse yields 0.
std::uint32_t NetworkOrder(const std::string& text) {
    in_addr address{};
    inet_pton(AF_INET, text.c_str(), &address);
    return address.s_addr;
}

// Two namespaces are the same when /proc/self/ns/net and the named entry under /run/netns have the
// same inode and device; an empty name is never inside.
bool InsideNamespace(const std::string& netns) {
    struct stat own {
    }, wanted{};
    return !netns.empty() && stat("/proc/self/ns/net", &own) == 0 &&
           stat(("/run/netns/" + netns).c_str(), &wanted) == 0 && own.st_ino == wanted.st_ino &&
           own.st_dev == wanted.st_dev;
}

class LabReachability : public testing::Test {
protected:
    void SetUp() override {
        auto lab = labtest::CurrentLab();
        // GTEST_SKIP in SetUp skips the test body; a failed ASSERT below also ends the test before
        // m_lab is set.
        if (!lab) GTEST_SKIP() << "no lab (run through ctest -L lab)";
        // Nothing may be sent unless this process is in the lab's PC namespace.
        ASSERT_TRUE(InsideNamespace(lab->pcNetns)) << "not inside " << lab->pcNetns;
        m_lab = *lab;
    }
    // The lab reports "none" when it has no gateway.
    bool HasGateway() const { return m_lab.gateway != "none"; }
    // The first PC adapter's address; the tests rely on the lab having at least one PC adapter.
    const std::string& PcAddress() const { return m_lab.pcAdapters.front().second; }

    labtest::LabInfo m_lab;
};

TEST_F(LabReachability, AdapterTableListsThePcAdaptersWithTheirGateways) {
    AdapterTable table;
    FillAdapterTable(SystemAdapterSource(), table);
    ASSERT_GE(table.size(), m_lab.pcAdapters.size());
    // Table slots follow the lab's adapter order, and each must hold exactly one address with mask
    // 255.255.0.0.
    for (std::size_t slot = 0; slot < m_lab.pcAdapters.size(); ++slot) {
        const auto& [interface, address] = m_lab.pcAdapters[slot];
        const AdapterEntry& entry = table[slot];
        EXPECT_EQ(FieldText(entry.description), interface);
        ASSERT_EQ(entry.addressCount, 1) << interface;
        EXPECT_EQ(FieldText(entry.addressBlock.address[0]), address);
        EXPECT_EQ(FieldText(entry.addressBlock.mask[0]), "255.255.0.0");
        // The lab's default route leaves through the first adapter.
        const bool gateway = HasGateway() && slot == 0;
        EXPECT_EQ(FieldText(entry.addressBlock.gateway[0]), gateway ? m_lab.gateway : "")
            << interface;
    }
    // The slot after the lab's last adapter must have an empty description.
    EXPECT_EQ(FieldText(table[m_lab.pcAdapters.size()].description), "");
}

TEST_F(LabReachability, EchoTellsCamerasFromFreeAddressesWithEitherSocket) {
    // Each range is written to the kernel setting in turn, so echoes are tried with ping sockets
    // allowed for every group and then for none; the saved value is written back after the loop.
    const char* rangeFile = "/proc/sys/net/ipv4/ping_group_range";
    std::string savedRange;
    std::getline(std::ifstream(rangeFile), savedRange);
    // "1 0" admits no group to ping sockets, so the raw socket is used.
    for (const char* range : {"0 2147483647", "1 0"}) {
        std::ofstream(rangeFile) << range;
        SocketEchoSender sender;
        for (const auto& camera : m_lab.cameras) {
            // Every camera must answer within 500 ms, while the unused address must stay silent
            // within 100 ms and still report no error.
            const EchoResult answered = sender.SendEcho(NetworkOrder(camera.ip), 500);
            EXPECT_EQ(answered.error, EchoError::kNone) << range;
            EXPECT_EQ(answered.status, kEchoAnswered) << camera.ip << " with " << range;
        }
        const EchoResult silent = sender.SendEcho(NetworkOrder(kUnusedAddress), 100);
        EXPECT_EQ(silent.error, EchoError::kNone);
        EXPECT_NE(silent.status, kEchoAnswered) << range;
    }
    std::ofstream(rangeFile) << savedRange;
}

TEST_F(LabReachability, FreeAddressesSkipTheCameras) {
    // The lab numbers the cameras on the first adapter's subnet 10.77.1.1, .2, ...
    std::size_t onFirstSubnet = 0;
    for (const auto& camera : m_lab.cameras) onFirstSubnet += camera.ip.starts_with("10.77.1.");
    CIcmpEcho& echo = GetIcmpEcho();
    char free[16] = {};
    echo.FindFreeAddress("10.77.1.1", free);
    const std::string expected = "10.77.1." + std::to_string(onFirstSubnet + 1);
    EXPECT_STREQ(free, expected.c_str());

    int occupied = 0;
    // A camera's address is not usable and reports itself occupied; the free address is usable and
    // reports 0 occupied.
    EXPECT_EQ(IsAddressUsable(echo, m_lab.cameras.front().ip.c_str(), "255.255.0.0", &occupied), 0);
    EXPECT_EQ(occupied, 1);
    EXPECT_EQ(IsAddressUsable(echo, expected.c_str(), "255.255.0.0", &occupied), 1);
    EXPECT_EQ(occupied, 0);
}

TEST_F(LabReachability, ConnectReachesTheCamerasWebPortOnly) {
    CIcmpEcho& echo = GetIcmpEcho();
    const auto& camera = m_lab.cameras.front();
    // The camera's own port accepts the connect and port 1 does not.
    EXPECT_TRUE(echo.TryConnect(camera.ip.c_str(), static_cast<std::uint16_t>(camera.port)));
    EXPECT_FALSE(echo.TryConnect(camera.ip.c_str(), 1));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(echo.TryConnect(kUnusedAddress, 80));
    // A connect to a silent address must give up within 3.5 s, which bounds how long TryConnect
    // may block.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
}

TEST_F(LabReachability, SuggestionProposesTheNextFreeAddressOnThePcSubnet) {
    CIcmpEcho& echo = GetIcmpEcho();
    echo.SendEcho(NetworkOrder(m_lab.cameras.front().ip), 100);  // traffic on the first adapter
    const std::string own = GetLocalIPv4(echo);
    // With a gateway the local address must be the first PC adapter's; without one GetLocalAddress
    // must stay empty.
    if (HasGateway()) {
        EXPECT_EQ(own, PcAddress());
    } else {
        EXPECT_EQ(echo.GetLocalAddress(), "") << "no gateway to tell the PC's subnet";
    }

    // The suggestion is worked out while the test polls every 5 ms until it is no longer pending.
    echo.StartSuggestion(PcAddress().c_str());
    while (echo.IsSuggestionPending()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DeviceRecord* suggestion = nullptr;
    // GetSuggestion fills the pointer; the suggested mask and gateway must match the PC's subnet
    // and the lab's gateway, or an empty gateway when the lab has none.
    echo.GetSuggestion(&suggestion);
    ASSERT_NE(suggestion, nullptr);
    EXPECT_EQ(FieldText(suggestion->ip), "10.77.0.11");
    EXPECT_EQ(FieldText(suggestion->mask), "255.255.0.0");
    EXPECT_EQ(FieldText(suggestion->gateway), HasGateway() ? m_lab.gateway : "");
    EXPECT_EQ(echo.LastEchoError(), EchoError::kNone);
}

}  // namespace
