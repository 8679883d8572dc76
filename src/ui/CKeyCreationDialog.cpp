#include "ui/CKeyCreationDialog.h"

#include "settings/UserMessage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>

namespace {

QLabel* Paragraph(const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

QLineEdit* PasswordField()
{
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// Owned by `parent`, never shown.
void HiddenChild(QWidget& parent, QWidget& child)
{
    child.setParent(&parent);
    child.hide();
}

QComboBox* KeyTypeField()
{
    auto* field = new QComboBox;
    for (const CKeyCreationDialog::KeyTypeChoice& choice : CKeyCreationDialog::kKeyTypes)
        field->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.keyType));
    return field;
}

} // namespace

CKeyCreationDialog::CKeyCreationDialog(const QString& user, IUserPrompt& prompt, QWidget* parent, bool chooseType)
    : QDialog(parent), m_prompt(prompt), m_user(new QLineEdit(user)), m_password(PasswordField()),
      m_retype(PasswordField()), m_type(KeyTypeField())
{
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Paragraph("We'll create a pair of two keys (one public, one private) for you."));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User name:"), m_user);
    form->addRow(QStringLiteral("Password to protect the private key:"), m_password);
    form->addRow(QStringLiteral("Retype password:"), m_retype);
    if (chooseType)
        form->addRow(QStringLiteral("Key type:"), m_type);
    else
        HiddenChild(*this, *m_type);   // the request keeps the default type
    layout->addLayout(form);
    layout->addWidget(Paragraph("You should keep the private key securely, and you should specify a password to "
                                "protect it from being used by others."));
    layout->addWidget(Paragraph("The public key is for the host to verify your identity. After created, you should "
                                "submit it to the host. The host administrator can help you do this."));
    layout->addWidget(Paragraph("Note: The creation process could take minutes."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    for (QLineEdit* field : {m_user, m_password, m_retype})
        connect(field, &QLineEdit::textEdited, this, [this] { m_seed.Stir(std::chrono::system_clock::now()); });
    m_user->setFocus();
}

const char* CKeyCreationDialog::Fault() const
{
    if (m_user->text().isEmpty() || m_password->text().isEmpty() || m_retype->text().isEmpty())
        return kAllRequired;
    if (m_password->text() != m_retype->text())
        return kNotIdentical;
    return nullptr;
}

void CKeyCreationDialog::accept()
{
    if (const char* fault = Fault()) {
        ShowMessage(m_prompt, fault);
        return;
    }
    QDialog::accept();
}

KeyPairRequest CKeyCreationDialog::Request() const
{
    return {m_user->text().toStdString(), m_password->text().toStdString(), m_seed.Bytes(),
            m_type->currentData().toString().toStdString()};
}
