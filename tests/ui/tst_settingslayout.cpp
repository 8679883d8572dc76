// The settings sheet's pages and the dialogs around it laid out as shown: no text of a
// label, check box or radio button is cut short, and no two controls of one parent overlap.
// With BRINDLARK_SCREENSHOTS naming a folder, each page and dialog is also saved there as a
// picture, to look at.

#include "SheetFixture.h"

#include "session/CVT420Doc.h"
#include "ui/CMacroSaveDialog.h"
#include "ui/CPageKeymap.h"
#include "ui/CSettingsPages.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

#include <cstdlib>
#include <functional>

namespace {

void Save(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("BRINDLARK_SCREENSHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Texts shorter than they ask to be, and visible siblings whose rectangles meet.
QStringList LayoutFaults(QWidget& top)
{
    QStringList faults;
    for (QWidget* w : top.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&top))
            continue;
        const bool text = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
        const auto* label = qobject_cast<QLabel*>(w);
        if (text && !(label && label->wordWrap()) && w->width() < w->sizeHint().width())
            faults << QStringLiteral("clipped: ") + w->metaObject()->className() + QStringLiteral(" ") +
                          (label ? label->text() : qobject_cast<QAbstractButton*>(w)->text());
        // Siblings placed by a layout; scroll areas and other composite widgets place their
        // inner parts themselves.
        if (!w->parentWidget() || w->isWindow() || w->parentWidget()->layout() == nullptr)
            continue;
        for (QObject* other : w->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            if (sibling == nullptr || sibling <= w || !sibling->isVisibleTo(&top) || sibling->isWindow())
                continue;
            if (w->geometry().intersects(sibling->geometry()))
                faults << QStringLiteral("overlap: %1 / %2").arg(w->metaObject()->className(), sibling->metaObject()->className());
        }
    }
    return faults;
}

// Tab goes through the controls of `area` as they are read: down the page, and left to right
// along a row.
QStringList TabOrderFaults(QWidget& area, QWidget& top)
{
    QStringList faults;
    QWidget* previous = nullptr;
    QWidget* w = &area;
    for (int step = 0; step < 500; ++step) {
        w = w->nextInFocusChain();
        if (w == &area)
            break;
        if (!area.isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&top) || !w->isEnabled())
            continue;
        if (previous != nullptr) {
            const QPoint a = previous->mapTo(&top, QPoint(0, 0));
            const QPoint b = w->mapTo(&top, QPoint(0, 0));
            const bool sameRow = std::abs(b.y() - a.y()) <= 6;
            if ((sameRow && b.x() <= a.x()) || (!sameRow && b.y() < a.y()))
                faults << QStringLiteral("tab order: %1 after %2").arg(w->metaObject()->className(),
                                                                       previous->metaObject()->className());
        }
        previous = w;
    }
    return faults;
}

void CheckShown(QWidget& widget, const QString& name)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    Save(widget, name);
    auto* sheet = qobject_cast<CSettingsSheet*>(&widget);
    QWidget* area = sheet ? sheet->Tabs()->currentWidget() : &widget;
    const QStringList faults = LayoutFaults(widget) + TabOrderFaults(*area, widget);
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

} // namespace

class SettingsLayout : public QObject {
    Q_OBJECT

private slots:
    void pages_data()
    {
        QTest::addColumn<int>("page");
        SheetFixture f;
        for (int i = 0; i < f.Sheet().Tabs()->count(); ++i)
            QTest::newRow(qPrintable(f.Sheet().Tabs()->tabText(i))) << i;
    }

    void pages()
    {
        QFETCH(int, page);
        SheetFixture f;
        f.settings.SetInt(Setting::HostType, HOST_SERIAL);
        f.Sheet().Tabs()->setCurrentIndex(page);
        CheckShown(f.Sheet(), QStringLiteral("sheet-%1").arg(page, 2, 10, QLatin1Char('0')));
    }

    void dialogs_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::newRow("Login Script") << 0;
        QTest::newRow("Edit Script") << 1;
        QTest::newRow("Map to VT Key") << 2;
        QTest::newRow("Save Macro") << 3;
    }

    void dialogs()
    {
        QFETCH(int, dialog);
        SheetFixture f;
        const std::function<QDialog*()> make[] = {
            [] { return new CLoginScriptDialog(QStringLiteral("user"), QStringLiteral("pw"), QString()); },
            [] { return new CScriptTextDialog(QStringLiteral("term.Send(\"ls<CR>\");")); },
            [&f] { return new CMapToVtKeyDialog(f.prompt, 91); },
            [&f] { return new CMacroSaveDialog("term.Send(\"ls\");\r\n", f.settings, f.keyMap, f.prompt); },
        };
        std::unique_ptr<QDialog> shown(make[dialog]());
        CheckShown(*shown, QStringLiteral("dialog-%1").arg(dialog));
    }
};

QTEST_MAIN(SettingsLayout)
#include "tst_settingslayout.moc"
