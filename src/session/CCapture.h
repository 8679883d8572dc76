#pragma once
// Capture of a session's text into a file. The text form appends every character the
// terminal places on the page, in the ANSI code page; the debug form ("CaptureDebug" not 0)
// appends every received byte, control bytes by name ("<ESC>"), and the Telnet option trace.
// Both forms end a line at every line feed the terminal executes. What a received block
// gives is collected and written at the block's end in one write, so a flood costs a write a
// block and nothing waits in memory between blocks.
//
// A write that fails (a full disk, a file size limit) closes the file and turns capture off;
// the failure notice tells the owner once, with the message for the user. What was written
// before stays in the file.
//
// Threads: the terminal's calls (the ICaptureSink methods) come one at a time, under the
// session's state lock, on whichever thread delivers; they alone touch the block being
// collected. The user starts and stops capture on the user-interface thread and the
// transport traces options on the I/O thread, so the file is guarded by a lock.

#include "terminal/ITerminalHost.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class CSettings;
class IUserPrompt;

class CCapture : public ICaptureSink {
public:
    static constexpr std::string_view kDialogTitle = "Capture Text to File";
    static constexpr std::string_view kDialogFilter = "Text Files (*.txt)|*.txt|All Files (*.*) |*.*|";
    static constexpr std::string_view kDialogExtension = "txt";
    static constexpr std::string_view kCannotCreateMessage = "Cannot create the file.";
    // Ends the message of a failed write, after "Cannot write PATH: REASON.".
    static constexpr std::string_view kStoppedMessage = "Capture has stopped.";

    // `settings` (the session's) chooses the form through "CaptureDebug" at every call.
    explicit CCapture(const CSettings& settings);
    ~CCapture() override;

    // Called when writing the file failed, with the message for the user: on the thread that
    // wrote, the I/O thread holding the session's state lock, or on the UI thread at Stop; it
    // must not wait. Set before the capture is handed to the terminal.
    using FailureNotice = std::function<void(const std::string& message)>;
    void SetFailureNotice(FailureNotice notice) { m_failureNotice = std::move(notice); }

    enum class StartResult { Started, Cancelled, CannotCreate };
    // Creates (or empties) the file and captures into it; a link is followed, and anything
    // but a regular file (a FIFO, a device) is not opened. When it cannot be created the
    // message is shown and a capture already running goes on into its old file.
    StartResult Start(const std::string& path, IUserPrompt& prompt);
    // Asks for the file with the save dialog first; cancelling does nothing.
    StartResult Start(IUserPrompt& prompt);
    // Closes the file; capture is off. A failure to close it is noticed.
    void Stop();
    bool Capturing() const;

    // ICaptureSink
    Form CaptureForm() const override;
    void CaptureByte(uint8_t b) override;
    void CaptureCharacter(uint16_t c) override;
    void CaptureNewLine() override;
    void CaptureBlockEnd() override;

    // A Telnet option negotiation, as "<OP command option>" in decimal; only the debug form
    // records it, so the transport may call this for every negotiation.
    void CaptureTelnetOption(int command, int option);

private:
    bool DebugForm() const;
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, CloseFile>;
    // Writes to the file, if capturing; when that fails capture lets go of the file, is off,
    // and notices the failure.
    void Append(std::string_view text);
    // Closes a file that capture has let go of; false, with errno, when that failed.
    static bool Close(File file);
    void NoticeFailure(const std::string& path, int error) const;

    const CSettings& m_settings;
    // Lets the terminal's calls skip the lock while no capture runs.
    std::atomic<bool> m_active{false};
    std::mutex m_mutex;   // guards m_file and m_path
    File m_file;
    std::string m_path;
    FailureNotice m_failureNotice;
    std::string m_block;   // what the block being received gave; the terminal's calls only
};
