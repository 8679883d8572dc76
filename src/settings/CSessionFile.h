#pragma once
// Session files (".ZRN"): a session's settings and key map, byte for byte. Reading goes into
// scratch copies that replace the session's only when the whole file was read, so a failed
// load leaves the session exactly as it was.

#include "platform/RegularFile.h"

#include <cstddef>
#include <string>
#include <string_view>

class CKeyMap;
class CSettings;

class CSessionFile {
public:
    enum class LoadResult {
        Loaded,
        WrongKind,      // unknown magic, a setting stored with another type, a malformed value,
                        // a non-zero last reserved byte
        OldVersion,     // an older format this version does not read
        Truncated,      // the file ends early
        Unreadable,     // the file cannot be opened or read
    };

    // The whole file as bytes.
    static std::string Write(const CSettings& settings, const CKeyMap& keyMap);
    static LoadResult Read(std::string_view bytes, CSettings& settings, CKeyMap& keyMap);

    // Larger files are not session files: a session file holds a few kilobytes.
    static constexpr size_t kMaxFileBytes = size_t{4} << 20;
    // A new session file is readable by its owner only, since session files hold passwords.
    static constexpr mode_t kNewFileMode = 0600;

    // Replaces the file whole, or leaves it untouched (ReplaceRegularFile: a link is written
    // through, anything but a regular file is refused).
    static FileResult Save(const std::string& path, const CSettings& settings, const CKeyMap& keyMap);
    // A path that names no regular file, or a file above kMaxFileBytes, is WrongKind.
    static LoadResult Load(const std::string& path, CSettings& settings, CKeyMap& keyMap);

    // What a failed open of a session file shows: the old-version text for OldVersion,
    // "Unexpected file format." for a file of the wrong kind or cut short.
    static std::string_view FailureMessage(LoadResult result);

    static constexpr std::string_view kOldVersionMessage =
        "The file you are loading is saved by a previous version of Brindlark, and its format isn't "
        "supported by this version of Brindlark. Please use session file converter to convert it to new "
        "format.\n\n"
        "Open the file in the session file converter that came with the earlier release, save it there in "
        "the new format, and then open the converted file here.";
    static constexpr std::string_view kUnexpectedFormatMessage = "Unexpected file format.";
    static constexpr std::string_view kUnreadableMessage = "Cannot read the file.";
};
