#include "app/Application.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A logout during start-up must not kill the program half set up.
    TerminationSignals::CatchEarly();
    // The window repaints a few small lights at a time (the animated device pictures);
    // through shared memory every such flush waits for the X server's completion event,
    // three wake-ups a frame instead of one. The user's own setting stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tivrel"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(Application::kProductName));
    return Application(app).Run();
}
