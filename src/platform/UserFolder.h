#pragma once
// The per-user program folder: templates, the default template and other files that belong
// to the program rather than to one session. $BRINDLARK_HOME when set, else
// $XDG_DATA_HOME/brindlark, else ~/.local/share/brindlark.

#include <string>

// The user's home folder: $HOME when set, else the account's home folder.
std::string HomeFolder();

// The folder's path, created (with its parents) when it does not exist yet. When it cannot be
// created the path is still returned; reading and writing files in it then fail on their own.
std::string UserFolder();
