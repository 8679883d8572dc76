// Feeds arbitrary receiver answers to a ZModem sender of two files held in memory, reporting
// the output drained after every block. The first byte chooses the block size, the files'
// sizes and whether reading fails partway. The sender must take no more than it is given and
// nothing once it has ended, end at most once, send nothing after it has ended, and offer
// only positions inside its files; a cancel must end it within the stop countdown.

#include "zmodem/CZModemSender.h"
#include "zmodem/IZModemSource.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTicksToEnd = 62;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class MemoryFile : public IZModemSource {
public:
    MemoryFile(std::string name, size_t size, int64_t failAt) : m_name(std::move(name)), m_failAt(failAt)
    {
        for (size_t i = 0; i < size; ++i)
            m_bytes += static_cast<char>(i * 7 + i / 251);
    }

    const std::string& Name() const override { return m_name; }
    int64_t Size() const override { return static_cast<int64_t>(m_bytes.size()); }
    int64_t Modified() const override { return 0; }
    ptrdiff_t ReadAt(int64_t offset, std::span<uint8_t> buffer) override
    {
        Check(offset >= 0 && offset <= Size());
        if (m_failAt >= 0 && offset >= m_failAt)
            return -1;
        const size_t n = std::min(buffer.size(), m_bytes.size() - static_cast<size_t>(offset));
        std::copy_n(m_bytes.begin() + offset, n, buffer.begin());
        return static_cast<ptrdiff_t>(n);
    }
    std::string Error() const override { return "unreadable"; }

private:
    std::string m_name;
    std::string m_bytes;
    int64_t m_failAt;
};

class Host : public IZModemHost {
public:
    void SendToHost(std::string_view) override { Check(endings == 0); }
    void Ended(ZModemResult, std::string_view) override { ++endings; }

    int endings = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const size_t block = 1 + (choice & 0x1F) * 13;
    const size_t fileSize = (choice & 0x60) * 400;
    const int64_t failAt = choice & 0x80 ? static_cast<int64_t>(fileSize / 2) : -1;
    std::vector<std::unique_ptr<IZModemSource>> files;
    files.push_back(std::make_unique<MemoryFile>("first", fileSize, failAt));
    files.push_back(std::make_unique<MemoryFile>("second", 1500, -1));
    Host host;
    CZModemSender sender(host, std::move(files), "rz\r");
    sender.Start();
    for (size_t offset = 1; offset < size; offset += block) {
        const size_t n = std::min(block, size - offset);
        const bool ended = sender.Ended();
        const size_t taken = sender.Receive({data + offset, n});
        Check(taken <= n);
        Check(!ended || taken == 0);
        sender.OutputDrained();
        if (offset % 3 == 0)
            sender.Tick();
    }
    Check(host.endings == (sender.Ended() ? 1 : 0));
    sender.Cancel();
    for (int i = 0; i < kTicksToEnd && !sender.Ended(); ++i)
        sender.Tick();
    Check(sender.Ended() && host.endings == 1);
    return 0;
}
