#include "app/CommandLine.h"

#include <QCommandLineParser>

#include <cstdio>

CommandLine CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures Dorezed gaming peripherals."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a PNG picture of the main window to <path>, then quit."),
        QStringLiteral("path"));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Work with simulated devices."));
    const QCommandLineOption debug(
        QStringLiteral("debug"),
        QStringLiteral("Write diagnostic lines (logging category tivrel)."));
    const QCommandLineOption tray(
        QStringLiteral("tray"),
        QStringLiteral("Start in the tray (for autostart): the window opens from the tray icon."));
    parser.addOptions({screenshot, simulate, debug, tray});

    CommandLine line;
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        line.valid = false;
        return line;
    }
    if (parser.isSet(help)) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        line.helpShown = true;
    }
    line.screenshotPath = parser.value(screenshot);
    line.simulate = parser.isSet(simulate);
    line.debug = parser.isSet(debug);
    line.tray = parser.isSet(tray);
    return line;
}
