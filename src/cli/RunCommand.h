#pragma once

// brindlark-cli run --local [--set Key=Value]... [--type TEXT]... [--timeout S]
int RunRunCommand(int argc, char** argv);
