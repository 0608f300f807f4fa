/*
 * Checks the settings layer: reading one value from an INI-style file, looking up display texts
 * with fallbacks across program, language and user files, deriving languages from locale
 * variables, reading raw settings and parsing decimals. Each test writes its files into a TempDir
 * and passes that directory to the ...In variants of the lookups. Where a test needs the global
 * module directory, the working directory or environment variables, it sets them itself and clears
 * or restores them before it ends. ScopedEnvironment handles the environment for the language
 * test, and the parameterised IniReading suite runs one file per case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "base/ini_file.h"
#include "base/settings.h"
#include "base/text_codec.h"
#include "temp_dir.h"

namespace {

// Sets environment variables for a test and puts them back afterwards.
class ScopedEnvironment {
public:
    // Each variable's previous value, or its absence, is saved before it is overwritten, so the
    // destructor can tell a variable that was unset from one set to an empty string. Names are
    // kept as raw pointers and must outlive the object; every caller passes string literals.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name);
            m_saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
    }
    // A variable that existed gets its old text back and one that did not is removed. Because the
    // original was saved at construction, a variable changed later in the test, as LANG is in the
    // language test, is also put back.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

private:
    // Name and prior value pairs, std::nullopt meaning the variable was absent.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// One parameterised case: the file's raw bytes, the section and key to look up, and the value the
// reader must return. The name becomes the test's suffix, so it may hold only letters, digits and
// underscores, and each must differ.
struct IniCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;
};

class IniReading : public testing::TestWithParam<IniCase> {};

// The case's bytes are written unchanged, so byte order marks, CR LF endings and non-UTF-8 bytes
// reach the reader exactly as given.
TEST_P(IniReading, FindsValueLikeThePrivateProfileRules) {
    TempDir dir;
    std::string path = dir.Write("file.ini", GetParam().content);
    EXPECT_EQ(ReadProfileString(path, GetParam().section, GetParam().key), GetParam().expected);
}

// Zero or a negative count gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    while (times-- > 0) result += text;
    return result;
}

// Both constants are defined before the case list below, so within this file they are already
// constructed when that list is built, and the c_str() pointers taken from them stay valid for the
// whole run.
const std::string kUtf8Failure = "\xE5\xA4\xB1\xE8\xB4\xA5";  // the completion page's key
const std::string kGbFailure = "\xCA\xA7\xB0\xDC";            // the same text in GB18030

// Worked lengths: cut_to_199_chars writes 250 bytes and expects 199, while the multibyte case
// writes 200 three-byte sequences (600 bytes) and expects 199 of them (597 bytes), so the limit
// counts characters. section_met_twice expects 3 because the first [String] block has no Next and
// the search goes on to the later block. gb18030_file holds bytes that are not UTF-8; key and
// value both come back as UTF-8, so the key is given in its UTF-8 form.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReading,
    testing::Values(
        IniCase{"plain", "[String]\nNext=Weiter\n", "String", "Next", "Weiter"},
        IniCase{"case_insensitive", "[sTRING]\nNEXT=Weiter\n", "String", "next", "Weiter"},
        IniCase{"blanks_and_crlf", "  [ String ]  \r\n\t Next  =  Wei ter \t\r\n", "String", "Next",
                "Wei ter"},
        IniCase{"double_quotes_kept_blanks", "[String]\nNext=\" Weiter \"\n", "String", "Next",
                " Weiter "},
        IniCase{"single_quotes", "[String]\nNext='Weiter'\n", "String", "Next", "Weiter"},
        IniCase{"unmatched_quotes_stay", "[String]\nNext=\"Weiter'\n", "String", "Next",
                "\"Weiter'"},
        IniCase{"cut_to_199_chars", "[String]\nNext=" + std::string(250, 'a'), "String", "Next",
                std::string(199, 'a')},
        IniCase{"cut_counts_characters_not_bytes", "[String]\nNext=" + Repeat("\xE4\xB8\xAD", 200),
                "String", "Next", Repeat("\xE4\xB8\xAD", 199)},
        IniCase{"byte_order_mark", "\xEF\xBB\xBF[String]\nNext=Weiter\n", "String", "Next",
                "Weiter"},
        IniCase{"line_without_equals_ignored", "[String]\nNext\nNext=Weiter\n", "String", "Next",
                "Weiter"},
        IniCase{"comment_ignored", "[String]\n;Next=Nein\n  ; Next=Nein\nNext=Weiter\n", "String",
                "Next", "Weiter"},
        IniCase{"first_occurrence_wins", "[String]\nNext=A\nNext=B\n", "String", "Next", "A"},
        IniCase{"other_section_not_read", "[Other]\nNext=A\n[String]\nBack=B\n", "String", "Next",
                ""},
        IniCase{"section_met_twice", "[String]\nA=1\n[Other]\nNext=2\n[String]\nNext=3\n", "String",
                "Next", "3"},
        IniCase{"no_newline_at_end", "[String]\nNext=Weiter", "String", "Next", "Weiter"},
        IniCase{"empty_value", "[String]\nNext=\n", "String", "Next", ""},
        IniCase{"empty_key_gives_nothing", "[String]\n=Oops\n", "String", "", ""},
        IniCase{"empty_file", "", "String", "Next", ""},
        IniCase{"utf8_key", "[String]\n" + kUtf8Failure + "=Failed\n", "String",
                kUtf8Failure.c_str(), "Failed"},
        IniCase{"gb18030_file", "[String]\n" + kGbFailure + "=" + kGbFailure + "!\n", "String",
                kUtf8Failure.c_str(), kUtf8Failure + "!"}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

// Neither a missing file nor a directory may fail loudly; both read as an empty value.
TEST(IniReadingFaults, MissingUnreadableAndBinaryFilesGiveEmptyOrValidText) {
    TempDir dir;
    EXPECT_EQ(ReadProfileString(dir.File("missing.ini"), "String", "Next"), "");
    EXPECT_EQ(ReadProfileString(dir.Path(), "String", "Next"), "");  // a directory

    // A fixed seed keeps the 64 KiB of noise identical in every run, so a failure can be repeated.
    // The noise may hold any byte, zero and line breaks included, before a genuine section whose
    // value is itself not UTF-8.
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    noise += "\n[String]\nNext=\xFF\xFE\x80\n";
    std::string path = dir.Write("noise.ini", noise);
    // Only the validity of the result is checked, not its content: whatever each lookup finds,
    // even for a key that is itself an invalid byte, must be well-formed UTF-8.
    for (const char* key : {"Next", "Back", "\xFF"}) {
        std::string value = ReadProfileString(path, "String", key);
        EXPECT_TRUE(IsValidUtf8(value)) << key;
    }
}

// Empty and blank-only values count as absent, so the key itself comes back; an empty key gives
// back the empty string it is.
TEST(LookupText, FallsBackToTheKeyAndReadsBesideTheProgram) {
    TempDir dir;
    dir.Write("config.ini", "[String]\nNext=Weiter\nBack=\nCancel=  \n");
    EXPECT_EQ(LookupTextIn(dir.Path(), "Next"), "Weiter");
    EXPECT_EQ(LookupTextIn(dir.Path(), "Back"), "Back");      // empty value
    EXPECT_EQ(LookupTextIn(dir.Path(), "Cancel"), "Cancel");  // blanks only
    EXPECT_EQ(LookupTextIn(dir.Path(), "Finish"), "Finish");  // missing key
    EXPECT_EQ(LookupTextIn(dir.Path(), ""), "");
    EXPECT_EQ(LookupTextIn(dir.File("nowhere"), "Next"), "Next");  // missing file

    // LookupText reads the directory held in g_strModuleDir; it is cleared afterwards so later
    // tests find it empty again.
    g_strModuleDir = dir.Path();
    EXPECT_EQ(LookupText("Next"), "Weiter");
    g_strModuleDir.clear();
}

// The arguments are LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order, a null or empty one
// being skipped. Each locale name loses its codeset and modifier and is followed by its bare
// language: zh_CN.UTF-8 becomes zh_CN, then zh.
TEST(LocaleLanguages, FollowTheLocaleVariablesInGettextsOrder) {
    using L = std::vector<std::string>;
    EXPECT_EQ(LocaleLanguages(nullptr, nullptr, nullptr, "zh_CN.UTF-8"), (L{"zh_CN", "zh"}));
    EXPECT_EQ(LocaleLanguages("", "", "", "de_DE@euro"), (L{"de_DE", "de"}));
    // LC_ALL before LC_MESSAGES before LANG; LANGUAGE's list before all of them.
    EXPECT_EQ(LocaleLanguages(nullptr, "fr_FR.UTF-8", "zh_CN", "de_DE"), (L{"fr_FR", "fr"}));
    EXPECT_EQ(LocaleLanguages(nullptr, "", "zh_TW", "de_DE"), (L{"zh_TW", "zh"}));
    // LANGUAGE's colon-separated entries come first, each followed by its bare language, and the
    // winning locale variable's names are appended after them.
    EXPECT_EQ(LocaleLanguages("zh_CN:en", nullptr, nullptr, "de_DE.UTF-8"),
              (L{"zh_CN", "zh", "en", "de_DE", "de"}));
    // The C locale is English, whatever LANGUAGE says; a name with a slash is no language.
    for (const char* c : {"C", "POSIX", "C.UTF-8", ""})
        EXPECT_EQ(LocaleLanguages("zh_CN", nullptr, nullptr, c), L{}) << c;
    EXPECT_EQ(LocaleLanguages(nullptr, nullptr, nullptr, "../../x"), L{});
}

// The string file of the locale's language, then the English texts as shown, under config.ini
// (the user's own wording), each in the places of the side files.
TEST(LookupText, LanguageFilesFollowTheUsersOwnWording) {
    // One directory stands for the program's folder, the other for the user's configuration home
    // that XDG_CONFIG_HOME will point at, with the user's config.ini in a subfolder.
    TempDir program, home;
    program.Write("config.zh.ini", "[String]\nNext=下一步\nBack=上一步\n");
    program.Write("config.en.ini", "[String]\nNext=Next\nDCHP=DHCP\nBack=Back\n");
    std::filesystem::create_directories(home.File("orvane"));
    home.Write("orvane/config.ini", "[String]\nBack=返回\n");
    // Every locale variable is set so the host's own values cannot leak in; the empty ones are
    // skipped, leaving LANG to select zh. All five are restored when env leaves scope, LANG
    // included after the setenv below.
    ScopedEnvironment env({{"XDG_CONFIG_HOME", home.Path()},
                           {"LANGUAGE", ""},
                           {"LC_ALL", ""},
                           {"LC_MESSAGES", ""},
                           {"LANG", "zh_CN.UTF-8"}});
    // Next comes from config.zh.ini; DCHP exists only in the English file, and Sort exists
    // nowhere, so it falls back to itself.
    EXPECT_EQ(LookupTextIn(program.Path(), "Next"), "下一步");
    EXPECT_EQ(LookupTextIn(program.Path(), "Back"), "返回");  // the user's file wins
    EXPECT_EQ(LookupTextIn(program.Path(), "DCHP"), "DHCP");  // English where Chinese has none
    EXPECT_EQ(LookupTextIn(program.Path(), "Sort"), "Sort");
    // The C locale yields no languages, so config.zh.ini is no longer read while the English file
    // still is.
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(LookupTextIn(program.Path(), "Next"), "Next");
    EXPECT_EQ(LookupTextIn(program.Path(), "DCHP"), "DHCP");
}

TEST(LookupText, EmptyModuleDirectoryReadsTheCurrentDirectory) {
    TempDir dir;
    dir.Write("config.ini", "[String]\nNext=Weiter\n");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    EXPECT_EQ(LookupTextIn("", "Next"), "Weiter");
    // The lookup above is checked with EXPECT, which does not return, so once the first chdir
    // succeeded this one always runs and later tests keep their working directory.
    EXPECT_EQ(chdir(previous), 0);
}

// Settings come only from section CONFIG of settings.ini, keys matched regardless of case, so
// MAX_TIMES in another section reads as empty. The text is returned unparsed; parsing abc
// afterwards gives 0.
TEST(ReadSetting, ReturnsTheRawTextOfSectionConfig) {
    TempDir dir;
    dir.Write("settings.ini", "[CONFIG]\nSCALE=150\nINTERVAL=abc\n[String]\nMAX_TIMES=5\n");
    EXPECT_EQ(ReadSettingIn(dir.Path(), "SCALE"), "150");
    EXPECT_EQ(ReadSettingIn(dir.Path(), "interval"), "abc");
    EXPECT_EQ(ReadSettingIn(dir.Path(), "MAX_TIMES"), "");
    EXPECT_EQ(ParseDecimal(ReadSettingIn(dir.Path(), "INTERVAL")), 0);
}

// The expected path ties the test to an executable named base_settings_test; the directory has no
// trailing slash, so directory, slash and name join exactly.
TEST(ModuleDirectory, IsTheFolderOfTheRunningProgram) {
    std::string dir = GetModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_EQ(GetModulePath(), dir + "/base_settings_test");
}

// Leading whitespace and one sign are accepted, digits are read up to the first non-digit, and no
// digits gives 0, so 0x10 stops after its 0 and "- 3" gives 0. Values beyond the int range clamp
// to INT_MAX or INT_MIN, as the two twenty-digit cases show.
TEST(ParseDecimal, FollowsTheDecimalRule) {
    const std::pair<const char*, int> cases[] = {
        {"150", 150},
        {"  42", 42},
        {"\t\n 8", 8},
        {"-7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 3", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseDecimal(text), expected) << text;
}

}  // namespace
