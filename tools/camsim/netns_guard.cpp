/*
 * Refuses to run outside the named lab network namespace by comparing namespace identities.
 */
#include "netns_guard.h"

#include <sys/stat.h>

namespace camsim {

bool RunsInNetns(const std::string& name, std::string& error) {
    // Rejecting '/' and dot names keeps the path inside /run/netns.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error = "not a namespace name: " + name;
        return false;
    }
    struct stat named {};
    struct stat own {};
    if (stat(("/run/netns/" + name).c_str(), &named) != 0) {
        error = "no network namespace " + name;
        return false;
    }
    // The same device and inode mean the named namespace is the one this process runs in.
    if (stat("/proc/self/ns/net", &own) != 0 || named.st_dev != own.st_dev ||
        named.st_ino != own.st_ino) {
        error = "not running inside network namespace " + name + " (start it with: ip netns exec " +
                name + " camsim ...)";
        return false;
    }
    return true;
}

}  // namespace camsim
