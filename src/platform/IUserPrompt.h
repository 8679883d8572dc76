#pragma once
// Prompts and messages for the user: message boxes with the program's fixed texts, the input
// box, file choice and the dialogs of the secure-shell log-in. The desktop UI shows them as
// dialogs; the command-line front end and the tests answer them from a script
// (CScriptedPrompt). Called on the UI thread only: other threads go through
// CUiDispatcher::Call and wait there until the user has answered.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// The input box's edit field: plain, masked (typed characters shown as "*"), or with a "..."
// button that fills it from a save-file or open-file dialog.
enum class InputStyle { Plain, Masked, SaveFile, OpenFile };

struct FileChoice {
    std::string title;
    std::string filter;             // "Description (*.ext)|*.ext|All Files (*.*) |*.*|"
    std::string defaultExtension;   // without the dot
    bool forSaving = false;         // save dialogs ask before overwriting; open dialogs need an existing file
};

// What "SSH Authorization" returns: the user name and either a password or the passphrase
// of the user's key pair.
struct SshLogin {
    std::string user;
    bool usePublicKey = false;
    std::string password;
};

struct PasswordChange {
    std::string oldPassword;
    std::string newPassword;   // already confirmed by the dialog
};

// What "Public Key/Private Key Creation" returns: the user name and the passphrase of the new
// key pair (typed twice the same), the 64 bytes of the seed gathered from the typing and the
// key type of an SSH2 pair ("ed25519", "rsa" for RSA 3072, "dsa"; SSH1 pairs are always RSA).
struct KeyPairRequest {
    std::string user;
    std::string passphrase;
    std::array<uint8_t, 64> seed{};
    std::string keyType = "ed25519";
};

// A server's request for answers during keyboard-interactive log-in: a name (the dialog's
// title), an instruction and prompts, each shown with the typed text visible (echo) or hidden.
struct InfoPrompt {
    std::string text;
    bool echo = false;
};

struct InfoRequest {
    std::string name;
    std::string instruction;
    std::vector<InfoPrompt> prompts;
};

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;

    virtual PromptAnswer Message(std::string_view text, PromptButtons buttons, PromptAnswer defaultAnswer) = 0;
    // A script's message box: `style` is a Win32 style code (MessageBoxStyle.h), the result
    // the code of the button pressed. Unless overridden, shown through Message without the
    // caption, with the buttons of the same count where Message has no such set.
    virtual int MessageBox(std::string_view text, std::string_view caption, uint32_t style);
    // The edit text after OK; nullopt after Cancel.
    virtual std::optional<std::string> InputBox(std::string_view title, std::string_view prompt,
                                                std::string_view text, InputStyle style) = 0;
    // The chosen path; nullopt after Cancel.
    virtual std::optional<std::string> ChooseFile(const FileChoice& choice) = 0;
    // nullopt after Cancel.
    virtual std::optional<SshLogin> SshAuthorization() = 0;
    // `retry` shows the form that says the previous change failed; nullopt after Cancel.
    virtual std::optional<PasswordChange> ChangePassword(std::string_view user, std::string_view host, bool retry) = 0;
    // "New Host Key": true for "Accept".
    virtual bool AcceptHostKey(std::string_view host, std::string_view keyText) = 0;
    // "Public Key/Private Key Creation" with `user` filled in; nullopt after Cancel.
    virtual std::optional<KeyPairRequest> CreateKeyPair(std::string_view user) = 0;
    // A keyboard-interactive request: one answer per prompt, in order; nullopt after Cancel.
    virtual std::optional<std::vector<std::string>> AnswerInfoRequest(const InfoRequest& request) = 0;
};
