/*
 * Turns template names into files "<name>.ZRN" in one folder and hands them to CSessionFile for
 * reading and writing. Every load and save goes through PathOf, and a name it rejects fails before
 * the file system is touched. The *WithMessages methods and EditDefault wrap Load, Save and
 * LoadDefault and turn failures into messages shown through IUserPrompt.
 */
#include "settings/CTemplateStore.h"

#include "platform/UserFolder.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/UserMessage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

bool UsableName(std::string_view name)
{
    // The two-character view holds both "/" and a NUL byte; a plain literal would stop at the NUL.
    // So "", ".", "..", "a/b" and names with a NUL are refused, while "a.b" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

CTemplateStore::CTemplateStore(std::string folder) : m_folder(std::move(folder)) {}

CTemplateStore CTemplateStore::ForUser()
{
    return CTemplateStore(UserFolder());
}

std::string CTemplateStore::PathOf(std::string_view name) const
{
    if (!UsableName(name))
        return {};
    // For folder F and name "work" this gives "F/work.ZRN".
    return m_folder + "/" + std::string(name) + std::string(kExtension);
}

std::vector<std::string> CTemplateStore::Names() const
{
    std::vector<std::string> names;
    // A listing error ends the loop with the names found so far; an error in the per-entry check
    // only skips that entry.
    std::error_code error, entryError;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        // The extension match is case-sensitive, and a file named just ".ZRN" is skipped because
        // its name would be empty.
        if (file.size() > kExtension.size() && file.ends_with(kExtension) && it->is_regular_file(entryError))
            names.push_back(file.substr(0, file.size() - kExtension.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

CSessionFile::LoadResult CTemplateStore::Load(std::string_view name, CSettings& settings, CKeyMap& keyMap) const
{
    const std::string path = PathOf(name);
    if (path.empty())
        return CSessionFile::LoadResult::Unreadable;
    return CSessionFile::Load(path, settings, keyMap);
}

bool CTemplateStore::Save(std::string_view name, const CSettings& settings, const CKeyMap& keyMap) const
{
    const std::string path = PathOf(name);
    return !path.empty() && CSessionFile::Save(path, settings, keyMap);
}

CSessionFile::LoadResult CTemplateStore::LoadNewSession(CSettings& settings, CKeyMap& keyMap) const
{
    return LoadDefault(settings, keyMap);
}

CSessionFile::LoadResult CTemplateStore::LoadDefault(CSettings& settings, CKeyMap& keyMap) const
{
    const CSessionFile::LoadResult result = Load(kDefaultName, settings, keyMap);
    // A failed load leaves the settings as they were, so AutoWrap is the only change to what the
    // caller passed in.
    if (result != CSessionFile::LoadResult::Loaded)
        settings.SetInt(Setting::AutoWrap, 1);
    return result;
}

bool CTemplateStore::LoadWithMessages(std::string_view name, CSettings& settings, CKeyMap& keyMap,
                                      IUserPrompt& prompt) const
{
    const CSessionFile::LoadResult result = Load(name, settings, keyMap);
    if (result == CSessionFile::LoadResult::Loaded)
        return true;
    // An old-format file shows the old-version text first, then the general load failure message.
    if (result == CSessionFile::LoadResult::OldVersion)
        ShowMessage(prompt, CSessionFile::kOldVersionMessage);
    ShowMessage(prompt, kCannotLoadMessage);
    return false;
}

bool CTemplateStore::SaveWithMessages(std::string_view name, const CSettings& settings, const CKeyMap& keyMap,
                                      IUserPrompt& prompt) const
{
    // An empty name gets its own message. Other unusable names such as ".." fail inside Save and
    // get the save message.
    if (name.empty()) {
        ShowMessage(prompt, kNoNameMessage);
        return false;
    }
    if (Save(name, settings, keyMap))
        return true;
    ShowMessage(prompt, kCannotSaveMessage);
    return false;
}

CTemplateStore::EditResult CTemplateStore::EditDefault(const EditSession& edit, IUserPrompt& prompt) const
{
    CSettings settings;
    CKeyMap keyMap;
    // The load result is ignored, so a missing default template still opens the editor with the
    // values a new session gets.
    LoadDefault(settings, keyMap);
    if (!edit(settings, keyMap))
        return EditResult::Cancelled;
    if (Save(kDefaultName, settings, keyMap))
        return EditResult::Saved;
    ShowMessage(prompt, kCannotSaveDefaultMessage);
    return EditResult::SaveFailed;
}
