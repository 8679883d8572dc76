// Writes the example session files into the folder given as the only argument:
// make_example_sessions examples

#include "ExampleSessions.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_example_sessions FOLDER\n";
        return 2;
    }
    for (const ExampleSession& example : ExampleSessions()) {
        const std::string path = std::string(argv[1]) + "/" + example.file;
        std::ofstream out(path, std::ios::binary);
        out << ExampleBytes(example);
        if (!out) {
            std::cerr << path << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}
