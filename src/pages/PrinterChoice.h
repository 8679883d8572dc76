#pragma once
// The printer Print Setup chose, kept in a session's settings: "PrinterName" and "DriverName"
// name the print queue, and "PrinterParam" holds the page layout (page size, orientation,
// margins, duplex, colour mode) in a record of the setting's fixed size, so stored files keep
// their shape. A record this program did not write (the zeros of a new session, or bytes
// written elsewhere) leaves the printer's own layout.
//
// Threads: any one thread per QPrinter.

#include <cstdint>
#include <span>

class CSettings;
class QPrinter;

// After the setup dialog's OK: the chosen queue and layout, and "DefaultPrinter" 0.
void StorePrinterChoice(const QPrinter& printer, CSettings& settings);
// Before the setup dialog: the stored queue (unless "DefaultPrinter" says the default one)
// and layout.
void RestorePrinterChoice(const CSettings& settings, QPrinter& printer);
// Gives `printer` the layout a record holds; false, changing nothing, when it holds none.
bool ApplyPageSetup(std::span<const uint8_t> record, QPrinter& printer);
