// Reads arbitrary bytes as a session file into a session holding values of its own. A failed
// load must leave the session exactly as it was; a successful one must give a session whose
// written file reads back to the same session.

#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"

#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSettings settings;
    CKeyMap keys;
    settings.SetString(Setting::Title, "before");
    settings.SetArrayString(Setting::ButtonCaption, 3, "kept");
    keys.Set(65, KEYMOD_CTRL, KEYACT_SEND, "a");
    const std::string before = CSessionFile::Write(settings, keys);

    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (CSessionFile::Read(file, settings, keys) != CSessionFile::LoadResult::Loaded) {
        Check(CSessionFile::Write(settings, keys) == before);
        return 0;
    }
    const std::string written = CSessionFile::Write(settings, keys);
    CSettings again;
    CKeyMap againKeys;
    Check(CSessionFile::Read(written, again, againKeys) == CSessionFile::LoadResult::Loaded);
    Check(CSessionFile::Write(again, againKeys) == written);
    Check(againKeys == keys);
    return 0;
}
