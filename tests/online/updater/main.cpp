// A stand-in device updater for the settings window's tests: it notes that it ran,
// then reports through the program's bus as a real one would.
//   TIVREL_TEST_UPDATER_MODE: "report" (progress 40, then installed) or "silent"
//   TIVREL_TEST_UPDATER_SERVICE: the bus name to report to
//   TIVREL_TEST_UPDATER_LOG: a file that gets one line per start

#include "platform/MessageBusClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QFile log(qEnvironmentVariable("TIVREL_TEST_UPDATER_LOG"));
    if (!log.fileName().isEmpty() && log.open(QIODevice::Append))
        log.write("started\n");
    log.close();
    if (qEnvironmentVariable("TIVREL_TEST_UPDATER_MODE") != QLatin1String("report"))
        return 0;
    const QString service = qEnvironmentVariable("TIVREL_TEST_UPDATER_SERVICE");
    const QString report = QStringLiteral("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    tivrel::MessageBusClient client;
    const auto post = [&](WPARAM code, LPARAM percent) {
        const tivrel::BusCallResult result = client.postMessage(service, report, code, percent);
        if (log.open(QIODevice::Append)) {
            log.write(QStringLiteral("report %1: %2\n")
                          .arg(code)
                          .arg(result.ok ? QStringLiteral("ok") : result.errorName)
                          .toUtf8());
            log.close();
        }
        return result.ok;
    };
    if (!post(4, 40))
        return 2;
    QThread::msleep(400);
    return post(1, 0) ? 0 : 2;
}
