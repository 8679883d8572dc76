#pragma once
// Templates: session files named "<name>.ZRN" in the per-user program folder. New sessions
// start from the template "default".

#include "settings/CSessionFile.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CKeyMap;
class IUserPrompt;
class CSettings;

class CTemplateStore {
public:
    static constexpr std::string_view kDefaultName = "default";
    static constexpr std::string_view kExtension = ".ZRN";

    static constexpr std::string_view kNoNameMessage = "Please select or type a template name.";
    static constexpr std::string_view kCannotSaveMessage = "Cannot save to this template. Check template name.";
    static constexpr std::string_view kCannotLoadMessage = "Cannot load settings from template.";
    static constexpr std::string_view kCannotSaveDefaultMessage = "Can't save settings into default template.";

    explicit CTemplateStore(std::string folder);
    // The store in the per-user program folder.
    static CTemplateStore ForUser();

    // The names of the templates in the folder, without extension, sorted.
    std::vector<std::string> Names() const;

    // Without prompts: the connection dialogs and new sessions use these. A name that is
    // empty or would leave the folder (a "/", "." or "..") fails as unreadable / unsaved.
    CSessionFile::LoadResult Load(std::string_view name, CSettings& settings, CKeyMap& keyMap) const;
    bool Save(std::string_view name, const CSettings& settings, const CKeyMap& keyMap) const;

    // Fills a new session's settings and key map (freshly built, so holding the built-in
    // defaults) from the template "default"; when it is missing or does not read, they keep
    // the defaults except that lines wrap ("AutoWrap" 1): every host's description of a
    // VT100-family terminal says it wraps, and host programs write long lines assuming so.
    CSessionFile::LoadResult LoadNewSession(CSettings& settings, CKeyMap& keyMap) const;

    // The template commands, with their messages: load into the settings dialog's working
    // copy ("Cannot load settings from template.", after the old-version text when that is
    // the cause) and "Save as template" (a missing name or a failed write is reported).
    bool LoadWithMessages(std::string_view name, CSettings& settings, CKeyMap& keyMap, IUserPrompt& prompt) const;
    bool SaveWithMessages(std::string_view name, const CSettings& settings, const CKeyMap& keyMap,
                          IUserPrompt& prompt) const;

    // Editing the default template: it is loaded into a scratch session (a missing or
    // unreadable file leaves the defaults a new session gets), `edit` changes it and returns false when
    // the user cancels, and it is written back.
    enum class EditResult { Saved, Cancelled, SaveFailed };
    using EditSession = std::function<bool(CSettings&, CKeyMap&)>;
    EditResult EditDefault(const EditSession& edit, IUserPrompt& prompt) const;

private:
    // The template "default", or what a new session gets without one.
    CSessionFile::LoadResult LoadDefault(CSettings& settings, CKeyMap& keyMap) const;
    // The file of template `name`, or empty when the name is not usable as a file name.
    std::string PathOf(std::string_view name) const;

    std::string m_folder;
};
