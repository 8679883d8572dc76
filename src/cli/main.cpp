// brindlark-cli: the headless front end.

#include "cli/CommandFailure.h"
#include "cli/ReplayCommand.h"
#include "cli/RunCommand.h"
#include "cli/SessionCommand.h"
#include "cli/KeysCommand.h"
#include "cli/KeystoreCommand.h"
#include "cli/LinesCommand.h"
#include "cli/PrintCommand.h"

#include <cstring>
#include <exception>
#include <iostream>

namespace {

constexpr const char* kUsage =
    "usage: brindlark-cli replay [--set Key=Value]... [--chunk N] [FILE|-]\n"
    "  Feeds FILE (or standard input) to a fresh terminal and prints its screen as JSON.\n"
    "       brindlark-cli run --local [--set Key=Value]... [--type TEXT]... [--timeout S]\n"
    "  Types each TEXT (key-string notation) on the loopback line, waits until the line is idle\n"
    "  (at most S seconds, default 10) and prints the screen as JSON with the connection state.\n"
    "       brindlark-cli run [--session FILE] [--set Key=Value]... [--type TEXT]... [--timeout S] TARGET\n"
    "  Connects to TARGET as the program's command line names it (-H host [port], a telnet: address,\n"
    "  ssh://[user@]host[:port], host[:port], a session file), types each TEXT once the host has been quiet for a moment and\n"
    "  prints the screen as JSON; --session loads a session file first. Exits 1 when it cannot connect.\n"
    "       brindlark-cli run --session FILE [--script FILE]... [--input TEXT]... [--timeout S]\n"
    "  Opens the session file as the program does (its log-in script runs when \"LoginScript\" is 1)\n"
    "  and runs each script FILE in it; every form of run takes --script and --input. While scripts\n"
    "  run it serves them, showing their message boxes on standard error (default button) and\n"
    "  answering their input boxes with the TEXTs in order, and ends with the last script: exit 3\n"
    "  after a script error (its report on standard error), 4 when S seconds have passed.\n"
    "       brindlark-cli run --set HostType=5 --set HostName=H --set Port=P --set SshUser=U\n"
    "                         [--password-env VAR | --passphrase-env VAR [--create-key]]\n"
    "                         [--accept-new-host-key] ...\n"
    "  Opens the SSH2 connection the settings name (no TARGET needed once HostName is set): the log-in\n"
    "  uses the password in $VAR, or public keys: the agent's (SSH_AUTH_SOCK), the stored key of U\n"
    "  (keystore --protocol 2) and $HOME/.ssh/id_ed25519, id_ecdsa, id_rsa, with the passphrase in\n"
    "  $VAR (a key file it does not open takes the --input TEXTs, else it is skipped); when U has\n"
    "  no stored key and no other key is found, --create-key creates a pair for U with that\n"
    "  passphrase (writing U.pub) and logs in with it, else the offer is cancelled. An unknown host\n"
    "  key (in neither the store nor $HOME/.ssh/known_hosts) is refused unless --accept-new-host-key.\n"
    "  Exits 1 after any SSH error, a refused or changed host key, or a cancelled log-in, its message\n"
    "  on standard error.\n"
    "       brindlark-cli run ... [--send FILE]... [--receive-dir DIR] [--capture FILE]\n"
    "  Every form of run transfers files by ZModem: each --send FILE goes in one batch after the\n"
    "  --type texts; a host that starts a ZModem send (sz) is received from by itself, into DIR (else\n"
    "  the \"RecvDir\" folder). Each file and a summary go to standard error; exit 5 when a transfer\n"
    "  failed. --capture FILE captures the session's text into FILE.\n"
    "       brindlark-cli keys [--set Key=Value]... [--preset NAME] [--map KEY=ACTION]... KEY...\n"
    "  Prints what each KEY ([alt+][ctrl+][shift+][caps+][ext+]NAME) does and sends.\n"
    "       brindlark-cli session FILE [--set Key=Value]... [--save OUT]\n"
    "  Loads a session file, changes settings, prints every setting and key, and saves it to OUT.\n"
    "       brindlark-cli keystore --protocol 1|2 [--passphrase-env VAR] [--type T] ACTION [OPERAND]...\n"
    "  Works on the SSH key store of that protocol (in $BRINDLARK_HOME/keys, else the user's data\n"
    "  folder). Actions: list (\"user NAME\" lines, then \"host NAME\" lines); create USER (for\n"
    "  protocol 2 a key pair of --type ed25519 (the default), rsa (3072 bits) or dsa; RSA with e = 17\n"
    "  for 1; with the passphrase in VAR; writes USER.pub); export USER (the public key text);\n"
    "  export-openssh USER (protocol 2: the one line for authorized_keys); backup USER FILE;\n"
    "  restore FILE; add-host FILE; remove-user USER; remove-host HOST; show-host HOST. Failures\n"
    "  exit 1.\n"
    "       brindlark-cli ports list | ports set COMn DEVICE | ports remove COMn\n"
    "  Lists the COM port map (\"COMn DEVICE\" lines; any other COM n is /dev/ttyS<n-1>) and the\n"
    "  machine's serial devices with the COM number of each; set and remove change the map.\n"
    "       brindlark-cli modems list | modems add DEVICE [--init STRING] [--speed N] | modems remove N\n"
    "  Lists the configured modems (\"N DEVICE SPEED INIT\"; N is a modem session's Port), adds one\n"
    "  (default speed 9600, init ATZ) or removes one.\n"
    "       brindlark-cli run --set HostType=1 --set Port=P [--set Speed=S ...] ...\n"
    "       brindlark-cli run --set HostType=3 --set Port=N --set HostName=NUMBER ...\n"
    "  Opens the serial line COM(P+1) or dials NUMBER on modem N from the settings alone (no TARGET).\n"
    "  A call or port that fails prints its message on standard error and exits 1.\n"
    "       brindlark-cli print --pdf OUT [--set Key=Value]... [--chunk N] [FILE|-]\n"
    "  Replays FILE as replay does and prints the history and screen lines as pages in the print\n"
    "  font into the PDF file OUT; prints {\"pages\", \"linesPerPage\", \"charactersPerLine\"} as JSON.\n";

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"replay", RunReplayCommand},
    {"run", RunRunCommand},
    {"keys", RunKeysCommand},
    {"session", RunSessionCommand},
    {"keystore", RunKeystoreCommand},
    {"ports", RunPortsCommand},
    {"modems", RunModemsCommand},
    {"print", RunPrintCommand},
};

// Exit status when the system refuses what a command needs (descriptors, threads, memory).
constexpr int kNoResources = 1;

} // namespace

int main(int argc, char** argv)
{
    for (const Command& command : kCommands) {
        if (argc < 2 || std::strcmp(argv[1], command.name) != 0)
            continue;
        try {
            return command.run(argc - 2, argv + 2);
        } catch (const std::exception& error) {
            return CommandFailure(command.name, error.what(), kNoResources);
        }
    }
    std::cerr << kUsage;
    return 2;
}
