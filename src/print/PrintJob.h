#pragma once
// What a printer job is to be, as the session's settings say at the time it opens: the output
// kind, the form feed at its end, the queue or port device and the time-out that joins bursts.

#include <cstdint>
#include <string>
#include <vector>

class CSettings;

struct PrintJob {
    // The values of "PrintTo".
    enum Kind { RAW_QUEUE = 0, PAGES = 1, PORT = 2 };

    Kind kind = RAW_QUEUE;
    bool formFeed = false;        // "FFNeeded"; raw and port output only
    std::string queue;            // the print queue; empty for the system's default queue
    std::string portPath;         // the port device
    int timeoutSeconds = 0;       // "JobTimeout": 0 ends the job with the burst
    // Pages: "PrintFontName", "PrintFontSize", "PrintFontBold", the document's name.
    std::string fontName;
    int fontSize = 9;
    bool fontBold = false;
    std::string title;
    std::vector<uint8_t> pageSetup;   // "PrinterParam": the page layout Print Setup chose
    std::string pdfPath;              // pages into this PDF file instead of the queue

    // The environment variable that names the port device in place of /dev/lp<n>, for a
    // printer on another device (a USB printer's /dev/usb/lp0, a test's fifo or pty).
    static constexpr const char* kPortVariable = "BRINDLARK_PRINT_PORT";

    // The printer controller's job, of the kind "PrintTo" names.
    static PrintJob FromSettings(const CSettings& settings, const std::string& title);
    // A page document (page printing and auto print).
    static PrintJob Pages(const CSettings& settings, const std::string& title);
    // The queue "DefaultPrinter" and "PrinterName" choose: empty for the default queue.
    static std::string QueueName(const CSettings& settings);
    static std::string PortPath(int printPort);
};
