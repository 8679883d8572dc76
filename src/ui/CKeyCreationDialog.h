#pragma once
// "Public Key/Private Key Creation": the user name and a password typed twice for a new key
// pair, and for an SSH2 pair its type (ed25519, the default; RSA 3072; DSA 1024). OK checks
// that every field is filled and that the password was typed the same way twice; otherwise it
// says what is wrong and the dialog stays open. Every edit of a field
// stirs the current time into the seed pool that goes with the request. The dialog only asks:
// the caller creates the pair in the key store of its choice.
//
// Threads: UI thread only.

#include "platform/IUserPrompt.h"
#include "ssh/CKeySeedPool.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class CKeyCreationDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Public Key/Private Key Creation";
    static constexpr const char* kAllRequired = "All fields are required. Please specify.";
    static constexpr const char* kNotIdentical = "The password retype is not identical. Please type again.";

    // The key types offered, the default first: the label and KeyPairRequest::keyType.
    struct KeyTypeChoice {
        const char* label;
        const char* keyType;
    };
    static constexpr KeyTypeChoice kKeyTypes[] = {
        {"Ed25519", "ed25519"},
        {"RSA 3072", "rsa"},
        {"DSA 1024", "dsa"},
    };

    // `prompt` shows the messages of the check; `chooseType` shows the key type choice (an
    // SSH1 pair has no choice).
    CKeyCreationDialog(const QString& user, IUserPrompt& prompt, QWidget* parent = nullptr, bool chooseType = true);
    KeyPairRequest Request() const;
    void accept() override;

private:
    // The message that refuses the fields as they are; nullptr when they are complete.
    const char* Fault() const;

    IUserPrompt& m_prompt;
    CKeySeedPool m_seed;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_retype;
    QComboBox* m_type;
};
