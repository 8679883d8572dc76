#pragma once

// brindlark-cli run [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S] TARGET
// brindlark-cli run --local [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S]
// brindlark-cli run --session FILE [--set Key=Value]... [--type TEXT]... [--timeout S]
// Each also takes [--script FILE]... [--input TEXT]...: while scripts run (the session's
// log-in script too) the command serves them and ends with the last, 3 after a script error,
// 4 when the time runs out.
int RunRunCommand(int argc, char** argv);
