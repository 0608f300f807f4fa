// Where an installed program finds its side files, its crash log and its crash box: beside the
// program first, then the user's folders, the machine's, and the installation's own, found from
// the program's folder so that an unpacked tree works where it lies.

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/crash_log.h"
#include "base/settings.h"
#include "base/user_dirs.h"
#include "temp_dir.h"

namespace {

// Sets (or, for nullopt, unsets) environment variables for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(
        std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
        for (const auto& [name, value] : vars) {
            const char* old = getenv(name);
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

struct UserDirCase {
    const char* name;
    std::optional<std::string> xdg, home;
    std::string config, state;  // what the XDG variable stands for: CONFIG_HOME or STATE_HOME
};

class UserDirectories : public testing::TestWithParam<UserDirCase> {};

TEST_P(UserDirectories, FollowTheXdgRules) {
    const UserDirCase& c = GetParam();
    {
        ScopedEnvironment env{
            {"XDG_CONFIG_HOME", c.xdg}, {"XDG_STATE_HOME", std::nullopt}, {"HOME", c.home}};
        EXPECT_EQ(UserConfigDirectory(), c.config);
    }
    ScopedEnvironment env{
        {"XDG_STATE_HOME", c.xdg}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", c.home}};
    EXPECT_EQ(UserStateDirectory(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirectories,
    testing::Values(
        UserDirCase{"variable_set", "/x/conf", "/home/u", "/x/conf/orvane", "/x/conf/orvane"},
        UserDirCase{"trailing_slash", "/x/conf/", "/home/u", "/x/conf/orvane", "/x/conf/orvane"},
        UserDirCase{"unset_gives_home_default", std::nullopt, "/home/u", "/home/u/.config/orvane",
                    "/home/u/.local/state/orvane"},
        UserDirCase{"empty_gives_home_default", "", "/home/u", "/home/u/.config/orvane",
                    "/home/u/.local/state/orvane"},
        UserDirCase{"relative_is_ignored", "conf", "/home/u", "/home/u/.config/orvane",
                    "/home/u/.local/state/orvane"},
        UserDirCase{"no_home_no_folder", std::nullopt, std::nullopt, "", ""},
        UserDirCase{"relative_home_no_folder", std::nullopt, "home/u", "", ""}),
    [](const testing::TestParamInfo<UserDirCase>& info) { return std::string(info.param.name); });

TEST(SideFileDirectories, BesideTheProgramThenUserThenMachineThenInstallation) {
    ScopedEnvironment env{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}};
    EXPECT_EQ(SideFileDirectories("/opt/o/usr/bin"),
              (std::vector<std::string>{"/opt/o/usr/bin", "/x/conf/orvane", "/etc/orvane",
                                        "/opt/o/usr/bin/../share/orvane"}));
    // No folder for the program: the current one, and no installation to fall back on.
    EXPECT_EQ(SideFileDirectories(""),
              (std::vector<std::string>{".", "/x/conf/orvane", "/etc/orvane"}));
    ScopedEnvironment noHome{{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}};
    EXPECT_EQ(SideFileDirectories("/usr/bin"),
              (std::vector<std::string>{"/usr/bin", "/etc/orvane", "/usr/bin/../share/orvane"}));
}

// An installed tree unpacked in a temporary folder, with the user's folder beside it.
class InstalledTree : public testing::Test {
protected:
    void SetUp() override {
        if (std::filesystem::exists("/etc/orvane"))
            GTEST_SKIP() << "/etc/orvane exists on this machine and would take part";
        for (const char* folder : {"usr/bin", "usr/share/orvane", "config/orvane"})
            std::filesystem::create_directories(m_root.File(folder));
    }
    std::string Bin() const { return m_root.File("usr/bin"); }
    void Write(const std::string& folder, const std::string& name, const std::string& text) {
        m_root.Write(folder + "/" + name, text);
    }

    TempDir m_root;
    ScopedEnvironment m_env{{"XDG_CONFIG_HOME", m_root.File("config")}};
};

TEST_F(InstalledTree, EachKeyComesFromTheFirstFileThatGivesIt) {
    Write("usr/share/orvane", "settings.ini",
          "[CONFIG]\nSCALE=100\nINTERVAL=200\nMAX_TIMES=5\nDEFAULT_USER=admin\n");
    Write("config/orvane", "settings.ini", "[CONFIG]\nINTERVAL=300\nMAX_TIMES=6\nDEFAULT_USER=\n");
    Write("usr/bin", "settings.ini", "[CONFIG]\nMAX_TIMES=7\n");

    EXPECT_EQ(ReadSettingIn(Bin(), "MAX_TIMES"), "7");         // beside the program
    EXPECT_EQ(ReadSettingIn(Bin(), "INTERVAL"), "300");        // the user's
    EXPECT_EQ(ReadSettingIn(Bin(), "SCALE"), "100");           // the installed default
    EXPECT_EQ(ReadSettingIn(Bin(), "DEFAULT_USER"), "admin");  // an empty value passes on
    EXPECT_EQ(ReadSettingIn(Bin(), "DEFAULT_PASSWORD"), "");
}

TEST_F(InstalledTree, TextsFallBackThroughTheFilesToTheKey) {
    Write("usr/share/orvane", "config.ini", "[String]\nNext=Weiter\nBack=Zurueck\n");
    Write("config/orvane", "config.ini", "[String]\nBack=Retour\n");

    EXPECT_EQ(LookupTextIn(Bin(), "Next"), "Weiter");
    EXPECT_EQ(LookupTextIn(Bin(), "Back"), "Retour");
    EXPECT_EQ(LookupTextIn(Bin(), "Cancel"), "Cancel");

    // A copy of the program with its own files wins over everything else.
    Write("usr/bin", "config.ini", "[String]\nNext=Suivant\n");
    EXPECT_EQ(LookupTextIn(Bin(), "Next"), "Suivant");
}

TEST_F(InstalledTree, TheCrashBoxIsBesideTheProgramOrAmongTheHelpers) {
    EXPECT_EQ(CrashBoxPath(Bin()), Bin() + "/../libexec/orvane/orvane-crashbox");
    Write("usr/bin", "orvane-crashbox", "");
    chmod((Bin() + "/orvane-crashbox").c_str(), 0755);
    EXPECT_EQ(CrashBoxPath(Bin()), Bin() + "/orvane-crashbox");
}

// The crash log's folder as a user who may not write beside the program sees it. Root may write
// anywhere, so then a child process drops to "nobody" to ask.
std::string CrashLogPathAsUnprivileged(const std::string& moduleDir) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(1);
        const std::string path = CrashLogPath(moduleDir);
        _exit(write(pipeEnds[1], path.data(), path.size()) == static_cast<ssize_t>(path.size())
                  ? 0
                  : 1);
    }
    close(pipeEnds[1]);
    std::string path;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) path.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : "child failed";
}

TEST(CrashLogPath, BesideAWritableProgramElseInTheUsersStateFolder) {
    TempDir root;
    EXPECT_EQ(CrashLogPath(root.Path()), root.Path() + "/searchtool.log");

    const std::string program = root.File("bin"), state = root.File("state");
    std::filesystem::create_directories(program);
    chmod(root.Path().c_str(), 0777);  // "nobody" makes the state folder here
    chmod(program.c_str(), 0555);
    ScopedEnvironment env{{"XDG_STATE_HOME", state}};
    EXPECT_EQ(CrashLogPathAsUnprivileged(program), state + "/orvane/searchtool.log");
    struct stat info {};
    ASSERT_EQ(stat((state + "/orvane").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
