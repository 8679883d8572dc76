// The files the program keeps are regular files: links are written through, and a FIFO, a
// device or a folder at the path is refused without being opened, waited for or replaced.

#include "HangGuard.h"
#include "TempFolder.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewMode = 0600;
constexpr mode_t kOldMode = 0640;

void MakeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path) << bytes;
    ::chmod(path.c_str(), kOldMode);
}

// The folder's entries by name: "name=content mode" for a file, "name->target" for a link,
// "name=fifo", "name=folder".
std::string Listing(const TempFolder& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        struct stat info;
        ::lstat(path.c_str(), &info);
        std::ostringstream shown;
        shown << name;
        if (S_ISLNK(info.st_mode))
            shown << "->" << std::filesystem::read_symlink(path).string();
        else if (S_ISFIFO(info.st_mode))
            shown << "=fifo";
        else if (S_ISDIR(info.st_mode))
            shown << "=folder";
        else
            shown << "=" << std::ifstream(path).rdbuf() << " " << std::oct << (info.st_mode & 0777);
        entries.push_back(shown.str());
    }
    std::sort(entries.begin(), entries.end());
    std::string listing;
    for (const std::string& entry : entries)
        listing += (listing.empty() ? "" : " ") + entry;
    return listing;
}

struct PathCase {
    const char* what;
    std::function<void(const TempFolder&)> setUp;
    const char* path;        // in the folder
    FileStatus written;      // by ReplaceRegularFile and CreateRegularFile
    std::string after;       // the folder's listing once "new" is written
    FileStatus read;         // by ReadRegularFile
};

const PathCase kPathCases[] = {
    {"nothing there", [](const TempFolder&) {}, "f", FileStatus::Done, "f=new 600", FileStatus::Failed},
    {"a regular file", [](const TempFolder& d) { MakeFile(d / "f", "old"); }, "f", FileStatus::Done, "f=new 640",
     FileStatus::Done},
    {"a link to a file",
     [](const TempFolder& d) {
         MakeFile(d / "t", "old");
         ::symlink("t", (d / "l").c_str());
     },
     "l", FileStatus::Done, "l->t t=new 640", FileStatus::Done},
    {"a link to a link in another folder",
     [](const TempFolder& d) {
         MakeFile(d / "t", "old");
         std::filesystem::create_directory(d / "sub");
         ::symlink("../t", (d / "sub/l2").c_str());
         ::symlink("sub/l2", (d / "l1").c_str());
     },
     "l1", FileStatus::Done, "l1->sub/l2 sub=folder t=new 640", FileStatus::Done},
    {"a link to no file yet", [](const TempFolder& d) { ::symlink("t", (d / "l").c_str()); }, "l", FileStatus::Done,
     "l->t t=new 600", FileStatus::Failed},
    {"a FIFO", [](const TempFolder& d) { ::mkfifo((d / "f").c_str(), 0600); }, "f", FileStatus::NotRegular, "f=fifo",
     FileStatus::NotRegular},
    {"a link to a FIFO",
     [](const TempFolder& d) {
         ::mkfifo((d / "f").c_str(), 0600);
         ::symlink("f", (d / "l").c_str());
     },
     "l", FileStatus::NotRegular, "f=fifo l->f", FileStatus::NotRegular},
    {"a link to a device", [](const TempFolder& d) { ::symlink("/dev/null", (d / "l").c_str()); }, "l",
     FileStatus::NotRegular, "l->/dev/null", FileStatus::NotRegular},
    {"a folder", [](const TempFolder& d) { std::filesystem::create_directory(d / "f"); }, "f", FileStatus::NotRegular,
     "f=folder", FileStatus::NotRegular},
    {"a missing folder", [](const TempFolder&) {}, "no/f", FileStatus::Failed, "", FileStatus::Failed},
};

FileStatus Replace(const std::string& path)
{
    return ReplaceRegularFile(path, "new", kNewMode).status;
}

FileStatus CreateAndWrite(const std::string& path)
{
    int fd = -1;
    const FileStatus status = CreateRegularFile(path, kNewMode, fd).status;
    if (fd >= 0) {
        EXPECT_EQ(::write(fd, "new", 3), 3);
        ::close(fd);
    }
    return status;
}

struct Writer {
    const char* how;
    FileStatus (*write)(const std::string& path);
};

TEST(RegularFile, WritingGoesThroughLinksAndRefusesAnythingButARegularFile)
{
    HangGuard guard("writing to a FIFO");
    const Writer writers[] = {{"replace", Replace}, {"create", CreateAndWrite}};
    for (const Writer& writer : writers) {
        for (const PathCase& c : kPathCases) {
            SCOPED_TRACE(std::string(writer.how) + " " + c.what);
            TempFolder folder;
            c.setUp(folder);
            EXPECT_EQ(writer.write(folder / c.path), c.written);
            EXPECT_EQ(Listing(folder), c.after);
        }
    }
}

TEST(RegularFile, ReadingTakesOnlyARegularFileOfBoundedSize)
{
    HangGuard guard("reading a FIFO");
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        c.setUp(folder);
        std::string bytes;
        EXPECT_EQ(ReadRegularFile(folder / c.path, 3, bytes).status, c.read);
        EXPECT_EQ(bytes, c.read == FileStatus::Done ? "old" : "");
        EXPECT_EQ(ReadRegularFile(folder / c.path, 2, bytes).status,
                  c.read == FileStatus::Done ? FileStatus::TooLarge : c.read);
    }
    std::string bytes;
    EXPECT_EQ(ReadRegularFile("/dev/zero", 3, bytes).status, FileStatus::NotRegular);
}

} // namespace
