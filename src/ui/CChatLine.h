#pragma once
// The chat line: an edit field and a "Send" button. "Send" (or Enter in the field) hands the
// field's text on and empties the field; while the field does not have the focus, "Send"
// only moves the focus there.

#include <QToolBar>

class QLineEdit;
class QPushButton;

class CChatLine : public QToolBar {
    Q_OBJECT
public:
    explicit CChatLine(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }
    QPushButton* SendButton() const { return m_send; }

signals:
    void send(const QString& text);

private:
    void OnSend();

    QLineEdit* m_edit;
    QPushButton* m_send;
};
