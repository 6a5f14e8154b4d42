#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/ProgramIdentity.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>

#include <string_view>

namespace {
// --help and --version only print: answered without a display connection.
bool AsksOnlyForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" ||
            a == "-v")
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        Application::SetIdentity();
        return CommandLine::Parse(QCoreApplication::arguments()).valid ? 0 : 1;
    }
    // A logout during start-up must not kill the program half set up.
    TerminationSignals::CatchEarly();
    // The window repaints a few small lights at a time (the animated device pictures);
    // through shared memory every such flush waits for the X server's completion event,
    // three wake-ups a frame instead of one. The user's own setting stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    Application::SetIdentity();
    // Docks and Wayland compositors match the windows to the launcher by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tivrel::kDesktopId));
    return Application(app).Run();
}
