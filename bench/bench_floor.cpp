// A yardstick for bench_receive's `dense` stream: the least a scalar interpreter must do with
// it. Text runs are written into cells with the current attribute, CSI ... m goes through the
// program's rendition table, CSI ... H moves the cursor, and nothing else exists (no
// character sets, modes, margins, wrapping, pages, notifications or parser state kept between
// blocks, which are cut before an ESC). What this reaches is an upper bound for any
// interpreter built the usual way, byte by byte with branches. Not a test.
//
// Usage: bench_floor [--mb N] [--runs N]

#include "StreamGenerator.h"

#include "terminal/Rendition.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class FloorInterpreter {
public:
    void Feed(const uint8_t* bytes, size_t length)
    {
        size_t i = 0;
        while (i < length) {
            if (IsText(bytes[i]))
                i = PutText(bytes, i, length);
            else if (bytes[i] == 0x1B && i + 1 < length && bytes[i + 1] == '[')
                i = PutControlSequence(bytes, i + 2, length);
            else
                ++i;
        }
    }

    uint64_t Checksum() const
    {
        uint64_t sum = 0;
        for (int r = 0; r < kStreamRows; ++r)
            for (int c = 0; c < kStreamColumns; ++c)
                sum += m_chars[r][c];
        return sum;
    }

private:
    static bool IsText(uint8_t b) { return b >= 0x20 && b < 0x7F; }

    size_t PutText(const uint8_t* bytes, size_t i, size_t length)
    {
        uint16_t* chars = m_chars[m_row] + m_column;
        uint16_t* attrs = m_attrs[m_row] + m_column;
        const size_t room = std::min<size_t>(length - i, kStreamColumns - m_column);
        size_t n = 0;
        for (; n < room && IsText(bytes[i + n]); ++n) {
            chars[n] = bytes[i + n];
            attrs[n] = m_attr;
        }
        m_changed[m_row] = true;
        m_column += static_cast<int>(n);
        return i + std::max<size_t>(n, 1);
    }

    size_t PutControlSequence(const uint8_t* bytes, size_t i, size_t length)
    {
        int count = 0;
        int64_t value = 0;
        bool open = false;
        for (; i < length; ++i) {
            const unsigned digit = bytes[i] - unsigned{'0'};
            if (digit <= 9) {
                value = std::min<int64_t>(value * 10 + digit, 0x7FFFFFFF);
                open = true;
            } else if (bytes[i] == ';') {
                if (count < kMaxParams)
                    m_params[count++] = open ? static_cast<int32_t>(value) : -1;
                value = 0;
                open = false;
            } else {
                break;
            }
        }
        if (open && count < kMaxParams)
            m_params[count++] = static_cast<int32_t>(value);
        if (i == length)
            return i;
        if (bytes[i] == 'm') {
            if (count == 0)
                m_attr = ApplyRendition(m_attr, 0);
            for (int k = 0; k < count; ++k)
                m_attr = ApplyRendition(m_attr, std::max(m_params[k], 0));
        } else if (bytes[i] == 'H') {
            const int row = count > 0 && m_params[0] > 0 ? m_params[0] : 1;
            const int column = count > 1 && m_params[1] > 0 ? m_params[1] : 1;
            m_row = std::min(row, kStreamRows) - 1;
            m_column = std::min(column, kStreamColumns) - 1;
        }
        return i + 1;
    }

    static constexpr int kMaxParams = 32;
    uint16_t m_chars[kStreamRows][kStreamColumns] = {};
    uint16_t m_attrs[kStreamRows][kStreamColumns] = {};
    bool m_changed[kStreamRows] = {};
    int32_t m_params[kMaxParams] = {};
    int m_row = 0;
    int m_column = 0;
    uint16_t m_attr = 0x0700;
};

// About 2048 bytes from `start`, cut before an ESC: the yardstick keeps no parser state
// between blocks, so no sequence may be split.
size_t ChunkEnd(const std::vector<uint8_t>& bytes, size_t start)
{
    size_t end = std::min(start + 2048, bytes.size());
    while (end < bytes.size() && end > start + 1 && bytes[end] != 0x1B)
        --end;
    return end;
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 50;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    const BenchStream stream = MakeDenseStream(megabytes * 1000000);
    double best = 1e30;
    uint64_t checksum = 0;
    for (int run = 0; run < runs; ++run) {
        auto interpreter = std::make_unique<FloorInterpreter>();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < stream.bytes.size();) {
            const size_t end = ChunkEnd(stream.bytes, i);
            interpreter->Feed(stream.bytes.data() + i, end - i);
            i = end;
        }
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
        checksum = interpreter->Checksum();
    }
    std::printf("dense floor: %.1f MB/s over %.1f MB, best of %d (screen checksum %llu)\n",
                stream.bytes.size() / best / 1e6, stream.bytes.size() / 1e6, runs,
                static_cast<unsigned long long>(checksum));
    return 0;
}
