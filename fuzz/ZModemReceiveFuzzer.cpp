// Feeds arbitrary host bytes to a ZModem receiver that stores its files in memory. The first
// byte chooses the block size and whether writing fails after a few kilobytes. The receiver
// must take no more than it is given and nothing once it has ended, end at most once, create
// only bare names that stay inside the folder, and write only to an open file. The same
// bytes in one block and in blocks must give the same answers and files. A third run ticks
// after every block and cancels halfway; with no more input every run must end within the
// receiver's waits (its repeats and the stop countdown), never hang.

#include "zmodem/CZModemReceiver.h"
#include "zmodem/IZModemFileSink.h"
#include "zmodem/ReceivedName.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Ticks enough for five repeats of ten quiet ticks and the two quiet ticks of a stop.
constexpr int kTicksToEnd = 70;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class MemoryFiles : public IZModemFileSink {
public:
    explicit MemoryFiles(size_t failAfter) : m_failAfter(failAfter) {}

    bool Create(const std::string& name) override
    {
        Check(!m_open);
        Check(!name.empty() && name != "." && name != ".." && name.size() <= 255);
        Check(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
        Check(ReceivedName(name) == name);
        files[name].clear();
        m_current = name;
        m_open = true;
        return true;
    }
    bool Write(std::span<const uint8_t> bytes) override
    {
        Check(m_open);
        m_written += bytes.size();
        if (m_failAfter > 0 && m_written > m_failAfter)
            return false;
        files[m_current].append(bytes.begin(), bytes.end());
        return true;
    }
    bool Flush() override
    {
        Check(m_open);
        return true;
    }
    bool Close(bool, int64_t) override
    {
        Check(m_open);
        m_open = false;
        return true;
    }
    std::string Error() const override { return "full"; }

    std::map<std::string, std::string> files;

private:
    size_t m_failAfter;
    size_t m_written = 0;
    bool m_open = false;
    std::string m_current;
};

class Host : public IZModemHost {
public:
    void SendToHost(std::string_view bytes) override
    {
        Check(endings == 0);
        sent += bytes;
    }
    void Ended(ZModemResult r, std::string_view) override
    {
        ++endings;
        result = r;
    }

    std::string sent;
    int endings = 0;
    ZModemResult result = ZModemResult::Completed;
};

struct Outcome {
    std::string sent;
    std::map<std::string, std::string> files;
    bool ended = false;
    ZModemResult result = ZModemResult::Completed;
};

// Feeds the bytes in blocks of `block`; ticks after each when `tick`; cancels halfway when
// `cancel`.
Outcome Run(const uint8_t* data, size_t size, size_t block, size_t failAfter, bool tick, bool cancel)
{
    MemoryFiles files(failAfter);
    Host host;
    CZModemReceiver receiver(host, files);
    receiver.Start();
    for (size_t offset = 0; offset < size; offset += block) {
        const size_t n = std::min(block, size - offset);
        const bool ended = receiver.Ended();
        const size_t taken = receiver.Receive({data + offset, n});
        Check(taken <= n);
        Check(!ended || taken == 0);
        if (tick)
            receiver.Tick();
        if (cancel && offset >= size / 2)
            receiver.Cancel();
    }
    Check(host.endings == (receiver.Ended() ? 1 : 0));
    Outcome outcome{host.sent, files.files, receiver.Ended(), host.result};
    for (int i = 0; i < kTicksToEnd && !receiver.Ended(); ++i)
        receiver.Tick();
    Check(receiver.Ended() && host.endings == 1);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const size_t block = 1 + (choice & 0x3F) * 31;
    const size_t failAfter = choice & 0x40 ? 3000 : 0;
    const Outcome whole = Run(data + 1, size - 1, size, failAfter, false, false);
    const Outcome blocks = Run(data + 1, size - 1, block, failAfter, false, false);
    Check(whole.sent == blocks.sent);
    Check(whole.files == blocks.files);
    Check(whole.ended == blocks.ended && whole.result == blocks.result);
    Run(data + 1, size - 1, block, failAfter, true, (choice & 0x80) != 0);
    return 0;
}
