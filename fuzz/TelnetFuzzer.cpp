// Feeds arbitrary host bytes to the Telnet receive filter and answers every command as the
// client does. The first byte chooses the block size and the terminal type and window size
// the answers carry. The filter must never give more data than it was given, and the same
// bytes in one block must give the same data and commands as in blocks.

#include "settings/CSettings.h"
#include "transport/CTelnetFilter.h"
#include "transport/CTelnetOptions.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Answers as the client does and keeps every command with its answer.
class Answering : public ITelnetCommands {
public:
    explicit Answering(CSettings& settings) : m_options(settings) {}

    void Negotiate(uint8_t verb, uint8_t option) override
    {
        seen += "N" + std::string{static_cast<char>(verb), static_cast<char>(option)};
        seen += m_options.Negotiate(verb, option);
    }
    void Subnegotiate(uint8_t option, const uint8_t* data, size_t n) override
    {
        Check(n <= CTelnetFilter::kSubnegotiationSize);
        seen += "S" + std::string(reinterpret_cast<const char*>(data), n);
        seen += m_options.Subnegotiate(option, data, n);
    }

    std::string seen;

private:
    CTelnetOptions m_options;
};

std::string Run(const uint8_t* data, size_t size, size_t block, uint8_t choice, std::string& seen)
{
    CSettings settings;
    settings.SetInt(Setting::TermID, choice % 8 - 1);
    settings.SetInt(Setting::Columns, choice & 8 ? 132 : 80);
    settings.SetInt(Setting::Lines, choice & 16 ? 255 : 24);
    CTelnetFilter filter;
    Answering answering(settings);
    std::string output;
    for (size_t offset = 0; offset < size; offset += block) {
        const size_t n = std::min(block, size - offset);
        std::vector<uint8_t> bytes(data + offset, data + offset + n);
        const size_t kept = filter.Filter(bytes.data(), n, answering);
        Check(kept <= n);
        output.append(reinterpret_cast<const char*>(bytes.data()), kept);
    }
    seen = answering.seen;
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const size_t block = 1 + (choice >> 5) * 37;
    std::string seenWhole;
    std::string seenBlocks;
    const std::string whole = Run(data + 1, size - 1, size, choice, seenWhole);
    const std::string blocks = Run(data + 1, size - 1, block, choice, seenBlocks);
    Check(whole == blocks);
    Check(seenWhole == seenBlocks);
    return 0;
}
