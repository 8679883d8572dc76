// The table-driven rendition step against the rule it is compiled from, for every attribute
// word and every parameter in the table's range and beyond. (The rule itself is tested
// through the byte stream in ModesTest.)

#include "terminal/CScreenBuffer.h"
#include "terminal/Rendition.h"

#include <gtest/gtest.h>

namespace {

TEST(Rendition, TableMatchesRuleForEveryAttributeWord)
{
    for (int parameter = -1; parameter <= 60; ++parameter) {
        int mismatches = 0;
        for (int attr = 0; attr <= 0xFFFF; ++attr) {
            const auto word = static_cast<uint16_t>(attr);
            if (ApplyRendition(word, parameter) != RenditionRule(word, parameter) && ++mismatches <= 3)
                ADD_FAILURE() << "parameter " << parameter << ", attribute 0x" << std::hex << attr << ": table 0x"
                              << ApplyRendition(word, parameter) << ", rule 0x" << RenditionRule(word, parameter);
        }
    }
    EXPECT_EQ(ApplyRendition(0x0700, 1 << 30), 0x0700);
}

} // namespace
