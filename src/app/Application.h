#pragma once

// The program's start and end: fonts, single instance, skin, control
// classes, the main window and its message loop, then an orderly teardown.

#include "app/CommandLine.h"

#include <QString>

class QApplication;

class Application {
public:
    static constexpr const char* kProductName = "Dorezed A-20D Ivida";
    static constexpr int kMainWidth = 800;
    static constexpr int kMainHeight = 572;

    explicit Application(QApplication& app) : m_app(app) {}
    // Runs the program; the process exit code (0 in every normal case).
    int Run();

private:
    void InitResources();
    int RunMainWindow();
    void ScheduleScreenshot(class CWindowWnd& window);

    QApplication& m_app;
    CommandLine m_options;
};
