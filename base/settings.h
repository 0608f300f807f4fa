#pragma once
// The program's directory and the two side files beside it: the string file config.ini
// (section "String": English text = text shown) and the settings file settings.ini (section
// "CONFIG": tuning values). Both are read on every call, never cached and never written, and
// every function here may be called from any thread.

#include <string>

// The directory of the running program, without a trailing '/'; set once at start-up,
// before any other thread runs, and only read afterwards.
extern std::string g_strModuleDir;

// The full path of the running program; empty when it cannot be found.
std::string GetModulePath();

// The directory of the running program, computed afresh; empty when it cannot be found.
std::string GetModuleDirectory();

// The path of a side file: dir/name, or ./name when dir is empty.
std::string SideFilePath(const std::string& dir, const std::string& name);

// The translation of an English user-interface text from config.ini beside the program; the
// key itself when the file has no non-empty value for it. The empty key gives the empty text.
std::string LookupText(std::string key);
std::string LookupTextIn(const std::string& dir, const std::string& key);

// The raw value of a key in settings.ini beside the program; empty when missing.
std::string ReadSetting(std::string key);
std::string ReadSettingIn(const std::string& dir, const std::string& key);

// The decimal rule of the settings' readers: leading blanks, an optional sign, digits up to
// the first other character; no digits gives 0. Values beyond int are clamped to its range.
int ParseDecimal(const std::string& text);
