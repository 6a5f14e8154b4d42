#include "app/Application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tivrel"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(Application::kProductName));
    return Application(app).Run();
}
