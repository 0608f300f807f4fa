/*
 * Finds the program's directory and reads the string and settings files. SideFileDirectories gives
 * the places to look, in order. StringFileNames derives the string files from the locale.
 * ReadSideFile takes the first non-empty value from them. LookupText falls back on its key. Only
 * g_strModuleDir is shared state.
 */
#include "base/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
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
    // readlink adds no terminating zero, so its returned length is used; on failure it returns -1
    // and the path stays empty.
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string{};
}

std::string GetModuleDirectory() {
    std::string exe = GetModulePath();
    std::size_t slash = exe.rfind('/');
    // For /usr/bin/orvane the last slash is at index 8, giving /usr/bin.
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
    // The adjacent string literals join at compile time, so with the default layout a program in
    // /opt/x/bin gives /opt/x/bin/../share/orvane.
    if (!moduleDir.empty()) dirs.push_back(moduleDir + "/" ORVANE_DATA_FROM_PROGRAM);
    return dirs;
}

std::string ReadSideFile(const std::vector<std::string>& dirs, const std::string& name,
                         const std::string& section, const std::string& key) {
    for (const std::string& dir : dirs) {
        std::string value = ReadProfileString(SideFilePath(dir, name), section, key);
        // An empty value counts as missing, so a later place can still supply one.
        if (!value.empty()) return value;
    }
    return {};
}

std::vector<std::string> LocaleLanguages(const char* language, const char* lcAll,
                                         const char* lcMessages, const char* lang) {
    const auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG; a variable set to the empty text counts as
    // unset.
    const char* locale = set(lcAll) ? lcAll : set(lcMessages) ? lcMessages : set(lang) ? lang : "";
    const std::string localeName = locale;
    // The C locale is English whatever LANGUAGE says, as gettext has it.
    if (localeName.empty() || localeName == "C" || localeName == "POSIX" ||
        localeName.rfind("C.", 0) == 0)
        return {};
    std::vector<std::string> names;
    std::string list = set(language) ? std::string(language) + ":" + localeName : localeName;
    // Using start <= size reads the last entry once, even an empty one after a trailing ':'. For
    // LANGUAGE "de_AT:fr" and LANG "de_AT.UTF-8", the names are de_AT, de, fr, because duplicates
    // are skipped.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        // ll_CC.encoding@modifier: ll_CC, then ll.
        std::string name = list.substr(start, end - start);
        name = name.substr(0, name.find_first_of(".@"));
        for (const std::string& candidate : {name, name.substr(0, name.find('_'))}) {
            const bool usable = !candidate.empty() && candidate != "C" && candidate != "POSIX" &&
                                candidate.find('/') == std::string::npos;
            if (usable && std::find(names.begin(), names.end(), candidate) == names.end())
                names.push_back(candidate);
        }
        start = end + 1;
    }
    return names;
}

std::vector<std::string> StringFileNames() {
    std::vector<std::string> files{"config.ini"};
    for (const std::string& language :
         LocaleLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                         std::getenv("LANG")))
        files.push_back("config." + language + ".ini");
    // English is added last unless the locale already named it, so config.en.ini is never read
    // twice.
    if (std::find(files.begin(), files.end(), "config.en.ini") == files.end())
        files.push_back("config.en.ini");
    return files;
}

std::string LookupTextIn(const std::string& dir, const std::string& key) {
    if (key.empty()) return key;
    const std::vector<std::string> dirs = SideFileDirectories(dir);
    for (const std::string& file : StringFileNames()) {
        std::string value = ReadSideFile(dirs, file, "String", key);
        if (!value.empty()) return value;
    }
    return key;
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
    // With 32-bit int the negative limit is 2147483648, one more than INT_MAX, held in long long.
    // Clamping at every digit keeps magnitude from overflowing, so "-99999999999" gives INT_MIN.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
    return static_cast<int>(negative ? -magnitude : magnitude);
}
