#pragma once

// brindlark-cli replay [--set Key=Value]... [--chunk N] [FILE|-]
int RunReplayCommand(int argc, char** argv);
