#pragma once
// The program's directory and its two side files: the string file config.ini (section
// "String": English text = text shown) and the settings file settings.ini (section "CONFIG":
// tuning values). Both are read on every call, never cached and never written, and every
// function here may be called from any thread.
//
// A side file is looked for in four places, and a key takes its value from the first of them
// whose file gives it a non-empty one (see SideFileDirectories): so a copy of the program with
// its files in one folder works on its own, a user's file need hold only what the user changes,
// and an installed program falls back on the defaults it was installed with.

#include <string>
#include <vector>

// The directory of the running program, without a trailing '/'; set once at start-up,
// before any other thread runs, and only read afterwards.
extern std::string g_strModuleDir;

// The full path of the running program; empty when it cannot be found.
std::string GetModulePath();

// The directory of the running program, computed afresh; empty when it cannot be found.
std::string GetModuleDirectory();

// The path of a side file: dir/name, or ./name when dir is empty.
std::string SideFilePath(const std::string& dir, const std::string& name);

// Where the side files of a program in `moduleDir` are looked for, first place first:
//   1. beside the program (the current directory when moduleDir is empty);
//   2. the user's own folder, $XDG_CONFIG_HOME/orvane (default ~/.config/orvane);
//   3. /etc/orvane, the machine's settings;
//   4. share/orvane of the installation the program belongs to, found from moduleDir (a program
//      in PREFIX/bin reads PREFIX/share/orvane, also when the tree was unpacked elsewhere);
//      left out when moduleDir is empty.
// A place that cannot be named (no HOME) is left out.
std::vector<std::string> SideFileDirectories(const std::string& moduleDir);

// The value of key in section of the file `name`, from the first of `dirs` whose file gives a
// non-empty one; empty when none does.
std::string ReadSideFile(const std::vector<std::string>& dirs, const std::string& name,
                         const std::string& section, const std::string& key);

// The languages of the user's locale for the string files, most wanted first: the entries of
// LANGUAGE, then the first set of LC_ALL, LC_MESSAGES and LANG, each as ll_CC and then ll
// (encoding and modifier dropped). None for the C or POSIX locale, whatever LANGUAGE says.
std::vector<std::string> LocaleLanguages(const char* language, const char* lcAll,
                                         const char* lcMessages, const char* lang);

// The string files a text is looked for in, in order: config.ini (the user's own wording wins),
// config.LANG.ini for each language of the locale, and config.en.ini, the English texts as
// shown, which every language falls back on.
std::vector<std::string> StringFileNames();

// The translation of an English user-interface text: the first non-empty value for it in the
// string files (StringFileNames), each looked for as above, for the program in g_strModuleDir
// or in `dir`; the key itself when no file has one. The empty key gives the empty text.
std::string LookupText(std::string key);
// Marks an English text that is looked up later, through a variable: it changes nothing, and
// tells the check of the shipped string files that the text is a key.
constexpr const char* TextKey(const char* text) {
    return text;
}
std::string LookupTextIn(const std::string& dir, const std::string& key);

// The raw value of a key in settings.ini (looked for as above, for the running program or the
// program in `dir`); empty when missing.
std::string ReadSetting(std::string key);
std::string ReadSettingIn(const std::string& dir, const std::string& key);

// The decimal rule of the settings' readers: leading blanks, an optional sign, digits up to
// the first other character; no digits gives 0. Values beyond int are clamped to its range.
int ParseDecimal(const std::string& text);
