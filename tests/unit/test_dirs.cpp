// The configuration directory (homeDir) and the directories around it.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "config/settings.h"
#include "platform/dirs.h"
#include "scenario.h"

namespace {
// Resolves symbolic links, so that a temporary directory reached through one still compares equal
// to a resolved path. If realpath() fails, the path is returned unchanged. The result is a
// std::string copy, not a pointer into the local buffer.
std::string realDir(const std::string& d) {
    char buf[PATH_MAX];
    return realpath(d.c_str(), buf) ? buf : d;
}
}  // namespace

using HomeDir = Scenario;

// VORLA names a program, and the directory holding it becomes homeDir. It goes before
// XDG_CONFIG_HOME, as the row that sets both shows. If the program is not found, homeDir is left
// empty and does not fall back to .config/vorla.
TEST_F(HomeDir, WhereTheSettingsLive) {
    mkdir(path("bin").c_str(), 0755);
    writeFile("bin/myvorla", "");
    writeFile("inhere", "");   // in the current directory only
    struct {
        const char* what;
        std::optional<std::string> xdg, vorla, pathVar;
        std::string expected;
    } cases[] = {
        {"default", std::nullopt, std::nullopt, "/usr/bin", dir + "/.config/vorla"},
        {"XDG_CONFIG_HOME", dir + "/xdg", std::nullopt, "/usr/bin", dir + "/xdg/vorla"},
        {"relative XDG_CONFIG_HOME is ignored", std::string("rel"), std::nullopt, "/usr/bin",
         dir + "/.config/vorla"},
        {"VORLA with a directory", std::nullopt, path("bin/myvorla"), "/usr/bin",
         realDir(path("bin"))},
        {"VORLA relative, made absolute", std::nullopt, std::string("bin/myvorla"), "/usr/bin",
         realDir(path("bin"))},
        {"VORLA along PATH", dir + "/xdg", std::string("myvorla"), "/nowhere:" + path("bin"),
         realDir(path("bin"))},
        {"VORLA never found in the current directory", std::nullopt, std::string("inhere"),
         ":.:/usr/bin", ""},
        {"VORLA not found", std::nullopt, std::string("nonesuch"), "/usr/bin", ""},
        // Relative entries name directories of wherever the editor was started.
        {"VORLA not found through ./", std::nullopt, std::string("inhere"), "./:/usr/bin", ""},
        {"VORLA not found through a relative entry", std::nullopt, std::string("myvorla"),
         "bin:./bin/:/usr/bin", ""},
    };
    for (auto& c : cases) {
        // Named objects, so the three variables stay set until the end of this round; std::nullopt
        // stands for an unset variable.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg), vorla("VORLA", c.vorla), p("PATH", c.pathVar);
        findHomeDir();
        EXPECT_EQ(std::string(homeDir), c.expected) << c.what;
    }
}

TEST_F(HomeDir, MadeWithItsParentsOnTheFirstSave) {
    ScopedEnv xdg("XDG_CONFIG_HOME", dir + "/a/b");
    findHomeDir();
    // findHomeDir() only works out the path; no directory is made until makeHomeDir(), which here
    // needs "a", "a/b" and "a/b/vorla".
    EXPECT_FALSE(exists("a"));
    ASSERT_TRUE(makeHomeDir());
    struct stat st;
    ASSERT_EQ(stat(homeDir, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(makeHomeDir());   // already there

    writeFile("file", "");
    // A parent that is a regular file cannot hold a directory, so this must fail.
    std::snprintf(homeDir, kNameMax, "%s", path("file/vorla").c_str());
    EXPECT_FALSE(makeHomeDir());
    // An empty homeDir, as left by a VORLA that was not found, must be refused too.
    homeDir[0] = 0;
    EXPECT_FALSE(makeHomeDir());
}

TEST_F(HomeDir, UserHomeAndCurrentDirectory) {
    EXPECT_EQ(std::string(userHome()), dir);
    {
        // The inner block limits how long HOME is missing.
        ScopedEnv noHome("HOME", std::nullopt);
        EXPECT_NE(std::string(userHome()), "");   // from the password entry
    }
    char cwd[kNameMax];
    // The system reports the current directory with its links resolved, so dir is resolved before
    // comparing.
    EXPECT_EQ(std::string(currentDirectory(cwd)), realDir(dir));
}
