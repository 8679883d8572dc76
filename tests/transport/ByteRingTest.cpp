// The receive ring: all-or-nothing puts, takes in order across the wrap, clear and resize.

#include "transport/CByteRing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Step {
    enum Op { Put, Take, Clear } op;
    std::string bytes;   // Put: what is put; Take: what must come out
    size_t max = 0;      // Take: at most this many
    bool putResult = true;
};

struct RingCase {
    const char* name;
    size_t capacity;
    std::vector<Step> steps;
    size_t countAfter;
};

Step Put(std::string bytes, bool result = true)
{
    return {Step::Put, std::move(bytes), 0, result};
}

Step Take(size_t max, std::string expected)
{
    return {Step::Take, std::move(expected), max};
}

Step Clear()
{
    return {Step::Clear, {}};
}

TEST(ByteRing, PutTakeAndClear)
{
    const RingCase cases[] = {
        {"put and take", 8, {Put("abc"), Take(8, "abc")}, 0},
        {"take from empty", 8, {Take(4, "")}, 0},
        {"take fewer than held", 8, {Put("abcdef"), Take(2, "ab"), Take(2, "cd")}, 2},
        {"fills exactly", 8, {Put("abcdefgh"), Put("i", false), Take(8, "abcdefgh")}, 0},
        {"too big stores nothing", 8, {Put("abc"), Put("123456", false), Take(8, "abc")}, 0},
        {"wraps around", 8, {Put("abcdef"), Take(4, "abcd"), Put("123456"), Take(8, "ef123456")}, 0},
        {"put ending at the end restarts at 0", 8,
         {Put("abcde"), Take(5, "abcde"), Put("xyz"), Put("12"), Take(3, "xyz"), Take(8, "12")}, 0},
        {"take across the wrap in pieces", 8,
         {Put("abcdefg"), Take(6, "abcdef"), Put("1234"), Take(3, "g12"), Take(3, "34")}, 0},
        {"clear empties and frees", 8, {Put("abc"), Clear(), Take(8, ""), Put("12345678"), Take(8, "12345678")}, 0},
        {"empty put succeeds", 4, {Put("abcd"), Put("")}, 4},
        {"no storage", 0, {Put(""), Put("a", false), Take(1, "")}, 0},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CByteRing ring(c.capacity);
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Step::Put:
                EXPECT_EQ(ring.Put(reinterpret_cast<const uint8_t*>(step.bytes.data()), step.bytes.size()),
                          step.putResult)
                    << step.bytes;
                break;
            case Step::Take: {
                std::string out(step.max, '\0');
                out.resize(ring.Take(reinterpret_cast<uint8_t*>(out.data()), step.max));
                EXPECT_EQ(out, step.bytes);
                break;
            }
            case Step::Clear:
                ring.Clear();
                break;
            }
        }
        EXPECT_EQ(ring.Count(), c.countAfter);
    }
}

TEST(ByteRing, ResizeDiscardsTheContents)
{
    CByteRing ring(4);
    const uint8_t bytes[] = {1, 2, 3};
    ring.Put(bytes, 3);
    ring.Resize(16);
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(ring.Capacity(), 16u);
}

// One thread puts a counting sequence in pieces (retrying when full), another takes it out:
// nothing is lost, doubled or reordered.
TEST(ByteRing, CarriesBytesBetweenThreadsInOrder)
{
    constexpr size_t kTotal = 200000;
    CByteRing ring(97);
    std::thread producer([&ring] {
        for (size_t sent = 0; sent < kTotal;) {
            uint8_t piece[13];
            const size_t n = std::min(sizeof piece, kTotal - sent);
            for (size_t i = 0; i < n; ++i)
                piece[i] = static_cast<uint8_t>((sent + i) % 251);
            if (ring.Put(piece, n))
                sent += n;
            else
                std::this_thread::yield();
        }
    });
    size_t received = 0;
    bool inOrder = true;
    while (received < kTotal) {
        uint8_t buffer[29];
        const size_t n = ring.Take(buffer, sizeof buffer);
        for (size_t i = 0; i < n; ++i)
            inOrder = inOrder && buffer[i] == static_cast<uint8_t>((received + i) % 251);
        received += n;
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.Count(), 0u);
}

} // namespace
