#pragma once
// A raw job through CUPS: the bytes reach the queue unchanged. A queue that does not exist or
// is stopped refuses the job at Open (a stopped queue would hold it unprinted). Every call
// talks to the scheduler over this thread's connection to it: call from one thread only.

#include "print/IPrinterOutput.h"

#include <string>

class CCupsRawOutput : public IPrinterOutput {
public:
    static constexpr const char* kJobTitle = "Secure Brindlark";

    // `queue` empty: the system's default queue.
    explicit CCupsRawOutput(std::string queue) : m_queue(std::move(queue)) {}
    ~CCupsRawOutput() override;

    std::string Open() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    void Close() override;

private:
    // The queue to print on, if it exists and takes jobs; else the error code.
    bool FindQueue(std::string& name, int& error) const;

    const std::string m_queue;
    std::string m_name;   // the queue of the open job
    int m_jobId = 0;
};
