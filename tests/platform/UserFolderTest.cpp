// Where the per-user program folder is, and that it is created on first use.

#include "TempFolder.h"
#include "platform/UserFolder.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Sets or unsets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(m_old); }

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(UserFolder, ChosenByEnvironmentAndCreated)
{
    TempFolder base;
    struct Case {
        const char* what;
        std::optional<std::string> brindlarkHome, xdgDataHome, home;
        std::string expected;
    };
    const Case cases[] = {
        {"BRINDLARK_HOME", base / "own/nested", base / "xdg", base / "home", base / "own/nested"},
        {"XDG_DATA_HOME", std::nullopt, base / "xdg", base / "home", base / "xdg/brindlark"},
        {"empty BRINDLARK_HOME", "", base / "xdg2", base / "home", base / "xdg2/brindlark"},
        {"HOME", std::nullopt, std::nullopt, base / "home", base / "home/.local/share/brindlark"},
        {"relative XDG_DATA_HOME", std::nullopt, "relative", base / "home2", base / "home2/.local/share/brindlark"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment own("BRINDLARK_HOME", c.brindlarkHome);
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(UserFolder(), c.expected) << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.what;
    }
}

TEST(UserFolder, HoldsTheUsersTemplates)
{
    TempFolder base;
    ScopedEnvironment own("BRINDLARK_HOME", base / "program");
    CSettings settings;
    CKeyMap keys;
    ASSERT_TRUE(CTemplateStore::ForUser().Save("default", settings, keys));
    EXPECT_TRUE(std::filesystem::exists(base / "program/default.ZRN"));
}

} // namespace
