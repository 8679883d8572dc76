#pragma once
// Received files in a folder of the file system. The folder (and every missing folder above
// it) is made when the first file is created. A file replaces a regular file of the same name
// in place; a symbolic link, a file with other hard links, or anything else that is not a
// folder is removed first and a new file made in its place, so that nothing outside the
// folder is ever written through the name. Writes are gathered in a buffer and handed to
// the system when it is full, on Flush and on Close.
//
// Threads: one owner.

#include "zmodem/IZModemFileSink.h"

#include <string>
#include <string_view>
#include <vector>

class CReceiveFolder : public IZModemFileSink {
public:
    // The folder the "RecvDir" setting names: an absolute path as it stands, a relative one
    // inside the program's folder.
    static std::string PathFor(std::string_view recvDir);

    explicit CReceiveFolder(std::string folder);
    ~CReceiveFolder() override;
    CReceiveFolder(const CReceiveFolder&) = delete;
    CReceiveFolder& operator=(const CReceiveFolder&) = delete;

    bool Create(const std::string& name) override;
    bool Write(std::span<const uint8_t> bytes) override;
    bool Flush() override;
    bool Close(bool complete, int64_t modified) override;
    std::string Error() const override { return m_error; }

    const std::string& Folder() const { return m_folder; }

private:
    bool OpenFile(const std::string& name);
    bool Fail(const std::string& what, int error);

    std::string m_folder;
    int m_fd = -1;
    std::string m_path;   // of the open file, for messages
    std::vector<uint8_t> m_buffer;
    std::string m_error;
};
