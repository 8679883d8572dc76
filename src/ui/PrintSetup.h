#pragma once
// Print Setup: the print dialog in its setup form (it chooses a printer and a page layout and
// prints nothing) over the printer choice kept in a session's or a template's settings. UI
// thread.

class CSettings;
class QWidget;

// Shows the dialog on the stored choice; on OK stores the new choice and returns true.
bool RunPrintSetup(CSettings& settings, QWidget* parent);
