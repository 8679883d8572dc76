#pragma once

// brindlark-cli run [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S] TARGET
// brindlark-cli run --local [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S]
int RunRunCommand(int argc, char** argv);
