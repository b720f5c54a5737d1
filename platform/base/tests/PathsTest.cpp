/*
 * Checks how path pieces are joined and which environment variable or home subfolder each standard
 * folder comes from. The variables belong to the whole process, so guards put them back when the
 * test ends.
 */
#include "Paths.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace corvana;

namespace {
// Saves one variable and restores it on scope exit. `had` keeps an unset variable apart from an
// empty one, and `name` is a borrowed pointer that must outlive the guard.
struct EnvGuard {
    explicit EnvGuard(const char* n) : name(n), had(qEnvironmentVariableIsSet(n)), old(qgetenv(n)) {}
    ~EnvGuard() { had ? (void)qputenv(name, old) : (void)qunsetenv(name); }
    const char* name;
    bool had;
    QByteArray old;
};
} // namespace

TEST(Paths, JoinUsesOneSlash)
{
    EXPECT_EQ(Paths::join({"/a", "b"}), "/a/b");
    EXPECT_EQ(Paths::join({"/a/", "/b/"}), "/a/b/");
    // Empty pieces add no slash, so the result stays relative.
    EXPECT_EQ(Paths::join({"", "x", "", "y"}), "x/y");
    EXPECT_EQ(Paths::join({"/"}), "/");
}

TEST(Paths, EnvironmentFirstThenFallbacks)
{
    EnvGuard pd("ProgramData"), xdg("XDG_CONFIG_HOME"), pub("PUBLIC"), st("XDG_STATE_HOME");
    qputenv("ProgramData", "/pd");
    qputenv("PUBLIC", "/pub");
    qputenv("XDG_STATE_HOME", "/st");
    EXPECT_EQ(Paths::settingsFile(), "/pd/Brenmark/Corvana/Corvana.ini");
    EXPECT_EQ(Paths::defaultDataFolder(), "/pub/Documents/Brenmark/Corvana/Data/");
    EXPECT_EQ(Paths::stateFolder(), "/st");

    qunsetenv("ProgramData");
    qputenv("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(Paths::programDataFolder(), "/xdg");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Paths::programDataFolder(), QDir::homePath() + "/.config");
    qunsetenv("PUBLIC");
    EXPECT_EQ(Paths::publicFolder(), QDir::homePath());
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(Paths::stateFolder(), QDir::homePath() + "/.local/state");
}

TEST(Paths, ProgramFolderOverride)
{
    Paths::setProgramFolderForTests("/opt/x");
    EXPECT_EQ(Paths::programFolder(), "/opt/x");
    // The empty value must not come back as the folder itself.
    Paths::setProgramFolderForTests({});
    EXPECT_FALSE(Paths::programFolder().isEmpty());
}
