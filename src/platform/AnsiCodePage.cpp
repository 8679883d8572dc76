#include "platform/AnsiCodePage.h"

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <map>
#include <mutex>

#include <iconv.h>

namespace {

std::atomic<int> g_codePage{1252};

constexpr char16_t kReplacement = u'\uFFFD';
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr size_t kFailed = static_cast<size_t>(-1);

struct Converters {
    iconv_t toAnsi;
    iconv_t fromAnsi;
};

// An iconv descriptor keeps conversion state, so every use holds this lock.
std::mutex g_mutex;

// The descriptors of each code page used so far; kept open for the life of the program.
// Callers hold g_mutex.
const Converters& ConvertersFor(int codePage)
{
    static std::map<int, Converters> cache;
    auto found = cache.find(codePage);
    if (found != cache.end())
        return found->second;
    const std::string name = "CP" + std::to_string(codePage);
    Converters converters{iconv_open(name.c_str(), "UTF-16LE"), iconv_open("UTF-16LE", name.c_str())};
    return cache.emplace(codePage, converters).first->second;
}

void ResetState(iconv_t cd)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

void AppendUtf16Le(std::u16string& text, const char* bytes, size_t length)
{
    for (size_t i = 0; i + 1 < length; i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
}

} // namespace

int AnsiCodePage()
{
    return g_codePage.load(std::memory_order_relaxed);
}

void SetAnsiCodePage(int codePage)
{
    g_codePage.store(codePage, std::memory_order_relaxed);
}

std::string ToAnsi(char16_t w)
{
    std::lock_guard lock(g_mutex);
    const iconv_t cd = ConvertersFor(AnsiCodePage()).toAnsi;
    if (cd == kNoConverter)
        return {};
    char input[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    char output[8];
    char* in = input;
    char* out = output;
    size_t inLeft = sizeof input;
    size_t outLeft = sizeof output;
    const bool converted = iconv(cd, &in, &inLeft, &out, &outLeft) != kFailed
        && iconv(cd, nullptr, nullptr, &out, &outLeft) != kFailed;
    ResetState(cd);
    return converted ? std::string(output, out) : std::string();
}

std::u16string FromAnsi(std::string_view bytes)
{
    std::lock_guard lock(g_mutex);
    const iconv_t cd = ConvertersFor(AnsiCodePage()).fromAnsi;
    if (cd == kNoConverter)
        return std::u16string(bytes.size(), kReplacement);
    std::u16string text;
    char* in = const_cast<char*>(bytes.data());   // iconv's signature; the input is not written
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char output[256];
        char* out = output;
        size_t outLeft = sizeof output;
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        AppendUtf16Le(text, output, out - output);
        if (result == kFailed && errno != E2BIG) {
            // EILSEQ or EINVAL: the byte at `in` starts nothing this code page decodes.
            text += kReplacement;
            ++in;
            --inLeft;
            ResetState(cd);
        }
    }
    ResetState(cd);
    return text;
}
