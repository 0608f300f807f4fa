// What crosses the lab and what garbage does: the password never appears on the wire;
// malformed datagrams change nothing and crash nothing; a reply without a valid proof is not
// taken as success.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "lab_fixture.h"
#include "wire.h"
#include "wire_crypto.h"

using namespace labtest;
using namespace std::chrono_literals;
namespace wire = veskor::wire;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every frame that crosses the lab's switch, read by a raw socket in the switch namespace.
class SwitchCapture {
public:
    explicit SwitchCapture(const std::string& switchNetns) {
        NetnsScope inSwitch(switchNetns);
        if (!inSwitch.ok()) return;
        fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~SwitchCapture() { Stop(); }

    bool ok() const { return fd_ >= 0; }

    std::vector<std::string> Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return frames_;
    }

private:
    void Run() {
        char frame[65536];
        while (!stop_) {
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, frame, sizeof frame, 0);
            if (n > 0) frames_.emplace_back(frame, static_cast<size_t>(n));
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::string> frames_;
};

// A UDP sender on the PC's lab adapter, as a stranger on the link would send.
class Injector {
public:
    explicit Injector(const std::string& adapterAddress) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        in_addr source{};
        inet_pton(AF_INET, adapterAddress.c_str(), &source);
        setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &source, sizeof source);
        setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, "eth0", 4);
    }
    ~Injector() { close(fd_); }

    // To both channels: the group and the broadcast address.
    void SendToBoth(const std::vector<uint8_t>& datagram) {
        for (auto [ip, port] : {std::pair{"239.255.255.250", 12109}, {"255.255.255.255", 12222}}) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET, ip, &to.sin_addr);
            sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to);
        }
    }

private:
    int fd_;
};

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> WithHeader(uint8_t version, uint8_t type, uint16_t length, size_t payload) {
    std::vector<uint8_t> datagram = {'V',
                                     'S',
                                     'K',
                                     'R',
                                     version,
                                     type,
                                     static_cast<uint8_t>(length >> 8),
                                     static_cast<uint8_t>(length & 0xff)};
    datagram.resize(datagram.size() + payload, 0x41);
    return datagram;
}

using LabWire = LabFixture;

}  // namespace

TEST_F(LabWire, ThePasswordNeverCrossesTheWire) {
    SwitchCapture capture(lab_.switchNetns);
    ASSERT_TRUE(capture.ok());
    const LabCamera& camera = Camera(0);
    auto renamed = Command(camera, camera.password, SetDeviceName, "Captured");
    const DeviceRecord moved =
        WithNetwork(Found(camera), "10.77.8.8", "255.255.0.0", "10.77.0.1", false);
    auto reply = Command(camera, camera.password, SetNetwork, moved.ip);
    auto refused = Command(camera, "wrong-" + camera.password, SetDeviceName, "Nope");
    std::this_thread::sleep_for(200ms);
    const auto frames = capture.Stop();

    ASSERT_TRUE(renamed && reply && refused);
    EXPECT_TRUE(Contains(reply->text, "200"));
    // The capture really saw the commands, and none of them held the password.
    const auto isCommand = [](const std::string& frame) {
        const size_t magic = frame.find("VSKR");
        return magic != std::string::npos && magic + 5 < frame.size() &&
               frame[magic + 5] == static_cast<char>(wire::MessageType::Command);
    };
    EXPECT_GE(std::count_if(frames.begin(), frames.end(), isCommand), 3);
    for (const auto& frame : frames) ASSERT_FALSE(Contains(frame, camera.password));
}

TEST_F(LabWire, MalformedDatagramsAreDroppedAndEverythingGoesOn) {
    const LabCamera& camera = Camera(0);
    const std::vector<int> camsimBefore = NetnsPids(camera.netns);
    ASSERT_FALSE(camsimBefore.empty());
    const wire::Token token = wire::RandomToken();
    DeviceRecord record = Found(camera);
    const auto answer = wire::EncodeAnswer(record);
    const auto command =
        wire::EncodeCommand(token, camera.id, wire::RandomNonce(), SetDeviceName, camera.user,
                            std::vector<uint8_t>(41, 'x'), camera.password);
    ASSERT_TRUE(command);
    auto badVersion = wire::EncodeProbe();
    badVersion[4] = 2;
    auto longer = answer;
    longer.push_back(0);
    auto flippedProof = *command;
    flippedProof.back() ^= 1;

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"three bytes", Bytes("VSK")},
        {"wrong magic", Bytes("VSKQ\x01\x01\x00\x00")},
        {"unknown version", badVersion},
        {"unknown type", WithHeader(1, 99, 0, 0)},
        {"length beyond the datagram", WithHeader(1, 1, 40, 0)},
        {"probe with a payload of no known form", WithHeader(1, 1, 3, 3)},
        {"truncated answer", std::vector<uint8_t>(answer.begin(), answer.begin() + 200)},
        {"answer one byte long", longer},
        {"oversized", WithHeader(1, 2, 1492, 1492)},
        {"command with a nonce never issued", *command},
        {"command with a broken proof", flippedProof},
        {"truncated command", std::vector<uint8_t>(command->begin(), command->end() - 7)},
    };
    // Answers to the earlier search's probes come up to half a second late.
    std::this_thread::sleep_for(600ms);
    session_->ForgetFound();
    session_->ForgetReplies();
    Injector injector(lab_.pcAdapters.front().second);
    for (const auto& [what, datagram] : cases) injector.SendToBoth(datagram);
    std::this_thread::sleep_for(300ms);

    // Nothing reached the callbacks and the camera is unchanged and alive.
    EXPECT_TRUE(session_->Found(Channel::Multicast).empty());
    EXPECT_TRUE(session_->Found(Channel::Broadcast).empty());
    EXPECT_TRUE(session_->Replies().empty());
    for (int pid : camsimBefore) EXPECT_TRUE(ProcessAlive(pid)) << "camsim " << pid;
    // Search and commands still work, on both ends.
    auto again = SearchAgain(camera.id);
    ASSERT_TRUE(again);
    EXPECT_STREQ(again->name, record.name);
    auto reply = Command(camera, camera.password, SetDeviceName, "Still here");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(Contains(reply->text, "200")) << reply->text;
}

// Runs in a lab whose cameras prove their replies with a wrong key (--bad-reply-proof).
TEST_F(LabWire, AReplyWithoutAValidProofIsNotSuccess) {
    const LabCamera& camera = Camera(0);
    auto reply = Command(camera, camera.password, SetDeviceName, "Forged");
    if (reply) {
        EXPECT_FALSE(Contains(reply->text, "200")) << reply->text;
    }
    for (const auto& late : session_->Replies()) EXPECT_FALSE(Contains(late.text, "200"));
    // The camera did take the name: only the reply was not believed.
    EXPECT_TRUE(Contains(Http(camera.ip, camera.port, "/"), "Forged"));
}
