#pragma once
// "New Host Key": shows a host key that is not yet known; "Accept" or "Don't Accept".

#include <QDialog>

class CNewHostKeyDialog : public QDialog {
    Q_OBJECT
public:
    CNewHostKeyDialog(const QString& host, const QString& keyText, QWidget* parent = nullptr);
};
