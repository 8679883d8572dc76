#pragma once
// The name a received file is stored under: one name inside the receive folder, whatever
// the sender wrote. Folder parts (either slash), a drive letter and control characters are
// removed; what is left of ".", "..", or nothing, becomes "unnamed"; a name longer than the
// file system takes is cut at a character boundary.
//
// Threads: pure function.

#include <string>
#include <string_view>

std::string ReceivedName(std::string_view sent);
