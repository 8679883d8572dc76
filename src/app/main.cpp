// The desktop program: the application's profile identity, the UI thread's dispatcher, the
// user prompts, and the application object carrying out the command line.

#include "platform/CUiDispatcher.h"
#include "ui/CBrindlarkApp.h"
#include "ui/CQtUserPrompt.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QUrl>

#include <string>
#include <vector>

namespace {

// The command line's arguments; a "file:" address (as desktops pass session files) becomes
// its path.
std::vector<std::string> ArgumentsOf(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const QUrl url(QString::fromLocal8Bit(argv[i]));
        arguments.push_back(url.isLocalFile() ? url.toLocalFile().toStdString() : std::string(argv[i]));
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brindlark"));
    QApplication::setApplicationName(QStringLiteral("Brindlark"));
    QApplication::setDesktopFileName(QStringLiteral("brindlark"));
    // Without a desktop session Qt knows no icon theme; the tool bar's icons come from Adwaita.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("utilities-terminal")));

    CUiDispatcher ui;
    CQtUserPrompt prompt(ui);
    QSettings profile;
    CBrindlarkApp app(ui, prompt, profile);
    app.Start(ArgumentsOf(argc, argv));
    return QApplication::exec();
}
