#pragma once
// The input box: a prompt and one edit field, plain, masked, or with a "..." button that
// fills it from a save-file or open-file dialog.

#include "platform/IUserPrompt.h"

#include <QDialog>

class QLineEdit;

class CInputBoxDialog : public QDialog {
    Q_OBJECT
public:
    CInputBoxDialog(const QString& title, const QString& prompt, const QString& text, InputStyle style,
                    QWidget* parent = nullptr);
    QString Text() const;

private:
    QLineEdit* m_edit;
};
