#pragma once
// "SSH Authorization": the user name and either a password or the passphrase of the user's
// key pair. OK with an empty user name says "Please input user name." and stays open.

#include "platform/IUserPrompt.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

class CSshAuthorizationDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNoUserName = "Please input user name.";

    explicit CSshAuthorizationDialog(QWidget* parent = nullptr);
    SshLogin Login() const;
    void accept() override;

private:
    QLineEdit* m_user;
    QRadioButton* m_usePassword;
    QLineEdit* m_password;
    QLineEdit* m_passphrase;
};
