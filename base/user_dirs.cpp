/*
 * Finds the user's config and state folders from an XDG variable, or from HOME plus a fixed
 * subpath, adding a subfolder. It also creates a folder path with owner-only permissions and
 * checks that a directory results.
 */
#include "base/user_dirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string OrvaneFolder(const char* variable, const char* underHome) {
    std::string base = AbsoluteVariable(variable);
    if (base.empty()) {
        const std::string home = AbsoluteVariable("HOME");
        if (home.empty()) return {};
        base = home + underHome;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/orvane";
}

}  // namespace

std::string UserConfigDirectory() {
    return OrvaneFolder("XDG_CONFIG_HOME", "/.config");
}

std::string UserStateDirectory() {
    return OrvaneFolder("XDG_STATE_HOME", "/.local/state");
}

bool MakeUserDirectory(const std::string& path) {
    if (path.empty()) return false;
    // Each prefix up to the next slash is made in turn. EEXIST lets existing levels pass, and the
    // npos turn takes the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
