#include "platform/UserFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace {

// An environment variable's value, or empty when it is unset or empty.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (home.empty())
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = entry->pw_dir;
    return home;
}

namespace {

// A relative XDG_DATA_HOME is ignored, as the base-directory rules ask.
std::string DataHome()
{
    const std::string xdg = Environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/')
        return xdg;
    return HomeFolder() + "/.local/share";
}

} // namespace

std::string UserFolder()
{
    std::string folder = Environment("BRINDLARK_HOME");
    if (folder.empty())
        folder = DataHome() + "/brindlark";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}
