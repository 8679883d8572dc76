#pragma once
// A table of named byte values kept in one file of the user's: the program's stand-in for one
// registry key. Every call reads the file afresh, so that threads and processes see each
// other's changes. A change rewrites the whole file (a temporary file renamed over it, mode
// 0600 when new, in a folder created with mode 0700) while it holds an exclusive lock on the
// folder, so that changes made at the same time are not lost. Names keep the order in which
// they were first written.
//
// A file that cannot be read or is malformed is never replaced: reads and changes fail with a
// message naming the file and the fault, and the file stays as it was for the user to
// inspect. Tables in other files go on working.
//
// Threads: any; the object holds only the path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The outcome of a table operation: empty when it succeeded, else what went wrong.
struct TableResult {
    std::string error;

    explicit operator bool() const { return error.empty(); }
};

class CValueTable {
public:
    // Names are 1 to 256 bytes; values of a file are read whole, up to a limit far above what
    // the tables hold.
    static constexpr size_t kMaxNameLength = 256;

    explicit CValueTable(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    // The value named `name`; nullopt in `value` when there is none (also when the file does
    // not exist yet).
    TableResult Read(std::string_view name, std::optional<std::string>& value) const;
    // Every name, in the table's order.
    TableResult Names(std::vector<std::string>& names) const;
    // Adds the value, or replaces the value of that name in its place.
    TableResult Write(std::string_view name, std::string_view value);
    // Removes the value; `removed` tells whether there was one.
    TableResult Remove(std::string_view name, bool& removed);

private:
    struct Entry {
        std::string name;
        std::string value;
    };
    using Entries = std::vector<Entry>;

    TableResult Load(Entries& entries) const;
    TableResult Save(const Entries& entries) const;
    // Loads under the folder's lock, lets `change` edit the entries and saves them when it
    // returns true.
    template <typename Change>
    TableResult Modify(Change change);
    TableResult Fault(std::string_view what) const;

    std::string m_path;
};
