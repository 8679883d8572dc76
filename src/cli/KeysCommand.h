#pragma once

// brindlark-cli keys [--set Key=Value]... [--preset NAME] [--map KEY=ACTION]... KEY...
int RunKeysCommand(int argc, char** argv);
