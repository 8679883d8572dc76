#pragma once
// How a command of the front end reports that it cannot go on: one line on standard error
// naming the command, and the exit status to return.

#include <iostream>
#include <string_view>

inline int CommandFailure(std::string_view command, std::string_view message, int status = 2)
{
    std::cerr << "brindlark-cli " << command << ": " << message << "\n";
    return status;
}
