#pragma once

// The program's start and end: fonts, single instance, skin, control
// classes, the main window and its message loop, then an orderly teardown.

#include "app/CommandLine.h"
#include "app/UiScript.h"

#include <QString>

#include <optional>
#include <vector>

class QApplication;

class Application {
public:
    static constexpr const char* kProductName = "Dorezed A-20D Ivida";
    static constexpr int kMainWidth = 800;
    static constexpr int kMainHeight = 572;

    explicit Application(QApplication& app) : m_app(app) {}
    // The application's name and version, which --version, the settings and the
    // X11 window class take (needs the application object).
    static void SetIdentity();
    // Runs the program; the process exit code (0 in every normal case).
    int Run();

private:
    void InitResources();
    int RunMainWindow();
    void ScheduleScreenshot(class CWindowWnd& window);
    // Reads and checks the --ui-script file; false (with the line that is wrong) if it is bad.
    bool LoadUiScript();

    QApplication& m_app;
    CommandLine m_options;
    std::optional<std::vector<tivrel::uiscript::Step>> m_script;
};
