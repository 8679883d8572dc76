#include "session/CCapture.h"

#include "platform/AnsiCodePage.h"
#include "platform/RegularFile.h"
#include "settings/CSettings.h"
#include "settings/UserMessage.h"
#include "settings/ControlNames.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// A capture file is created as fopen creates one: readable and writable as the umask allows.
constexpr mode_t kNewFileMode = 0666;

// The capture file, created or emptied; null when there is no regular file to write there.
std::FILE* CreateCaptureFile(const std::string& path)
{
    int fd = -1;
    if (!CreateRegularFile(path, kNewFileMode, fd))
        return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

CCapture::CCapture(const CSettings& settings) : m_settings(settings) {}

CCapture::~CCapture() = default;

CCapture::StartResult CCapture::Start(const std::string& path, IUserPrompt& prompt)
{
    std::FILE* file = CreateCaptureFile(path);
    if (!file) {
        ShowMessage(prompt, kCannotCreateMessage);
        return StartResult::CannotCreate;
    }
    // Unbuffered: capture collects each block itself and writes it whole.
    std::setvbuf(file, nullptr, _IONBF, 0);
    File previous(file);
    std::string previousPath = path;
    {
        std::lock_guard lock(m_mutex);
        m_file.swap(previous);
        m_path.swap(previousPath);
        m_active = true;
    }
    if (previous && !Close(std::move(previous)))
        NoticeFailure(previousPath, errno);
    return StartResult::Started;
}

CCapture::StartResult CCapture::Start(IUserPrompt& prompt)
{
    const FileChoice choice{std::string(kDialogTitle), std::string(kDialogFilter), std::string(kDialogExtension), true};
    const std::optional<std::string> path = prompt.ChooseFile(choice);
    if (!path)
        return StartResult::Cancelled;
    return Start(*path, prompt);
}

void CCapture::Stop()
{
    File file;
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        m_active = false;
        file.swap(m_file);
        path.swap(m_path);
    }
    if (file && !Close(std::move(file)))
        NoticeFailure(path, errno);
}

bool CCapture::Close(File file)
{
    return std::fclose(file.release()) == 0;
}

void CCapture::NoticeFailure(const std::string& path, int error) const
{
    if (m_failureNotice)
        m_failureNotice("Cannot write " + path + ": " + std::strerror(error) + ". " + std::string(kStoppedMessage));
}

bool CCapture::Capturing() const
{
    return m_active;
}

ICaptureSink::Form CCapture::CaptureForm() const
{
    if (!m_active)
        return Form::Off;
    return DebugForm() ? Form::Debug : Form::Text;
}

bool CCapture::DebugForm() const
{
    return m_settings.GetInt(Setting::CaptureDebug) != 0;
}

void CCapture::CaptureByte(uint8_t b)
{
    const std::string_view name = ControlName(b);
    if (name.empty()) {
        m_block.push_back(static_cast<char>(b));
        return;
    }
    m_block.push_back('<');
    m_block.append(name);
    m_block.push_back('>');
}

// ASCII is the same in every ANSI code page, which spares the conversion for most text.
void CCapture::CaptureCharacter(uint16_t c)
{
    if (c < 0x80) {
        m_block.push_back(static_cast<char>(c));
        return;
    }
    const std::string ansi = ToAnsi(static_cast<char16_t>(c));
    m_block.append(ansi.empty() ? std::string_view("?") : std::string_view(ansi));
}

void CCapture::CaptureNewLine()
{
    m_block.push_back('\n');
}

void CCapture::CaptureBlockEnd()
{
    if (!m_block.empty())
        Append(m_block);
    m_block.clear();
}

// The trace comes between received blocks and is written at once.
void CCapture::CaptureTelnetOption(int command, int option)
{
    if (DebugForm())
        Append("<OP " + std::to_string(command) + " " + std::to_string(option) + ">");
}

void CCapture::Append(std::string_view text)
{
    if (!m_active)
        return;
    File failed;
    std::string path;
    int error = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_file)
            return;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), m_file.get()) == text.size())
            return;
        error = errno != 0 ? errno : EIO;
        m_active = false;
        failed.swap(m_file);
        path.swap(m_path);
    }
    Close(std::move(failed));
    NoticeFailure(path, error);
}
