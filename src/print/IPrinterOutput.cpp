/*
 * Fills the failure message template with the system's error code.
 */
#include "print/IPrinterOutput.h"

#include <cstdio>

std::string IPrinterOutput::CannotInitialize(int error)
{
    char message[80];
    std::snprintf(message, sizeof message, kCannotInitialize, error);
    return message;
}
