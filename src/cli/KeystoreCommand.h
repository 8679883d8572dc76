#pragma once

// brindlark-cli keystore --protocol 1|2 [--passphrase-env VAR] ACTION [OPERAND]...
int RunKeystoreCommand(int argc, char** argv);
