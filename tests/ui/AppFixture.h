#pragma once
// The application as the program builds it, on the test's thread: a per-test program folder
// and profile, scripted prompts, and stub connections for Telnet (so no test reaches the
// network) and for kStubHostType.

#include "StubTransport.h"

#include "platform/CScriptedPrompt.h"
#include "platform/CUiDispatcher.h"
#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"
#include "ui/CBrindlarkApp.h"
#include "ui/CButtonBar.h"
#include "ui/CChatLine.h"
#include "ui/CChildFrame.h"
#include "ui/CMainFrame.h"

#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

struct AppFixture {
    AppFixture() { qputenv("BRINDLARK_HOME", folder.path().toLocal8Bit()); }

    // A session file in the test's folder whose connection is a stub; `configure` changes it.
    std::string WriteSession(const QString& name, const std::function<void(CSettings&)>& configure = {})
    {
        CSettings settings;
        settings.SetInt(Setting::HostType, kStubHostType);
        if (configure)
            configure(settings);
        const std::string path = Path(name);
        CSessionFile::Save(path, settings, CKeyMap());
        return path;
    }

    std::string Path(const QString& name) const { return folder.filePath(name).toStdString(); }

    CMainFrame& Frame() { return app->MainFrame(); }

    QTemporaryDir folder;
    QSettings profile{folder.filePath(QStringLiteral("profile.ini")), QSettings::IniFormat};
    CUiDispatcher ui;
    CScriptedPrompt prompt;
    StubTransport::Behaviour behaviour;
    std::unique_ptr<CBrindlarkApp> app = std::make_unique<CBrindlarkApp>(ui, prompt, profile, StubTransports(behaviour));
};
