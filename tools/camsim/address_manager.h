// Adds and removes the cameras' IPv4 addresses on the lab adapter over rtnetlink, so that a
// camera really moves when it is given new network settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace camsim {

class AddressManager {
public:
    // nullptr with a reason in `error` when the interface does not exist.
    static std::unique_ptr<AddressManager> Open(const std::string& interface, std::string& error);
    ~AddressManager();

    // An address that is already there counts as added; one that is gone, as removed.
    bool Add(uint32_t ip, int prefixLength, std::string& error);
    bool Remove(uint32_t ip, int prefixLength, std::string& error);

private:
    AddressManager(int fd, unsigned ifindex) : fd_(fd), ifindex_(ifindex) {}
    bool Request(int type, int flags, uint32_t ip, int prefixLength, int toleratedError,
                 std::string& error);

    int fd_;
    unsigned ifindex_;
    uint32_t sequence_ = 0;
};

}  // namespace camsim
