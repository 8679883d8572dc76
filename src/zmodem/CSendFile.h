#pragma once
// A regular file of the file system, opened for sending. Anything else (a folder, a FIFO, a
// device) is refused when it is opened, as is a file too large for ZModem's 32-bit positions.
//
// Threads: one owner.

#include "zmodem/IZModemSource.h"

#include <memory>
#include <string>

class CSendFile : public IZModemSource {
public:
    // The file at `path`, or nothing with the reason for the user in `error`.
    static std::unique_ptr<CSendFile> Open(const std::string& path, std::string& error);
    ~CSendFile() override;
    CSendFile(const CSendFile&) = delete;
    CSendFile& operator=(const CSendFile&) = delete;

    const std::string& Name() const override { return m_name; }
    int64_t Size() const override { return m_size; }
    int64_t Modified() const override { return m_modified; }
    ptrdiff_t ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
    std::string Error() const override { return m_error; }

private:
    CSendFile(int fd, std::string path, int64_t size, int64_t modified);

    int m_fd;
    std::string m_path;
    std::string m_name;
    int64_t m_size;
    int64_t m_modified;
    std::string m_error;
};
