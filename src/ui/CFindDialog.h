#pragma once
// The find dialog: the text, match case, and the direction up or down.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CFindDialog : public QDialog {
    Q_OBJECT
public:
    CFindDialog(const QString& text, bool down, bool matchCase, QWidget* parent = nullptr);

    QString Text() const;
    bool Down() const;
    bool MatchCase() const;

private:
    QLineEdit* m_text;
    QCheckBox* m_matchCase;
    QRadioButton* m_down;
};
