#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

CommandLine CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures Dorezed gaming peripherals."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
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
    const QCommandLineOption uiScript(
        QStringLiteral("ui-script"),
        QStringLiteral("After the first device scan, act out the lines of <file> on the "
                       "windows (click, type, drag, screenshot, quit, ...; see README), each "
                       "answered on standard error. A failed line ends the program with "
                       "status 1."),
        QStringLiteral("file"));
    parser.addOptions({screenshot, simulate, debug, tray, uiScript});

    CommandLine line;
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        line.valid = false;
        return line;
    }
    if (parser.isSet(help)) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        line.helpShown = true;
    } else if (parser.isSet(version)) {
        std::fprintf(stdout, "%s %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(QCoreApplication::applicationVersion()));
        line.versionShown = true;
    }
    line.screenshotPath = parser.value(screenshot);
    line.uiScriptPath = parser.value(uiScript);
    line.simulate = parser.isSet(simulate);
    line.debug = parser.isSet(debug);
    line.tray = parser.isSet(tray);
    return line;
}
