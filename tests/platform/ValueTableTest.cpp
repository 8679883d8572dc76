// The per-user tables of named values behind the key store: order and replacement, file
// permissions, damaged files that must be reported and left alone, and changes made at the
// same time by several threads.

#include "TempFolder.h"
#include "platform/CValueTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t Permissions(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::vector<std::string> Names(const CValueTable& table)
{
    std::vector<std::string> names;
    EXPECT_TRUE(table.Names(names));
    return names;
}

std::optional<std::string> Value(const CValueTable& table, std::string_view name)
{
    std::optional<std::string> value;
    EXPECT_TRUE(table.Read(name, value));
    return value;
}

TEST(ValueTable, KeepsNamesInFirstWrittenOrderAndEveryByteOfValues)
{
    TempFolder folder;
    CValueTable table(folder / "keys/table");
    EXPECT_EQ(Names(table), std::vector<std::string>{});
    EXPECT_EQ(Value(table, "absent"), std::nullopt);

    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const std::string longestName(CValueTable::kMaxNameLength, 'n');
    ASSERT_TRUE(table.Write("zeta", "first"));
    ASSERT_TRUE(table.Write("alpha", everyByte));
    ASSERT_TRUE(table.Write(longestName, ""));
    ASSERT_TRUE(table.Write("zeta", "replaced"));
    EXPECT_EQ(Names(table), (std::vector<std::string>{"zeta", "alpha", longestName}));
    EXPECT_EQ(Value(table, "zeta"), "replaced");
    EXPECT_EQ(Value(table, "alpha"), everyByte);
    EXPECT_EQ(Value(table, longestName), "");
    EXPECT_EQ(Value(table, "ZETA"), std::nullopt);

    bool removed = false;
    ASSERT_TRUE(table.Remove("alpha", removed));
    EXPECT_TRUE(removed);
    ASSERT_TRUE(table.Remove("alpha", removed));
    EXPECT_FALSE(removed);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"zeta", longestName}));

    for (const std::string& bad : {std::string(), longestName + "n"})
        EXPECT_FALSE(table.Write(bad, "x")) << bad.size();
}

TEST(ValueTable, NewFilesAreTheUsersOnly)
{
    TempFolder folder;
    CValueTable table(folder / "keys/table");
    ASSERT_TRUE(table.Write("name", "value"));
    EXPECT_EQ(Permissions(folder / "keys"), 0700u);
    EXPECT_EQ(Permissions(table.Path()), 0600u);
    EXPECT_EQ(std::filesystem::directory_iterator(folder / "keys")->path(), table.Path()) << "no temporary file left";
}

TEST(ValueTable, DamagedFileIsReportedAndNeverReplaced)
{
    TempFolder folder;
    CValueTable table(folder / "table");
    ASSERT_TRUE(table.Write("one", "1"));
    ASSERT_TRUE(table.Write("two", "22"));
    const std::string good = ReadBytes(table.Path());

    struct Case {
        std::string what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"another format", "{\"one\": 1}"},
        {"a byte after the last entry", good + "x"},
        {"the count says three", good.substr(0, 8) + '\x03' + good.substr(9)},
        {"a name of length 0", std::string("BLVT\x01\0\0\0\x01\0\0\0\0\0\0", 15)},
        {"the same name twice", std::string("BLVT\x01\0\0\0\x02\0\x01" "a\0\0\0\0\0\x01" "a\0\0\0\0", 23)},
    };
    for (size_t length = 1; length < good.size(); ++length)
        cases.push_back({"cut to " + std::to_string(length) + " bytes", good.substr(0, length)});

    CValueTable other(folder / "other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(table.Path(), c.bytes);
        std::vector<std::string> names;
        const TableResult listed = table.Names(names);
        ASSERT_FALSE(listed);
        EXPECT_TRUE(listed.error.starts_with(table.Path() + ": ")) << listed.error;
        std::optional<std::string> value;
        EXPECT_FALSE(table.Read("one", value));
        EXPECT_FALSE(table.Write("three", "3"));
        bool removed = false;
        EXPECT_FALSE(table.Remove("one", removed));
        EXPECT_EQ(ReadBytes(table.Path()), c.bytes);
        EXPECT_TRUE(other.Write(c.what, "kept apart"));
    }
    EXPECT_EQ(Names(other).size(), cases.size());
}

TEST(ValueTable, SomethingOtherThanAFileIsReported)
{
    TempFolder folder;
    CValueTable table(folder / "table");
    std::filesystem::create_directory(table.Path());
    std::vector<std::string> names;
    EXPECT_EQ(table.Names(names).error, table.Path() + ": cannot read: not a regular file");
    EXPECT_FALSE(table.Write("name", "value"));
    EXPECT_TRUE(std::filesystem::is_directory(table.Path()));
}

TEST(ValueTable, ChangesFromSeveralThreadsAreAllKept)
{
    TempFolder folder;
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            CValueTable table(folder / "table");
            for (int i = 0; i < kWrites; ++i)
                EXPECT_TRUE(table.Write(std::to_string(t) + "-" + std::to_string(i), std::string(i, 'v')));
        });
    for (std::thread& writer : writers)
        writer.join();
    const CValueTable table(folder / "table");
    EXPECT_EQ(Names(table).size(), size_t{kThreads * kWrites});
    EXPECT_EQ(Value(table, "3-24"), std::string(24, 'v'));
}

} // namespace
