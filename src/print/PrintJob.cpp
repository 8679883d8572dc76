/*
 * Builds PrintJob values from settings. Pages fills the page fields: queue, font, title and page
 * setup. FromSettings starts from Pages and adds the printer-controller fields: kind, form feed,
 * port path and time-out.
 */
#include "print/PrintJob.h"

#include "settings/CSettings.h"

#include <algorithm>
#include <cstdlib>

PrintJob PrintJob::FromSettings(const CSettings& settings, const std::string& title)
{
    PrintJob job = Pages(settings, title);
    // A stored value outside 0 to 2 is clamped into that range before the cast; for example, 7
    // gives 2 and -1 gives 0.
    job.kind = static_cast<Kind>(std::clamp(settings.GetInt(Setting::PrintTo), 0, 2));
    job.formFeed = settings.GetInt(Setting::FFNeeded) != 0;
    job.queue = QueueName(settings);
    job.portPath = PortPath(settings.GetInt(Setting::PrintPort));
    // A negative time-out becomes 0, which ends each job as soon as its burst stops.
    job.timeoutSeconds = std::max(0, settings.GetInt(Setting::JobTimeout));
    return job;
}

PrintJob PrintJob::Pages(const CSettings& settings, const std::string& title)
{
    PrintJob job;
    job.kind = PAGES;
    job.queue = QueueName(settings);
    job.fontName = settings.GetString(Setting::PrintFontName);
    // For example, a stored size of 2 gives 4, and 100 gives 64.
    job.fontSize = std::clamp(settings.GetInt(Setting::PrintFontSize), 4, 64);
    job.fontBold = settings.GetInt(Setting::PrintFontBold) != 0;
    job.title = title;
    const uint8_t* pageSetup = settings.GetBytes(Setting::PrinterParam);
    job.pageSetup.assign(pageSetup, pageSetup + settings.BytesLength(Setting::PrinterParam));
    return job;
}

std::string PrintJob::QueueName(const CSettings& settings)
{
    // A non-zero DefaultPrinter gives an empty name, which CCupsRawOutput takes as the system's
    // default queue.
    if (settings.GetInt(Setting::DefaultPrinter) != 0)
        return {};
    return settings.GetString(Setting::PrinterName);
}

std::string PrintJob::PortPath(int printPort)
{
    // A non-empty variable named by kPortVariable overrides the port number. Otherwise port 1
    // gives /dev/lp1, and a negative port gives /dev/lp0.
    if (const char* path = std::getenv(kPortVariable); path && *path)
        return path;
    return "/dev/lp" + std::to_string(std::max(0, printPort));
}
