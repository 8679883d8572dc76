#pragma once

// brindlark-cli session FILE [--set Key=Value]... [--save OUT]
int RunSessionCommand(int argc, char** argv);
