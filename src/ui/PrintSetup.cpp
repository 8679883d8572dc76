/*
 * Shows Qt's print dialog in a setup-only form over a printer loaded from the stored choice, and
 * writes the choice back only when the user accepts it.
 */
#include "ui/PrintSetup.h"

#include "pages/PrinterChoice.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

bool RunPrintSetup(CSettings& settings, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    RestorePrinterChoice(settings, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    // The dialog only chooses: its accepting button says so instead of "Print".
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    // Cancel leaves the settings exactly as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    StorePrinterChoice(printer, settings);
    return true;
}
