#include "base/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "base/ini_file.h"
#include "base/user_dirs.h"

// The installed data folder as seen from the installed program's folder; the build states it
// from its install layout.
#ifndef ORVANE_DATA_FROM_PROGRAM
#define ORVANE_DATA_FROM_PROGRAM "../share/orvane"
#endif

std::string g_strModuleDir;

std::string GetModulePath() {
    std::vector<char> path(PATH_MAX + 1);
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string{};
}

std::string GetModuleDirectory() {
    std::string exe = GetModulePath();
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash);
}

std::string SideFilePath(const std::string& dir, const std::string& name) {
    return (dir.empty() ? std::string(".") : dir) + "/" + name;
}

std::vector<std::string> SideFileDirectories(const std::string& moduleDir) {
    std::vector<std::string> dirs{moduleDir.empty() ? std::string(".") : moduleDir};
    const std::string user = UserConfigDirectory();
    if (!user.empty()) dirs.push_back(user);
    dirs.push_back("/etc/orvane");
    if (!moduleDir.empty()) dirs.push_back(moduleDir + "/" ORVANE_DATA_FROM_PROGRAM);
    return dirs;
}

std::string ReadSideFile(const std::vector<std::string>& dirs, const std::string& name,
                         const std::string& section, const std::string& key) {
    for (const std::string& dir : dirs) {
        std::string value = ReadProfileString(SideFilePath(dir, name), section, key);
        if (!value.empty()) return value;
    }
    return {};
}

std::string LookupTextIn(const std::string& dir, const std::string& key) {
    if (key.empty()) return key;
    std::string value = ReadSideFile(SideFileDirectories(dir), "config.ini", "String", key);
    return value.empty() ? key : value;
}

std::string LookupText(std::string key) {
    return LookupTextIn(g_strModuleDir, key);
}

std::string ReadSettingIn(const std::string& dir, const std::string& key) {
    return ReadSideFile(SideFileDirectories(dir), "settings.ini", "CONFIG", key);
}

std::string ReadSetting(std::string key) {
    return ReadSettingIn(GetModuleDirectory(), key);
}

int ParseDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
    return static_cast<int>(negative ? -magnitude : magnitude);
}
