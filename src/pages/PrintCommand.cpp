#include "cli/PrintCommand.h"

#include "cli/CJsonWriter.h"
#include "cli/CRecordingHost.h"
#include "cli/CommandFailure.h"
#include "cli/ReplayCommand.h"
#include "pages/CPagePrinter.h"
#include "print/PrintJob.h"
#include "session/PrintedLines.h"
#include "terminal/CVT420Terminal.h"

#include <QGuiApplication>
#include <QPrinter>

#include <iostream>
#include <string>

namespace {

int Fail(const std::string& message)
{
    return CommandFailure("print", message);
}

// The pages of every line of the replayed terminal, history first, into the PDF file `out`.
int PrintToPdf(ReplayInput& input, const std::string& out)
{
    CRecordingHost host;
    CVT420Terminal terminal(input.settings, host);
    terminal.Reset(false);
    if (std::string error = input.FeedTo(terminal); !error.empty())
        return Fail(error);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out));
    CPagePrinter pages;
    if (std::string error = pages.Begin(printer, PrintJob::Pages(input.settings, input.path)); !error.empty())
        return Fail(error);
    const CScreenBuffer& screen = terminal.Screen();
    for (const std::u16string& line : PrintedLines(screen, input.settings.GetInt(Setting::Columns), 0,
                                                   screen.HistoryCount() + screen.Lines() - 1))
        pages.PrintLine(line);
    if (!pages.End())
        return Fail("cannot write \"" + out + "\"");

    CJsonWriter json;
    json.BeginObject();
    json.Key("pages");
    json.Number(pages.Pages());
    json.Key("linesPerPage");
    json.Number(pages.LinesPerPage());
    json.Key("charactersPerLine");
    json.Number(pages.CharactersPerLine());
    json.EndObject();
    std::cout << json.Result() << "\n";
    return 0;
}

} // namespace

int RunPrintCommand(int argc, char** argv)
{
    ReplayInput input;
    std::string out;
    for (int i = 0; i < argc; ++i) {
        bool taken = false;
        if (std::string(argv[i]) == "--pdf" && i + 1 < argc) {
            out = argv[++i];
            continue;
        }
        if (std::string error = input.Take(argc, argv, i, taken); !error.empty())
            return Fail(error);
        if (!taken)
            return Fail("unexpected argument \"" + std::string(argv[i]) + "\"");
    }
    if (out.empty())
        return Fail("--pdf OUT is needed");
    // Pages need fonts, not a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "brindlark-cli";
    char* qtArgv[] = {name, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    return PrintToPdf(input, out);
}
