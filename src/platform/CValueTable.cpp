#include "platform/CValueTable.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The file: the 5 bytes "BLVT" 0x01, a 32-bit entry count, then each entry as a 16-bit name
// length, the name, a 32-bit value length and the value; all numbers big-endian. Nothing may
// follow the last entry, so a file cut short anywhere reads as damaged.

namespace {

constexpr std::string_view kMagic("BLVT\x01", 5);
constexpr size_t kMaxFileSize = 16 * 1024 * 1024;
constexpr mode_t kFileMode = 0600;

void AppendNumber(std::string& out, uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

// Reads the file's fields in order; any read past the end fails.
class CFieldReader {
public:
    explicit CFieldReader(std::string_view bytes) : m_rest(bytes) {}

    std::optional<uint32_t> Number(int bytes)
    {
        const std::optional<std::string_view> field = Bytes(static_cast<size_t>(bytes));
        if (!field)
            return std::nullopt;
        uint32_t value = 0;
        for (const char c : *field)
            value = value << 8 | static_cast<uint8_t>(c);
        return value;
    }
    std::optional<std::string_view> Bytes(size_t n)
    {
        if (n > m_rest.size())
            return std::nullopt;
        const std::string_view field = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        return field;
    }
    bool AtEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

bool ValidName(std::string_view name)
{
    return !name.empty() && name.size() <= CValueTable::kMaxNameLength;
}

std::optional<std::string> ReadEntryName(CFieldReader& reader)
{
    const std::optional<uint32_t> length = reader.Number(2);
    const std::optional<std::string_view> name = length ? reader.Bytes(*length) : std::nullopt;
    if (!name || !ValidName(*name))
        return std::nullopt;
    return std::string(*name);
}

std::optional<std::string> ReadEntryValue(CFieldReader& reader)
{
    const std::optional<uint32_t> length = reader.Number(4);
    const std::optional<std::string_view> value = length ? reader.Bytes(*length) : std::nullopt;
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Holds an exclusive lock on a folder for the life of the object; the lock serialises the
// changes of every thread and process that uses a table in the folder.
class CFolderLock {
public:
    explicit CFolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = errno;
                return;
            }
        }
        if (m_fd < 0)
            m_error = errno;
    }
    ~CFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    int Error() const { return m_error; }

private:
    int m_fd;
    int m_error = 0;
};

// Creates the folder, private to the user, when it is missing.
void MakePrivateFolder(const std::string& folder)
{
    std::error_code error;
    if (std::filesystem::create_directories(folder, error))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
}

} // namespace

TableResult CValueTable::Fault(std::string_view what) const
{
    return {m_path + ": " + std::string(what)};
}

TableResult CValueTable::Load(Entries& entries) const
{
    entries.clear();
    std::string bytes;
    const FileResult read = ReadRegularFile(m_path, kMaxFileSize, bytes);
    if (!read)
        return read.status == FileStatus::Failed && read.error == ENOENT ? TableResult{}
                                                                          : Fault("cannot read: " + read.Describe());
    if (!bytes.starts_with(kMagic))
        return Fault("not a key table");
    CFieldReader reader(std::string_view(bytes).substr(kMagic.size()));
    const std::optional<uint32_t> count = reader.Number(4);
    if (!count)
        return Fault("damaged (cut short)");
    for (uint32_t i = 0; i < *count; ++i) {
        std::optional<std::string> name = ReadEntryName(reader);
        std::optional<std::string> value = name ? ReadEntryValue(reader) : std::nullopt;
        if (!value)
            return Fault("damaged (entry " + std::to_string(i + 1) + " is cut short or malformed)");
        if (std::ranges::any_of(entries, [&](const Entry& e) { return e.name == *name; }))
            return Fault("damaged (the name \"" + *name + "\" appears twice)");
        entries.push_back({std::move(*name), std::move(*value)});
    }
    return reader.AtEnd() ? TableResult{} : Fault("damaged (bytes after the last entry)");
}

TableResult CValueTable::Save(const Entries& entries) const
{
    std::string bytes(kMagic);
    AppendNumber(bytes, static_cast<uint32_t>(entries.size()), 4);
    for (const Entry& entry : entries) {
        AppendNumber(bytes, static_cast<uint32_t>(entry.name.size()), 2);
        bytes += entry.name;
        AppendNumber(bytes, static_cast<uint32_t>(entry.value.size()), 4);
        bytes += entry.value;
    }
    if (bytes.size() > kMaxFileSize)
        return Fault("would grow beyond " + std::to_string(kMaxFileSize) + " bytes");
    const FileResult written = ReplaceRegularFile(m_path, bytes, kFileMode);
    return written ? TableResult{} : Fault("cannot write: " + written.Describe());
}

template <typename Change>
TableResult CValueTable::Modify(Change change)
{
    const std::string folder = FolderOf(m_path);
    MakePrivateFolder(folder);
    const CFolderLock lock(folder);
    if (lock.Error())
        return Fault(std::string("cannot lock the folder: ") + std::strerror(lock.Error()));
    Entries entries;
    if (TableResult loaded = Load(entries); !loaded)
        return loaded;
    return change(entries) ? Save(entries) : TableResult{};
}

TableResult CValueTable::Read(std::string_view name, std::optional<std::string>& value) const
{
    value.reset();
    Entries entries;
    TableResult loaded = Load(entries);
    const auto found = std::ranges::find(entries, name, &Entry::name);
    if (loaded && found != entries.end())
        value = std::move(found->value);
    return loaded;
}

TableResult CValueTable::Names(std::vector<std::string>& names) const
{
    names.clear();
    Entries entries;
    TableResult loaded = Load(entries);
    for (Entry& entry : entries)
        names.push_back(std::move(entry.name));
    return loaded;
}

TableResult CValueTable::Write(std::string_view name, std::string_view value)
{
    if (!ValidName(name))
        return Fault("a name must have 1 to " + std::to_string(kMaxNameLength) + " bytes");
    return Modify([&](Entries& entries) {
        const auto found = std::ranges::find(entries, name, &Entry::name);
        if (found != entries.end())
            found->value = value;
        else
            entries.push_back({std::string(name), std::string(value)});
        return true;
    });
}

TableResult CValueTable::Remove(std::string_view name, bool& removed)
{
    removed = false;
    return Modify([&](Entries& entries) {
        removed = std::erase_if(entries, [&](const Entry& e) { return e.name == name; }) > 0;
        return removed;
    });
}
