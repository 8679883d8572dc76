// The server's identification line: protocol 2.0 and 1.99 accepted, others refused with
// their message; lines before it skipped; a line shorter than seven bytes not examined; a
// line too long, or too many lines without an identification, refused. Whole or one byte at
// a time, nothing after the identification's LF is taken.

#include "ssh/CSsh2Identification.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Result = CSsh2Identification::Result;

struct IdentificationCase {
    const char* name;
    std::string input;
    Result result;
    std::string versionOrFailure;
    size_t used;   // bytes taken
};

class CSsh2IdentificationTest : public ::testing::TestWithParam<IdentificationCase> {};

TEST_P(CSsh2IdentificationTest, ReadsTheServersLine)
{
    const IdentificationCase& c = GetParam();
    for (const size_t piece : {c.input.size(), size_t{1}}) {
        CSsh2Identification identification;
        Result result = Result::More;
        size_t used = 0;
        while (used < c.input.size() && result == Result::More) {
            const size_t n = std::min(piece, c.input.size() - used);
            used += identification.Receive({reinterpret_cast<const uint8_t*>(c.input.data()) + used, n}, result);
        }
        EXPECT_EQ(result, c.result) << "pieces of " << piece;
        EXPECT_EQ(used, c.used) << "pieces of " << piece;
        const std::string& said = c.result == Result::Accepted ? identification.ServerVersion() : identification.Failure();
        EXPECT_EQ(said, c.versionOrFailure) << "pieces of " << piece;
    }
}

const std::string kLongLine = std::string(300, 'x') + "\r\n";
std::string ManyLines(size_t n)
{
    std::string lines;
    for (size_t i = 0; i < n; ++i)
        lines += "hello there\r\n";
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CSsh2IdentificationTest,
    ::testing::Values(
        IdentificationCase{"Version2", "SSH-2.0-OpenSSH_9.2p1 Debian\r\nKEXINIT", Result::Accepted,
                           "SSH-2.0-OpenSSH_9.2p1 Debian", 30},
        IdentificationCase{"Version199", "SSH-1.99-Old\n", Result::Accepted, "SSH-1.99-Old", 13},
        IdentificationCase{"Version15", "SSH-1.5-Old\r\n", Result::Refused, CSsh2Identification::kUnsupported, 13},
        IdentificationCase{"LinesBefore", "Welcome\r\nSSH-\r\nSSH-2.0-x\r\nrest", Result::Accepted, "SSH-2.0-x", 26},
        IdentificationCase{"ShortLineNotExamined", "SSH-1\nSSH-2.0-y\n", Result::Accepted, "SSH-2.0-y", 16},
        IdentificationCase{"LineTooLong", kLongLine, Result::Refused, CSsh2Identification::kLineTooLong,
                           CSsh2Identification::kLineSize},
        IdentificationCase{"TooManyLines", ManyLines(60), Result::Refused, CSsh2Identification::kNoIdentification,
                           13 * CSsh2Identification::kMaxLines}),
    [](const auto& info) { return info.param.name; });

} // namespace
