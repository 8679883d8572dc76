#include "platform/AnsiCodePage.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include <iconv.h>

namespace {

std::atomic<int> g_codePage{1252};

constexpr char16_t kReplacement = u'\uFFFD';
constexpr size_t kFailed = static_cast<size_t>(-1);

struct CloseDescriptor {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Descriptor = std::unique_ptr<std::remove_pointer_t<iconv_t>, CloseDescriptor>;

// An open descriptor, or an empty one when iconv has no such conversion.
Descriptor Open(const std::string& to, const std::string& from)
{
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    return Descriptor(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

struct Converters {
    Descriptor toAnsi;
    Descriptor fromAnsi;
};

// An iconv descriptor keeps conversion state, so every use holds this lock.
std::mutex g_mutex;

// The descriptors of each code page used so far, closed at exit. Callers hold g_mutex.
const Converters& ConvertersFor(int codePage)
{
    static std::map<int, Converters> cache;
    auto found = cache.find(codePage);
    if (found != cache.end())
        return found->second;
    const std::string name = "CP" + std::to_string(codePage);
    return cache.emplace(codePage, Converters{Open(name, "UTF-16LE"), Open("UTF-16LE", name)}).first->second;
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
    const iconv_t cd = ConvertersFor(AnsiCodePage()).toAnsi.get();
    if (!cd)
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
    const iconv_t cd = ConvertersFor(AnsiCodePage()).fromAnsi.get();
    if (!cd)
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
