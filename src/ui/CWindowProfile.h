#pragma once
// The main window's values in the user's profile, section "Window": the size (stored as
// width + 1 and height + 1), whether it was maximised, and which bars are shown.

#include <QSize>

class QSettings;

struct CWindowProfile {
    int width = 620;
    int height = 460;
    bool maximized = false;
    bool menu = true;
    bool toolBar = true;
    bool statusBar = true;
    bool buttonBar = false;
    bool chatLine = false;

    static CWindowProfile Load(QSettings& profile);
    // Writes every value but "menu", which is only read.
    void Save(QSettings& profile) const;

    QSize Size() const { return {width - 1, height - 1}; }
    void SetSize(QSize size);
};
