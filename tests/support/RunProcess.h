#pragma once
// Runs a command line through the shell and collects its exit status and output.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `command` is passed to /bin/sh; standard input comes from `input`.
inline ProcessResult RunProcess(const std::string& command, const std::string& input = {})
{
    char dir[] = "/tmp/brindlark-run-XXXXXX";
    if (!mkdtemp(dir))
        return {};
    const std::string base = dir;
    std::ofstream(base + "/in", std::ios::binary) << input;
    const std::string line = command + " <" + base + "/in >" + base + "/out 2>" + base + "/err";
    const int raw = std::system(line.c_str());
    ProcessResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadWholeFile(base + "/out");
    result.err = ReadWholeFile(base + "/err");
    std::system(("rm -rf " + base).c_str());
    return result;
}
