#pragma once
// A session for view tests: a document on the test's thread (the UI thread) with a loopback
// connection that is created but not started, so that what the view sends is recorded and
// what the test feeds is all the terminal receives; a view of a fixed size; scripted prompts.

#include "SentBytes.h"

#include "platform/CScriptedPrompt.h"
#include "platform/CUiDispatcher.h"
#include "settings/KeyString.h"
#include "session/CVT420Doc.h"
#include "terminal/CScreenBuffer.h"
#include "ui/CVT420View.h"

#include <QImage>
#include <QPoint>
#include <QScrollBar>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct UiSession {
    using IntSettings = std::vector<std::pair<int, int32_t>>;

    // Fixed fonts (no fitting) unless the settings say otherwise; 80 x 24 cells fit the view.
    explicit UiSession(const IntSettings& ints = {})
    {
        doc.Settings().SetInt(Setting::HostType, HOST_ECHO);
        doc.Settings().SetInt(Setting::FitFont, 0);
        for (const auto& [number, value] : ints)
            doc.Settings().SetInt(number, value);
        doc.Create(false);
        doc.SetRecorder(&sent);
        view = std::make_unique<CVT420View>(doc, prompt);
        const QSize cell = view->CellSize();
        view->resize(cell.width() * 80, cell.height() * 24);
    }

    ~UiSession()
    {
        view.reset();
        doc.SetRecorder(nullptr);
    }

    // Bytes from the host, in the key-string notation.
    void Feed(std::string_view notation)
    {
        const std::optional<std::string> bytes = DecodeKeyString(notation);
        const std::string& data = bytes ? *bytes : std::string(notation);
        doc.Terminal().Receive(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }

    QImage Grab() const { return view->viewport()->grab().toImage(); }

    int HistoryCount() { return doc.Terminal().Screen().HistoryCount(); }

    // The viewport rectangle of the cell at screen row `row` and column `column`, with the
    // view scrolled as it is.
    QRect CellRect(int row, int column) const
    {
        const QSize cell = view->CellSize();
        const int line = const_cast<CVT420Doc&>(doc).Terminal().Screen().HistoryCount() + row;
        return {(column - view->FirstVisibleColumn()) * cell.width(), (line - view->FirstVisibleLine()) * cell.height(),
                cell.width(), cell.height()};
    }

    QPoint CellCentre(int row, int column) const { return CellRect(row, column).center(); }

    CUiDispatcher ui;
    CScriptedPrompt prompt;
    SentBytes sent;
    CVT420Doc doc{ui, prompt};
    std::unique_ptr<CVT420View> view;
};
