#pragma once

// The program's command-line options.

#include <QString>
#include <QStringList>

struct CommandLine {
    QString screenshotPath;    // --screenshot PATH: save the main window as PNG, then quit
    QString uiScriptPath;      // --ui-script FILE: act out FILE's lines on the windows
    bool simulate = false;     // --simulate: run with simulated devices
    bool debug = false;        // --debug: write the diagnostic lines
    bool tray = false;         // --tray: stay in the tray until the user opens the window
    bool helpShown = false;    // --help was given (the help text is printed)
    bool versionShown = false; // --version was given (the version is printed)
    bool valid = true;         // false: unknown option or missing value (message printed)

    static CommandLine Parse(const QStringList& arguments);
};
