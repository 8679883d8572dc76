#pragma once
// Capture of a session's text into a file. The text form appends every character the
// terminal places on the page, in the ANSI code page; the debug form ("CaptureDebug" not 0)
// appends every received byte, control bytes by name ("<ESC>"), and the Telnet option trace.
// Both forms end a line at every line feed the terminal executes.
//
// The terminal calls the sink on the I/O thread while the user starts and stops capture on
// the user-interface thread, so the file is guarded by a lock.

#include "terminal/ITerminalHost.h"

#include <atomic>
#include <cstdio>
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

    // `settings` (the session's) chooses the form through "CaptureDebug" at every call.
    explicit CCapture(const CSettings& settings);
    ~CCapture() override;

    enum class StartResult { Started, Cancelled, CannotCreate };
    // Creates (or empties) the file and captures into it; a link is followed, and anything
    // but a regular file (a FIFO, a device) is not opened. When it cannot be created the
    // message is shown and a capture already running goes on into its old file.
    StartResult Start(const std::string& path, IUserPrompt& prompt);
    // Asks for the file with the save dialog first; cancelling does nothing.
    StartResult Start(IUserPrompt& prompt);
    // Closes the file; capture is off.
    void Stop();
    bool Capturing() const;

    // ICaptureSink
    Form CaptureForm() const override;
    void CaptureByte(uint8_t b) override;
    void CaptureCharacter(uint16_t c) override;
    void CaptureNewLine() override;

    // A Telnet option negotiation, as "<OP command option>" in decimal; only the debug form
    // records it, so the transport may call this for every negotiation.
    void CaptureTelnetOption(int command, int option);

private:
    bool DebugForm() const;
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void Append(std::string_view text);

    const CSettings& m_settings;
    // Lets the terminal's calls skip the lock while no capture runs.
    std::atomic<bool> m_active{false};
    std::mutex m_mutex;
    std::unique_ptr<std::FILE, CloseFile> m_file;
};
