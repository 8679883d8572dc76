#pragma once

// brindlark-cli run [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S] TARGET
// brindlark-cli run --local [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S]
// brindlark-cli run --session FILE [--set Key=Value]... [--type TEXT]... [--timeout S]
// Each also takes [--script FILE]... [--input TEXT]...: while scripts run (the session's
// log-in script too) the command serves them and ends with the last, 3 after a script error,
// 4 when the time runs out. File transfer: [--send FILE]... sends the files by ZModem in one
// batch once the session is up (after the --type texts); a host that starts a ZModem send is
// received from by itself; [--receive-dir DIR] names the receive folder (else "RecvDir");
// each file and a summary are told on standard error; exit 5 when a transfer failed.
// [--capture FILE] captures the session's text as the desktop's Capture does.
int RunRunCommand(int argc, char** argv);
