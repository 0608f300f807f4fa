// What a lab test knows of its lab (scripts/lab info) and how it steps into its namespaces.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace labtest {

struct LabCamera {
    std::string netns;
    std::string id, name, ip, mask, gateway, user, password, mac, uid;
    int port = 80;
};

struct LabInfo {
    std::string name;
    std::string pcNetns;
    std::string switchNetns;
    std::vector<std::pair<std::string, std::string>> pcAdapters;  // interface, address
    std::string gateway;                                          // "none" without one
    std::vector<LabCamera> cameras;
};

// The lab named by ORVANE_LAB (set by run_in_lab.sh); nullopt when there is none.
std::optional<LabInfo> CurrentLab();

// Moves the calling thread into a lab namespace and back at the end of the scope. Sockets
// and threads made meanwhile stay in the lab. ok() is false when that failed: then nothing
// may be sent.
class NetnsScope {
public:
    explicit NetnsScope(const std::string& netns);
    ~NetnsScope();
    NetnsScope(const NetnsScope&) = delete;
    NetnsScope& operator=(const NetnsScope&) = delete;
    bool ok() const { return ok_; }

private:
    int original_ = -1;
    bool ok_ = false;
};

// One HTTP GET with Basic authentication; the whole answer, or empty when no connection.
std::string HttpGet(const std::string& ip, int port, const std::string& target,
                    const std::string& user, const std::string& password);

// Standard Base64, as Basic authentication carries the account.
std::string Base64Encode(const std::string& text);

// Whether a process of that id still runs.
bool ProcessAlive(int pid);
// The ids of the processes in a lab namespace (ip netns pids).
std::vector<int> NetnsPids(const std::string& netns);

}  // namespace labtest
