#pragma once
// "Change Password": the old password and a new one typed twice. "Next >>" checks that every
// field is filled and that the new password was typed the same way twice.

#include "platform/IUserPrompt.h"

#include <QDialog>

class QLineEdit;

class CChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kFirstLine = "The host requires you to change the password:";
    static constexpr const char* kRetryLine = "Changing password failed. Please retry:";
    static constexpr const char* kAllRequired = "All fields are required. Please specify.";
    static constexpr const char* kNotIdentical = "The password retype is not identical. Please type again.";

    CChangePasswordDialog(const QString& user, const QString& host, bool retry, QWidget* parent = nullptr);
    PasswordChange Change() const;
    void accept() override;

private:
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};
