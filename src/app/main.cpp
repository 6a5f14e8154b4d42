#include "app/Application.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A logout during start-up must not kill the program half set up.
    TerminationSignals::CatchEarly();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tivrel"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(Application::kProductName));
    return Application(app).Run();
}
