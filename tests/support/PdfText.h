#pragma once
// The text of a PDF file's pages by position, read with pdftotext -bbox (which keeps every
// word with its box, where -layout may drop spaces).

#include "RunProcess.h"

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

// The text lines of each page: words with the same top, left to right, joined by spaces.
using PageLines = std::vector<std::vector<std::string>>;

inline PageLines ReadPdfLines(const std::string& pdf)
{
    const ProcessResult text = RunProcess("pdftotext -bbox '" + pdf + "' -");
    EXPECT_EQ(text.status, 0) << text.err;
    static const std::regex item(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::vector<std::map<long, std::map<double, std::string>>> pages;
    for (auto it = std::sregex_iterator(text.out.begin(), text.out.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            pages.emplace_back();
            continue;
        }
        const std::string word = std::regex_replace(m[3].str(), std::regex("&amp;"), "&");
        pages.back()[std::lround(std::stod(m[2]) * 10)][std::stod(m[1])] = word;
    }
    PageLines result;
    for (const auto& page : pages) {
        result.emplace_back();
        for (const auto& [top, words] : page) {
            std::string line;
            for (const auto& [left, word] : words)
                line += (line.empty() ? "" : " ") + word;
            result.back().push_back(line);
        }
    }
    return result;
}

