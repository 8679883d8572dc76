#pragma once
// The files the program keeps for the user (session files, templates, captures; later the key
// store and received files) are regular files. Reading takes a whole file of bounded size;
// writing either replaces a file whole (a temporary file next to it, renamed over it) or
// creates one to write into. A symbolic link is followed: the file it points to is read or
// written, and the link stays. Anything else at the path (a FIFO, a device, a socket, a
// directory) is refused without being opened for reading or writing: opening a FIFO waits
// for the other end, a device may never stop giving bytes, and a rename would put a regular
// file in its place.
//
// Threads: any; nothing is shared.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

enum class FileStatus {
    Done,
    NotRegular,   // something other than a regular file is at the path
    TooLarge,     // a file to read is larger than the caller takes
    Failed,       // the system refused; the result holds its error number
};

struct FileResult {
    FileStatus status = FileStatus::Done;
    int error = 0;   // errno, for Failed

    explicit operator bool() const { return status == FileStatus::Done; }
    // "not a regular file", "too large", or the system's text for the error number.
    std::string Describe() const;
};

// The file's bytes into `bytes`; a file larger than `maxBytes` is TooLarge.
FileResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

// Puts `bytes` in the file at `path`: either the whole new content is there afterwards or the
// old file is left as it was. A replaced file keeps its permissions; a new one gets `newMode`.
FileResult ReplaceRegularFile(const std::string& path, std::string_view bytes, mode_t newMode);

// Creates the file (permissions `newMode`, less the umask) or empties an existing one, for
// writing from its start. `fd` is its blocking descriptor, the caller's to close.
FileResult CreateRegularFile(const std::string& path, mode_t newMode, int& fd);
