#pragma once
// The JSON description of a terminal's screen, cursor, history and settings that the
// command-line front end prints.

#include <string>
#include <vector>

class CJsonWriter;
class CSettings;
class CVT420Terminal;

// Writes the members of the screen dump into the object `json` has open.
void WriteScreenDump(CJsonWriter& json, const CVT420Terminal& terminal, const CSettings& settings,
                     const std::string& replies, const std::vector<std::string>& requests);
