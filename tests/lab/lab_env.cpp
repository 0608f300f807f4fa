/*
 * Reads the description a running lab leaves on disk and gives tests what they need to work inside
 * it: stepping into its network namespaces, plain HTTP GETs with Basic authentication, and looking
 * at its processes. CurrentLab parses the info file line by line into a LabInfo with its cameras.
 * A test moves its thread into the PC namespace with NetnsScope before it opens sockets, and it
 * returns when the scope ends. HttpGet opens its socket in whatever namespace the calling thread
 * is in at that moment, while NetnsPids matches processes against the namespace file itself.
 */
#include "lab_env.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "key_values.h"

namespace labtest {

// Packs three bytes at a time into a 24-bit group and emits four 6-bit digits, writing '=' where
// the last group is short; e.g. "ab" (0x61 0x62) gives group 0x616200 and "YWI=". Empty text gives
// an empty string.
std::string Base64Encode(const std::string& text) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        // The cast through uint8_t keeps bytes above 0x7f from sign-extending into the high bits
        // of the group.
        uint32_t group = static_cast<uint8_t>(text[i]) << 16;
        if (i + 1 < text.size()) group |= static_cast<uint8_t>(text[i + 1]) << 8;
        if (i + 2 < text.size()) group |= static_cast<uint8_t>(text[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < text.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < text.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

namespace {

// Unknown keys are ignored, and a line that SplitKeyValues rejects yields a camera with only netns
// set and port 80; mac and uid are never filled here.
LabCamera ParseCamera(const std::string& netns, const std::string& keys) {
    LabCamera camera;
    camera.netns = netns;
    for (const auto& [key, value] : camsim::SplitKeyValues(keys).value_or(camsim::KeyValues{})) {
        if (key == "id") camera.id = value;
        if (key == "name") camera.name = value;
        if (key == "ip") camera.ip = value;
        if (key == "mask") camera.mask = value;
        if (key == "gateway") camera.gateway = value;
        if (key == "user") camera.user = value;
        if (key == "password") camera.password = value;
        if (key == "port") camera.port = std::atoi(value.c_str());
    }
    return camera;
}

}  // namespace

// Without the environment variable or the info file this returns nullopt, which tests turn into a
// skip. Each line starts with a kind word and unknown kinds are ignored. A camera line is the
// kind, its namespace, and the rest of the line, which goes whole to ParseCamera.
std::optional<LabInfo> CurrentLab() {
    const char* name = std::getenv("ORVANE_LAB");
    if (name == nullptr) return std::nullopt;
    std::ifstream file(std::string("/run/orvane-lab/") + name + "/info");
    if (!file) return std::nullopt;
    LabInfo info;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "lab") words >> info.name;
        if (kind == "pc-netns") words >> info.pcNetns;
        if (kind == "switch-netns") words >> info.switchNetns;
        if (kind == "gateway") words >> info.gateway;
        if (kind == "pc-adapter") {
            std::string interface, address;
            words >> interface >> address;
            info.pcAdapters.emplace_back(interface, address);
        }
        if (kind == "camera") {
            std::string netns;
            words >> netns;
            std::string keys;
            // std::ws drops the spaces after the namespace name, so keys starts at the first key.
            std::getline(words >> std::ws, keys);
            info.cameras.push_back(ParseCamera(netns, keys));
        }
    }
    return info;
}

// The thread's current namespace is opened first so the destructor can return to it. ok_ needs
// setns to succeed and the thread's namespace to now have the target's inode and not the old one,
// so entering the namespace the thread is already in counts as failure.
NetnsScope::NetnsScope(const std::string& netns) {
    const std::string path = "/run/netns/" + netns;
    struct stat before {};
    struct stat wanted {};
    struct stat now {};
    original_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (original_ >= 0 && target >= 0 && fstat(original_, &before) == 0 &&
        fstat(target, &wanted) == 0 && setns(target, CLONE_NEWNET) == 0) {
        // Only the lab's namespace counts, never the one the test started in.
        ok_ = stat("/proc/thread-self/ns/net", &now) == 0 && now.st_ino == wanted.st_ino &&
              now.st_ino != before.st_ino;
    }
    // The target descriptor is only needed for setns and is closed whether or not entering worked.
    if (target >= 0) close(target);
}

// The return also happens after a failed entry, whenever the original namespace could be opened.
NetnsScope::~NetnsScope() {
    if (original_ >= 0) {
        if (setns(original_, CLONE_NEWNET) != 0) std::abort();  // never go on in the wrong place
        close(original_);
    }
}

// Sends one request and reads until the peer closes or a read passes the receive limit. The result
// is the raw response, status line and headers included, which is why callers search it for "200
// OK". A socket failure, a refused connect or a short send all give "".
std::string HttpGet(const std::string& ip, int port, const std::string& target,
                    const std::string& user, const std::string& password) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    // In the lab a camera that is there answers at once; one that is gone costs a second.
    timeval connectLimit{1, 0};
    timeval answerLimit{3, 0};
    // On Linux SO_SNDTIMEO also bounds a blocking connect, which is how the one-second connect
    // limit takes effect.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectLimit, sizeof connectLimit);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &answerLimit, sizeof answerLimit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + ip +
                                    "\r\nAuthorization: Basic " +
                                    Base64Encode(user + ":" + password) + "\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return answer;
}

// Signal 0 only checks that the process exists and may be signalled; the pid > 0 guard keeps 0 and
// negative ids, which address process groups, from counting.
bool ProcessAlive(int pid) {
    return pid > 0 && kill(pid, 0) == 0;
}

// Compares the device and inode of each /proc/<pid>/ns/net with the named namespace file. An
// unknown name gives an empty list, non-numeric /proc entries are skipped, and a process that
// exits during the walk fails stat and is left out.
std::vector<int> NetnsPids(const std::string& netns) {
    std::vector<int> pids;
    struct stat wanted {};
    if (stat(("/run/netns/" + netns).c_str(), &wanted) != 0) return pids;
    // The same walk as "ip netns pids": every process whose network namespace is that one.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat own {};
        if (stat(("/proc/" + pid + "/ns/net").c_str(), &own) == 0 && own.st_ino == wanted.st_ino &&
            own.st_dev == wanted.st_dev)
            pids.push_back(std::stoi(pid));
    }
    return pids;
}

}  // namespace labtest
