/*
 * Sends a job's bytes to a CUPS queue as one raw document. Open finds the queue, creates a job and
 * starts its document; Write streams bytes into that document; Close finishes it. m_jobId is
 * non-zero only after Open has created a job and started its document, and it goes back to 0 on
 * Close. Write fails, and Close does nothing, while it is 0.
 */
#include "print/CCupsRawOutput.h"

#include <cups/cups.h>

#include <cstdlib>

CCupsRawOutput::~CCupsRawOutput()
{
    Close();
}

bool CCupsRawOutput::FindQueue(std::string& name, int& error) const
{
    // An empty m_queue passes null, which asks CUPS for the default destination.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_queue.empty() ? nullptr : m_queue.c_str(), nullptr);
    if (!dest) {
        error = IPP_STATUS_ERROR_NOT_FOUND;
        return false;
    }
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    // The option holds the IPP printer-state number as text; a missing option counts as not
    // stopped.
    const bool stopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
    // The name is copied out before the destination is freed.
    name = dest->name;
    cupsFreeDests(1, dest);
    if (stopped) {
        error = IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        return false;
    }
    return true;
}

std::string CCupsRawOutput::Open()
{
    if (int error = 0; !FindQueue(m_name, error))
        return CannotInitialize(error);
    m_jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, m_name.c_str(), kJobTitle, 0, nullptr);
    if (m_jobId == 0)
        return CannotInitialize(cupsLastError());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_name.c_str(), m_jobId, kJobTitle, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const int error = cupsLastError();
        // A job that got no document is cancelled rather than left on the queue.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, m_name.c_str(), m_jobId, 0);
        m_jobId = 0;
        return CannotInitialize(error);
    }
    return {};
}

bool CCupsRawOutput::Write(const uint8_t* bytes, size_t n)
{
    return m_jobId != 0 &&
           cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes), n) == HTTP_STATUS_CONTINUE;
}

void CCupsRawOutput::Close()
{
    if (m_jobId == 0)
        return;
    cupsFinishDocument(CUPS_HTTP_DEFAULT, m_name.c_str());
    m_jobId = 0;
}
